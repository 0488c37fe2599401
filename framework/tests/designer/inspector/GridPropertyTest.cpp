/*
 * Builds a form holding one TsGrid with three column items and drives the column dialog
 * TGridproperty against it. Its list shows each item as "index - FieldName", and edits, additions,
 * deletions, moves and drops are checked on the grid's Columns property as the component model
 * reports it. fieldNames reads that model rather than the dialog, so each check proves the change
 * was written back to the grid. The last test opens the dialog through openGridDesigner and
 * answers it from a zero-delay timer that runs inside the modal loop.
 */
#include "framework/core/BasisDefs.h"
#include "framework/designer/inspector/GridProperty.h"
#include "framework/designer/inspector/PropertyGrid.h"
#include "framework/forms/Component.h"
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vamo::designer;
using namespace vamo::forms;

namespace {

struct InspectorGridProperty : ::testing::Test {
    TsForm form;
    QObject* grid = nullptr;

    void SetUp() override
    {
        vamo::grid::ensureGridClasses();
        // The third column's FieldName is a single blank, which the dialog lists as "2 - Column",
        // and only the second item has a Width.
        const QByteArray design = "object F: TForm\n"
                                  "  object GR_1: TsGrid\n    Columns = <\n"
                                  "      item\n        FieldName = 'KSTNR'\n      end\n"
                                  "      item\n        FieldName = 'NAME'\n        Width = 90\n      end\n"
                                  "      item\n        FieldName = ' '\n      end>\n  end\n"
                                  "end\n";
        ComponentBuilder builder(componentClasses(), [](const ReaderIssue&) { return true; });
        // Every reader issue is answered true, and the TsForm lookup is dereferenced without a
        // check, so the registry must hold TsForm.
        builder.build(readStreamBytes(design), &form, *componentClasses().find(QStringLiteral("TsForm")));
        grid = findComponent(&form, QStringLiteral("GR_1"));
        ASSERT_NE(grid, nullptr);
    }

