// The cell editor belongs to the record it was opened on: a click into another row writes a changed editor into
// its own record before the cursor moves, an editor left unchanged writes nothing (not even the decorated text a
// cell shows), a value the cell's check refuses keeps the cell; and a double click into a row reaches OnDblClick, on
// an editable cell too: a grid with a drill-down opens no editor by a double click.
#include "framework/data/DataSource.h"
#include "framework/data/DataTypes.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QElapsedTimer>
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

// Runs the event loop for a while (timers of the view).
void wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A double click as the window system delivers it: the first click to the cell, then (the event loop may have
// opened the cell's editor meanwhile) the second press and the double click to the widget under the mouse.
void userDoubleClick(QWidget* viewport, QPoint at)
{
    click(viewport, at);
    QWidget* under = viewport->childAt(at);
    QWidget* to = under ? under : viewport;
    const QPoint local = to->mapFrom(viewport, at);
    mouse(to, QEvent::MouseButtonPress, local);
    mouse(to, QEvent::MouseButtonDblClick, local);
    mouse(to, QEvent::MouseButtonRelease, local);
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

TEST_F(EditorGrid, ADoubleClickOnAnEditableCellIsTheDrillDownNotTheEditor)
{
    struct Case {
        const char* name;
        bool bySignal;                               // the drill-down receives doubleClicked (else OnDblClick)
        QAbstractItemView::EditTriggers triggers;    // what opens the cell editor
        bool current;                                // the cell is the current one before the double click
    };
    const Case cases[] = {
        {"editor opened by the first click", false, QAbstractItemView::AllEditTriggers, false},
        {"editor opened by the first click, signal", true, QAbstractItemView::AllEditTriggers, false},
        {"current cell clicked again", true, QAbstractItemView::AllEditTriggers, true},
        {"editor by a double click only", false, QAbstractItemView::DoubleClicked, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        int nr = 0;
        const auto drill = [&] {
            ++calls;
            nr = table.FieldByName("NR").AsInteger();
        };
        QMetaObject::Connection connection;
        grid.OnDblClick = nullptr;
        if (c.bySignal)
            connection = QObject::connect(&grid, &QAbstractItemView::doubleClicked, drill);
        else
            grid.OnDblClick = [&](TsGrid&) { drill(); };
        grid.setEditTriggers(c.triggers);
        click(grid.viewport(), c.current ? at(1, 1) : at(0, 0));
        if (QWidget* open = grid.indexWidget(grid.currentIndex())) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(open, &esc);
        }
        QApplication::processEvents();
        wait(2 * QApplication::doubleClickInterval() + 50); // no drill-down of the case before
        grid.setFocus();
        userDoubleClick(grid.viewport(), at(1, 1));
        wait(QApplication::doubleClickInterval() + 50); // editing the view may have delayed
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(nr, 2);
        EXPECT_FALSE(grid.EditorShown());
        EXPECT_EQ(name(2), "Satz 2");
        QObject::disconnect(connection);
    }
    // Without a drill-down the double click still opens the cell's editor.
    grid.OnDblClick = nullptr;
    grid.setEditTriggers(QAbstractItemView::DoubleClicked);
    wait(2 * QApplication::doubleClickInterval() + 50);
    userDoubleClick(grid.viewport(), at(2, 1));
    EXPECT_TRUE(grid.EditorShown());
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

namespace {

// Enter as Tab passes the read-only columns: to the next column that takes typing, or to the next record when only
// read-only columns follow.
TEST_F(EditorGrid, EnterAsTabPassesReadOnlyColumns)
{
    grid.EnterAsTab = true;
    const struct Case {
        bool nameReadOnly, betragReadOnly;
        int column; // where Enter on NR of record 1 goes
        int nr;     // the record then current
    } cases[] = {{false, false, 1, 1}, {true, false, 2, 1}, {true, true, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nameReadOnly << c.betragReadOnly);
        grid.Columns()[1].ReadOnly = c.nameReadOnly;
        grid.Columns()[2].ReadOnly = c.betragReadOnly;
        grid.ColumnsChanged();
        table.First();
        grid.setFocus();
        grid.SetSelectedIndex(0);
        QApplication::processEvents();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QWidget* focus = QApplication::focusWidget();
        QApplication::sendEvent(focus ? focus : &grid, &enter);
        QApplication::processEvents();
        EXPECT_EQ(grid.SelectedIndex(), c.column);
        EXPECT_EQ(table.FieldByName("NR").AsInteger(), c.nr);
    }
}

} // namespace
