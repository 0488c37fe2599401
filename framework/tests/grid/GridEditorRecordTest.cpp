// The cell editor belongs to the record it was opened on: a click into another row writes a changed editor into
// its own record before the cursor moves, an editor left unchanged writes nothing (not even the decorated text a
// cell shows), a value the cell's check refuses keeps the cell; and a double click into a row reaches OnDblClick.
#include "framework/data/DataSource.h"
#include "framework/data/DataTypes.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace vamo::grid;

namespace {

void mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w, QPoint at)
{
    mouse(w, QEvent::MouseButtonPress, at);
    mouse(w, QEvent::MouseButtonRelease, at);
    QApplication::processEvents();
}

void doubleClick(QWidget* w, QPoint at)
{
    mouse(w, QEvent::MouseButtonPress, at);
    mouse(w, QEvent::MouseButtonRelease, at);
    mouse(w, QEvent::MouseButtonDblClick, at);
    mouse(w, QEvent::MouseButtonRelease, at);
    QApplication::processEvents();
}

// Types into the widget with the focus (the grid's editor once a key opened it).
void typeInto(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QWidget* to = QApplication::focusWidget();
        QApplication::sendEvent(to ? to : w, &press);
    }
    QApplication::processEvents();
}

struct EditorGrid : ::testing::Test {
    TMemTable table;
    TDataSource source;
    TsGrid grid;
    int checks = 0;

    void SetUp() override
    {
        table.FieldDefs().Add("NR", ftInteger);
        table.FieldDefs().Add("NAME", ftString, 20);
        table.FieldDefs().Add("BETRAG", ftFloat);
        table.CreateTable();
        table.Open();
        for (int i = 1; i <= 3; ++i)
            table.AppendRecord({i, QStringLiteral("Satz %1").arg(i), 10.0 * i});
        source.SetDataSet(&table);
        grid.resize(500, 200);
        grid.SetDataSource(&source);
        std::vector<TColumnEh> cols(3);
        cols[0].FieldName = "NR";
        cols[1].FieldName = "NAME";
        cols[2].FieldName = "BETRAG";
        grid.SetColumns(cols);
        // A check that writes the value into the current record itself, as the forms' cell checks do.
        grid.OnUpdateData = [this](TsGrid&, const TColumnEh& c, QString&, QString& value, bool&, bool& handled) {
            ++checks;
            if (value == "falsch")
                throw EAbort();
            if (table.State() == dsBrowse)
                table.Edit();
            table.FieldByName(c.FieldName).SetText(value);
            handled = true;
        };
        grid.show();
        QApplication::setActiveWindow(&grid);
        QApplication::processEvents();
    }

    QModelIndex cell(int row, int col) const { return grid.model()->index(row, col); }
    QPoint at(int row, int col) const { return grid.visualRect(cell(row, col)).center(); }
    // The stored name of a record, read without moving the cursor (a move would ask the open editor first).
    QString name(int nr)
    {
        QString text;
        for (int pos = 0; pos < table.RecordCount(); ++pos) {
            TDataSet::RowScope row(table, pos);
            if (table.FieldByName("NR").AsInteger() == nr)
                text = table.FieldByName("NAME").AsString();
        }
        return text;
    }
    QLineEdit* editorAt(int row, int col) const { return qobject_cast<QLineEdit*>(grid.indexWidget(cell(row, col))); }
};

TEST_F(EditorGrid, AClickIntoAnotherRowWritesTheEditorIntoItsOwnRecord)
{
    click(grid.viewport(), at(2, 1));
    ASSERT_EQ(table.FieldByName("NR").AsInteger(), 3);
    grid.setFocus();
    typeInto(&grid, "Neu"); // a key opens the editor and goes into it
    QLineEdit* editor = editorAt(2, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Neu");
    click(grid.viewport(), at(1, 1));
    EXPECT_EQ(table.FieldByName("NR").AsInteger(), 2);
    EXPECT_EQ(name(3), "Neu");
    EXPECT_EQ(name(2), "Satz 2");
    EXPECT_EQ(table.State(), dsBrowse); // leaving the record stored it
}

TEST_F(EditorGrid, AnUnchangedEditorWritesNothingAndShowsTheFieldNotTheDecoration)
{
    grid.gridModel()->OnCellText = [](const TColumnEh& c, QString& text, QColor&) {
        if (c.FieldName == "NAME")
            text += " (Name)";
    };
    grid.gridModel()->ColumnsChanged();
    QApplication::processEvents();
    click(grid.viewport(), at(2, 1));
    static_cast<QAbstractItemView&>(grid).edit(cell(2, 1));
    QLineEdit* editor = editorAt(2, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Satz 3");
    click(grid.viewport(), at(0, 1));
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_FALSE(table.Modified());
    EXPECT_EQ(name(3), "Satz 3");
    EXPECT_EQ(name(1), "Satz 1");
}

TEST_F(EditorGrid, ARefusedValueKeepsTheCellAndTheRecord)
{
    click(grid.viewport(), at(1, 1));
    grid.setFocus();
    typeInto(&grid, "falsch");
    ASSERT_NE(editorAt(1, 1), nullptr);
    click(grid.viewport(), at(0, 1));
    EXPECT_EQ(table.FieldByName("NR").AsInteger(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(name(1), "Satz 1");
    EXPECT_EQ(name(2), "Satz 2");
}

TEST_F(EditorGrid, ADoubleClickIntoARowReachesOnDblClick)
{
    int calls = 0;
    int nr = 0;
    grid.OnDblClick = [&](TsGrid&) {
        ++calls;
        nr = table.FieldByName("NR").AsInteger();
    };
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    doubleClick(grid.viewport(), at(1, 0));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nr, 2);
}

TEST_F(EditorGrid, EnterAsTabMovesThroughTheCellsAndStoresTheRecord)
{
    grid.EnterAsTab = true;
    click(grid.viewport(), at(0, 1));
    grid.setFocus();
    typeInto(&grid, "Erster");
    QLineEdit* editor = editorAt(0, 1);
    ASSERT_NE(editor, nullptr);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().column(), 2);
    EXPECT_EQ(table.FieldByName("NAME").AsString(), "Erster");
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&grid, &again);
    QApplication::processEvents();
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.FieldByName("NR").AsInteger(), 2); // the next record's first cell
    EXPECT_EQ(grid.currentIndex().column(), 0);
    EXPECT_EQ(name(1), "Erster");
}

} // namespace