    // Returns the dialog's list texts in row order, e.g. {"0 - KSTNR", "1 - NAME", "2 - Column"}
    // right after opening.
    QStringList entries(const TGridproperty& dialog) const
    {
        QStringList list;
        for (int i = 0; i < dialog.LB_Columns->count(); ++i)
            list << dialog.LB_Columns->item(i)->text();
        return list;
    }
    // The field names of the grid's columns as the component model gives them.
    QStringList fieldNames() const
    {
        QStringList names;
        // The optional is dereferenced without a check, so the grid must have a Columns property.
        const StreamValue columns = *componentProperty(grid, QStringLiteral("Columns"));
        for (const StreamItem& item : columns.collection()) {
            QString name;
            // An item without a FieldName property yields an empty string, which is how an added
            // column shows in the step table below.
            for (const StreamProperty& p : item.properties)
                if (p.name == QLatin1String("FieldName"))
                    name = p.value.toString();
            names << name;
        }
        return names;
    }
};

TEST_F(InspectorGridProperty, ListsTheItemsAndShowsTheSelectedOne)
{
    TGridproperty dialog(nullptr, grid);
    EXPECT_EQ(dialog.windowTitle(), "Gridproperty");
    EXPECT_EQ(dialog.size(), QSize(544, 473));
    EXPECT_EQ(entries(dialog), (QStringList{"0 - KSTNR", "1 - NAME", "2 - Column"}));
    EXPECT_EQ(dialog.LB_Columns->currentRow(), 0);
    EXPECT_TRUE(dialog.Propgrid->propertyNames().contains(QStringLiteral("FieldName")));

    // Selecting row 1 shows NAME's properties, so Width reads 90, the value given only to that
    // item.
    dialog.LB_Columns->setCurrentRow(1);
    auto* width = dialog.Propgrid->editorFor(QStringLiteral("Width"));
    ASSERT_NE(qobject_cast<QLineEdit*>(width), nullptr);
    EXPECT_EQ(qobject_cast<QLineEdit*>(width)->text(), "90");

    // Editing an item writes the collection back; the list shows a new field name at once.
    int changes = 0;
    dialog.OnChanged = [&] { ++changes; };
    // FieldName's editor contains a line edit rather than being one, hence findChild, and emitting
    // editingFinished commits the text.
    auto* field = dialog.Propgrid->editorFor(QStringLiteral("FieldName"))->findChild<QLineEdit*>();
    field->setText(QStringLiteral("BEZEICH"));
    emit field->editingFinished();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(fieldNames(), (QStringList{"KSTNR", "BEZEICH", " "}));
    EXPECT_EQ(dialog.LB_Columns->item(1)->text(), "1 - BEZEICH");
    EXPECT_TRUE(writeStreamText(dumpComponents(&form)).contains(QStringLiteral("FieldName = 'BEZEICH'")));
}

TEST_F(InspectorGridProperty, AddDeleteAndMove)
{
    struct Step {
        const char* action;
        QStringList fields;
        int selected;
    };
    TGridproperty dialog(nullptr, grid);
    dialog.show();
    // Trace of move 0 2 on {KSTNR, ' ', ''}: KSTNR leaves row 0 and lands at row 2, the others
    // move up, and the selection follows it to row 2.
    const std::vector<Step> steps = {
        {"add", {"KSTNR", "NAME", " ", ""}, 3},
        {"select 1", {"KSTNR", "NAME", " ", ""}, 1},
        {"delete", {"KSTNR", " ", ""}, 1},      // the same index stays selected
        {"move 0 2", {" ", "", "KSTNR"}, 2},     // the dragged item takes the target's place
        {"move 2 0", {"KSTNR", " ", ""}, 0},
        {"move 5 0", {"KSTNR", " ", ""}, 0},     // no valid dragged item: nothing moves
        {"select 2", {"KSTNR", " ", ""}, 2},
        {"delete", {"KSTNR", " "}, 1},           // the last one: the index is clamped
        {"delete", {"KSTNR"}, 0},
        {"delete", {}, -1},
        {"delete", {}, -1},                      // nothing left to delete
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action);
        const QStringList words = QString::fromLatin1(s.action).split(QLatin1Char(' '));
        if (words[0] == QLatin1String("add"))
            dialog.BT_Add->click();
        else if (words[0] == QLatin1String("delete"))
            dialog.BT_Delete->click();
        else if (words[0] == QLatin1String("select"))
            dialog.LB_Columns->setCurrentRow(words[1].toInt());
        else
            dialog.MoveItem(words[1].toInt(), words[2].toInt());
        EXPECT_EQ(fieldNames(), s.fields);
        EXPECT_EQ(dialog.LB_Columns->count(), s.fields.size());
        EXPECT_EQ(dialog.LB_Columns->currentRow(), s.selected);
        EXPECT_TRUE(dialog.isVisible()); // deleting keeps the dialog open
    }
    // After the last deletions the live grid has no columns either, so the dialog's changes reach
    // the TsGrid itself.
    EXPECT_EQ(qobject_cast<vamo::grid::TsGrid*>(grid)->Columns().size(), 0u);
}

TEST_F(InspectorGridProperty, DroppingAnEntryReordersTheCollection)
{
    TGridproperty dialog(nullptr, grid);
    // What the list does on an internal drop: the row moves; the collection follows once the drop is over.
    ASSERT_TRUE(dialog.LB_Columns->model()->moveRow({}, 0, {}, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(fieldNames(), (QStringList{"NAME", " ", "KSTNR"}));
    EXPECT_EQ(entries(dialog), (QStringList{"0 - NAME", "1 - Column", "2 - KSTNR"}));
    EXPECT_EQ(dialog.LB_Columns->currentRow(), 2);
}

TEST_F(InspectorGridProperty, EscClosesWithoutDeleting)
{
    TGridproperty dialog(nullptr, grid);
    dialog.LB_Columns->setCurrentRow(1);
    // The zero-delay timer fires inside exec's event loop, and Escape sent to the list rejects the
    // dialog while leaving the selected NAME column in place.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.LB_Columns, &esc);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(fieldNames(), (QStringList{"KSTNR", "NAME", " "}));

    QTimer::singleShot(0, &dialog, [&dialog] { dialog.zqButton1->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST_F(InspectorGridProperty, GridDesignerEditsTheGridsColumns)
{
    // openGridDesigner blocks in a modal dialog, so the timer finds it as the active modal widget,
    // adds one column and accepts it: three plus one gives four columns.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TGridproperty*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->BT_Add->click();
        dialog->zqButton1->click();
    });
    openGridDesigner(nullptr, grid);
    EXPECT_EQ(qobject_cast<vamo::grid::TsGrid*>(grid)->Columns().size(), 4u);
}

} // namespace
