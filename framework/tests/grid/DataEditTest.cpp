// The sheet editor of the property-sheet grid: its property grid edits the current sheet row through the example
// sheet, new entries and children get the defaults, the sheet goes to a file and back, and the grid's top-left
// cell opens it (only while Designer is set) and takes its sheet on OK.
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FileDialogs.h"
#include "framework/grid/TDataEdit.h"
#include "framework/grid/TsDatagrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vamo::grid;

namespace {

const QString kCell = QString(QChar(0xA6));
const QString kEnd = QString(QChar(0xFF));

QString row(const QStringList& cells) { return cells.join(kCell) + kCell + kEnd; }

QStringList oneRowSheet()
{
    return {row({"ID=I", "Parent=S", "Bezeichnung=C51", "Feldname=C51", "Button=S", "Visible=C3", "Liste=M"}),
            row({"1", "0", "Ort", "ORT", "3", "J", "Berlin\nHamburg"})};
}

QString valueOf(TsDatagrid& g, const QString& feldname) { return g.GetFieldValue(feldname); }

} // namespace

TEST(DataEdit, ThePropertyGridShowsTheCurrentSheetRowAndNewRowsGetTheDefaults)
{
    TDataEdit edit;
    edit.SheetGrid->SetFielddefs(oneRowSheet());
    edit.SetFieldNames({"PLZ", "ORT"});
    TMemTable& props = *edit.PropertyGrid->Sheet();
    ASSERT_TRUE(props.Locate("Feldname", "Feldname"));
    EXPECT_EQ(props.FieldByName("Liste").AsString(), "PLZ\nORT");
    ASSERT_TRUE(props.Locate("Feldname", "Button"));
    EXPECT_EQ(props.FieldByName("Liste").AsString().split('\n').size(), 6);
    EXPECT_EQ(valueOf(*edit.PropertyGrid, "Bezeichnung"), "Ort");
    EXPECT_EQ(valueOf(*edit.PropertyGrid, "Feldname"), "ORT");

    TMemTable& sheet = *edit.SheetGrid->Sheet();
    edit.NewEntry();
    EXPECT_EQ(sheet.RecordCount(), 2);
    EXPECT_EQ(sheet.FieldByName("Parent").AsInteger(), 0);
    for (const auto& [field, value] : {std::pair{"Button", "0"}, {"Visible", "J"}, {"readonly", "N"}, {"Mussfeld", "N"}})
        EXPECT_EQ(sheet.FieldByName(field).AsString(), value) << field;
    const int sibling = sheet.FieldByName("ID").AsInteger();
    edit.NewChild();
    EXPECT_EQ(sheet.FieldByName("Parent").AsInteger(), sibling);
    EXPECT_EQ(sheet.FieldByName("Visible").AsString(), "J");
}

TEST(DataEdit, TheSheetGoesToAFileAndBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("sheet.txt");
    vamo::forms::setFileDialogSeam([&](const vamo::forms::FileDialogRequest&) { return file; });
    TDataEdit a;
    a.SheetGrid->SetFielddefs(oneRowSheet());
    a.NewEntry();
    a.SaveToFile();
    TDataEdit b;
    b.OpenFile();
    vamo::forms::setFileDialogSeam({});
    EXPECT_EQ(b.SheetGrid->Sheet()->RecordCount(), 2);
    EXPECT_EQ(b.SheetGrid->SheetToText(), a.SheetGrid->SheetToText());
}

TEST(DataEdit, TheTopLeftCellOpensTheEditorOnlyForTheDesigner)
{
    TsDatagrid grid;
    grid.SetFielddefs(oneRowSheet());
    grid.show();
    QAbstractButton* corner = nullptr;
    for (auto* b : grid.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        corner = b;
    ASSERT_NE(corner, nullptr);

    int shown = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* edit = qobject_cast<TDataEdit*>(w); edit && edit->isVisible()) {
                ++shown;
                edit->NewEntry();
                edit->BT_OK->click();
            }
    });
    timer.start();
    grid.Designer = false;
    emit corner->released();
    EXPECT_EQ(shown, 0);
    grid.Designer = true;
    emit corner->released();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(grid.Sheet()->RecordCount(), 2); // the editor's new entry came over on OK
}
