// The grid over a paged table of 100,000 rows scrolls by moving the table's cursor and shows the table's window,
// which stays small however far the grid scrolls; over a memory table the grid holds and scrolls every row.
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"
#include "tests/DbFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <functional>

using namespace vamo::grid;
using namespace vamo::test;

namespace {

// Many times the rows a window holds, so any scrolling far from the start needs a new window.
constexpr int kRows = 100000;

// The key goes to the grid itself, not to the focus widget.
void key(TsGrid& grid, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, k, mods);
    QApplication::sendEvent(&grid, &e);
}

void wheel(TsGrid& grid, int notches)
{
    const QPointF at(grid.viewport()->width() / 2.0, grid.viewport()->height() / 2.0);
    // 120 angle units make one notch; a negative count scrolls down.
    QWheelEvent e(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid.viewport(), &e);
}

// Column 0 holds NR in every table used here, so the text is the record's key.
QString cell(const TsGrid& grid, int row) { return grid.model()->index(row, 0).data().toString(); }

// The key shown on a line of the screen (empty below the last row).
QString shownAt(const TsGrid& grid, int line)
{
    // One pixel below a line's top edge, so rowAt lands inside the row; below the last row rowAt
    // gives -1 and the result is empty.
    const int y = line * grid.verticalHeader()->defaultSectionSize() + 1;
    const int row = grid.rowAt(y);
    return row < 0 ? QString() : cell(grid, row);
}

class PagedGrid : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = new TempDatabase;
        db_->db().ExecuteImmediate("create table BIG (NR integer not null, NAME varchar(20))");
        // SMALL holds the first 60 keys and is the table the editing test writes to.
        db_->db().ExecuteImmediate("create table SMALL (NR integer not null primary key, NAME varchar(20))");
        // One statement fills the table (no round trip per row); the key's index is built afterwards, in one go.
        db_->db().ExecuteImmediate(QStringLiteral("execute block as declare variable i integer = 1; begin "
                                                  "while (i <= %1) do begin "
                                                  "insert into BIG values (:i, 'Satz ' || cast(:i as varchar(10))); "
                                                  "if (i <= 60) then insert into SMALL values (:i, 'S'); "
                                                  "i = i + 1; end end")
                                       .arg(kRows));
        db_->db().ExecuteImmediate("alter table BIG add constraint PK_BIG primary key (NR)");
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    void SetUp() override
    {
        table_.SetDatabase(&db_->db());
        table_.SetSQL("select * from BIG order by NR");
        // The table fetches 20 rows at a time; checkWindow allows the grid to raise this with the
        // rows shown.
        table_.SetBufferchunks(20);
        table_.Locking = false;
        source_.SetDataSet(&table_);
        table_.Open();
        grid_.resize(400, 300);
        grid_.SetDataSource(&source_);
        grid_.show();
        QApplication::processEvents();
        // The first page size seeds the largest page seen, which bounds the chunk size in
        // checkWindow.
        maxPage_ = page();
    }

    // Keys run from 1 to kRows in order, so the key also gives the record's position in the whole
    // table.
    int current() const { return table_.FieldByName("NR").AsInteger(); }
    int page() const { return grid_.VisibleRowCount(); }
    // The cursor's line on the screen, counted from the first row shown.
    int line() const { return grid_.currentIndex().row() - grid_.rowAt(0); }

    // What must hold after every step: the grid shows the window and its current record, the screen is full,
    // and the window is a few screens at most.
    void checkWindow()
    {
        QApplication::processEvents();
        // The model must hold exactly the records in the table's window, and the window holds at
        // most three chunks.
        const int held = table_.RecordCount();
        maxHeld_ = std::max(maxHeld_, held);
        EXPECT_EQ(grid_.model()->rowCount(), held);
        EXPECT_LE(held, 3 * table_.Bufferchunks());
        maxPage_ = std::max(maxPage_, page());
        EXPECT_LE(table_.Bufferchunks(), std::max(20, 2 * maxPage_)); // raised to twice the rows shown
        // Model rows map one to one onto the window's positions, so the grid's current row is the
        // table's position in it.
        EXPECT_EQ(grid_.currentIndex().row(), table_.CurrentPosition());
        EXPECT_EQ(cell(grid_, grid_.currentIndex().row()).toInt(), current());
        EXPECT_TRUE(grid_.viewport()->rect().contains(grid_.visualRect(grid_.currentIndex())));
        EXPECT_FALSE(shownAt(grid_, page() - 1).isEmpty()) << "the screen is not filled";
        const int first = shownAt(grid_, 0).toInt();
        // Because keys are consecutive, the current key minus the key on the top line must equal
        // the cursor's line.
        EXPECT_EQ(current() - first, line());
    }

    static TempDatabase* db_;
    TsTable table_;
    TDataSource source_;
    TsGrid grid_;
    int maxHeld_ = 0;
    int maxPage_ = 0;
};

TempDatabase* PagedGrid::db_ = nullptr;

TEST_F(PagedGrid, KeysWheelAndScrollBarMoveTheCursorAndTheWindowStaysSmall)
{
    ASSERT_TRUE(grid_.Windowed());
    ASSERT_TRUE(grid_.windowScrollBar()->isVisible());
    // In window mode the grid's own bar scrolls, and the view's bar stays hidden because the model
    // holds only the window.
    EXPECT_FALSE(grid_.verticalScrollBar()->isVisible());
    const int n = page();
    ASSERT_GE(n, 5);
    const int lines = QApplication::wheelScrollLines();
    QScrollBar* bar = grid_.windowScrollBar();

    struct Step {
        const char* what;
        std::function<void()> act;
        int current;   // the current record's key afterwards
        int line;      // its line on the screen
        int barValue;  // top 0, between 1, bottom 2
    };
    // With n rows shown, Down n-1 times reaches key n on the last line, and each further Down
    // slides the window by one. 300 PageDowns then add 300*n, and Up steps onto line n-2 while
    // PageUp keeps that line. Each wheel notch moves the cursor by wheelScrollLines rows, and the
    // bar's page step moves it by n.
    const std::vector<Step> steps = {
        {"opened", [] {}, 1, 0, 0},
        {"Down to the last line", [&] { for (int i = 1; i < n; ++i) key(grid_, Qt::Key_Down); }, n, n - 1, 1},
        {"Down on the last line slides the window", [&] { key(grid_, Qt::Key_Down); }, n + 1, n - 1, 1},
        {"PageDown 300 times", [&] { for (int i = 0; i < 300; ++i) key(grid_, Qt::Key_PageDown); },
         n + 1 + 300 * n, n - 1, 1},
        {"Up moves on the screen", [&] { key(grid_, Qt::Key_Up); }, 300 * n + n, n - 2, 1},
        {"PageUp keeps the line", [&] { key(grid_, Qt::Key_PageUp); }, 299 * n + n, n - 2, 1},
        {"Ctrl+End", [&] { key(grid_, Qt::Key_End, Qt::ControlModifier); }, kRows, n - 1, 2},
        {"Down at the bottom", [&] { key(grid_, Qt::Key_Down); }, kRows, n - 1, 2},
        {"Up from the bottom", [&] { key(grid_, Qt::Key_Up); }, kRows - 1, n - 2, 1},
        {"Ctrl+Home", [&] { key(grid_, Qt::Key_Home, Qt::ControlModifier); }, 1, 0, 0},
        {"wheel down 10 notches", [&] { wheel(grid_, -10); }, 1 + 10 * lines, 0, 1},
        {"wheel up 2 notches", [&] { wheel(grid_, 2); }, 1 + 8 * lines, 0, 1},
        {"scroll bar page down", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); },
         1 + 8 * lines + n, 0, 1},
        {"scroll bar to the maximum", [&] { bar->triggerAction(QAbstractSlider::SliderToMaximum); }, kRows, n - 1, 2},
        {"scroll bar line up", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }, kRows - 1,
         n - 1, 1},
        {"scroll bar dragged to the top", [&] {
             bar->setSliderDown(true);
             // Releasing the slider at 0 jumps to the first record.
             bar->setSliderPosition(0);
             bar->setSliderDown(false);
         }, 1, 0, 0},
        {"scroll bar dragged to the bottom", [&] {
             bar->setSliderDown(true);
             bar->setSliderPosition(1);
             // Passing through the middle value before releasing at 2 lands on the last record.
             bar->setSliderPosition(2);
             bar->setSliderDown(false);
         }, kRows, n - 1, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        checkWindow();
        EXPECT_EQ(current(), s.current);
        EXPECT_EQ(line(), s.line);
        EXPECT_EQ(bar->value(), s.barValue);
    }
    // The last record shows on the last line after Ctrl+End.
    EXPECT_EQ(shownAt(grid_, n - 1), QString::number(kRows));
    EXPECT_EQ(shownAt(grid_, 0), QString::number(kRows - n + 1));
    // At some step the window held more than one screen, yet never more than three of the largest
    // chunks.
    EXPECT_GT(maxHeld_, n);
    EXPECT_LE(maxHeld_, 3 * std::max(20, 2 * n));
}

TEST_F(PagedGrid, MovesOfTheTableAndInsertingKeepTheGridOnTheWindow)
{
    const int n = page();
    for (int i = 0; i < 3; ++i)
        key(grid_, Qt::Key_Down);
    // The cursor starts three lines down so that the later checks see the line kept or moved.
    ASSERT_EQ(line(), 3);

    // Positioned by the program: the found record at the top (the window starts there), the screen filled.
    table_.LocateKey("NR", 50000);
    checkWindow();
    EXPECT_EQ(current(), 50000);
    EXPECT_EQ(shownAt(grid_, n - 1), QString::number(50000 + n - 1 - line()));

    // The table's own moves over the rows shown move the cursor on the screen; past the screen they scroll.
    key(grid_, Qt::Key_Down);
    const int before = line();
    table_.Next();
    checkWindow();
    // A move by the table steps the cursor one line down until it reaches the last line, where the
    // window slides instead.
    EXPECT_EQ(line(), std::min(before + 1, n - 1));
    table_.MoveBy(5000);
    checkWindow();
    // Down gave 50001 and Next gave 50002, so MoveBy(5000) lands on 55002.
    EXPECT_EQ(current(), 50002 + 5000);

    // Refresh keeps the record and its line.
    const int kept = line();
    table_.Refresh();
    checkWindow();
    EXPECT_EQ(current(), 55002);
    EXPECT_EQ(line(), kept);

    // The record being inserted shows at the current line; cancelling brings the record back.
    table_.Insert();
    QApplication::processEvents();
    // The inserted record is an extra model row at InsertPosition, shown on the cursor's line, and
    // the record that was current moves one row down.
    EXPECT_EQ(grid_.model()->rowCount(), table_.RecordCount() + 1);
    EXPECT_EQ(grid_.currentIndex().row(), table_.InsertPosition());
    EXPECT_EQ(line(), kept);
    EXPECT_EQ(cell(grid_, grid_.currentIndex().row()), "");
    EXPECT_EQ(cell(grid_, grid_.currentIndex().row() + 1), "55002");
    table_.Cancel();
    checkWindow();
    // Cancel removes the extra row and returns to the same record on the same line.
    EXPECT_EQ(current(), 55002);
    EXPECT_EQ(line(), kept);
}

TEST_F(PagedGrid, AnOpenCellEditorIsPostedBeforeTheCursorMoves)
{
    table_.Close();
    table_.SetSQL("select * from SMALL order by NR");
    // SMALL's 60 rows are still read through the paged table, so the grid stays in window mode.
    table_.Open();
    // With a footer the view's margins change at every layout; an open editor lays the view out at once.
    std::vector<TColumnEh> cols(2);
    cols[0].FieldName = "NR";
    cols[0].Footer.ValueType = TFooterValueType::fvtSum;
    cols[1].FieldName = "NAME";
    grid_.SetColumns(cols);
    QApplication::processEvents();
    ASSERT_TRUE(grid_.Windowed());
    const int n = page();
    for (int i = 1; i < n; ++i)
        key(grid_, Qt::Key_Down);
    ASSERT_EQ(current(), n);
    const QModelIndex name = grid_.model()->index(grid_.currentIndex().row(), 1);
    grid_.setCurrentIndex(name);
    // Casting to the base class calls QAbstractItemView's edit(index), which opens the editor on
    // the NAME cell directly.
    static_cast<QAbstractItemView&>(grid_).edit(name);
    ASSERT_TRUE(grid_.EditorShown());
    auto* editor = qobject_cast<QLineEdit*>(grid_.indexWidget(name));
    ASSERT_NE(editor, nullptr);
    editor->setText("geändert");
    // The resize lays the view out again while the editor is open; the editor must stay open
    // through it.
    grid_.resize(420, 300);
    QApplication::processEvents();
    ASSERT_TRUE(grid_.EditorShown());
    key(grid_, Qt::Key_Down); // the window slides: the edit is posted first
    checkWindow();
    EXPECT_FALSE(grid_.EditorShown());
    EXPECT_EQ(table_.State(), dsBrowse);
    EXPECT_EQ(current(), n + 1);
    EXPECT_EQ(line(), n - 1);
    // Reading the database directly shows the edit was written to SMALL and did not stay only in
    // the table's buffer.
    const QVariantList row = db_->db().SelectRow("select NAME from SMALL where NR = :NR", {{"NR", n}});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].toString(), "geändert");
    table_.Close();
}

TEST(MemTableGrid, HoldsEveryRowAndScrollsTheView)
{
    TMemTable t;
    t.FieldDefs().Add("NR", ftInteger);
    t.CreateTable();
    t.Open();
    for (int i = 1; i <= 1000; ++i)
        t.AppendRecord({i});
    t.First();
    TDataSource src;
    src.SetDataSet(&t);
    TsGrid grid;
    grid.resize(400, 300);
    grid.SetDataSource(&src);
    grid.show();
    QApplication::processEvents();

    // A memory table is not windowed: the model holds all 1000 rows and the view's own scroll bar
    // scrolls them.
    EXPECT_FALSE(grid.Windowed());
    EXPECT_FALSE(grid.windowScrollBar()->isVisible());
    EXPECT_EQ(grid.model()->rowCount(), 1000);
    EXPECT_GT(grid.verticalScrollBar()->maximum(), 900);

    // The wheel scrolls the view, not the cursor.
    wheel(grid, -5);
    EXPECT_GT(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(t.RecNo(), 1);
    key(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(t.RecNo(), 1000);
    // RecNo counts from 1, so the model row is RecNo - 1.
    EXPECT_EQ(grid.currentIndex().row(), 999);
    key(grid, Qt::Key_PageUp);
    // PageUp moves the cursor back into the rows shown; the model still holds every row.
    EXPECT_LT(t.RecNo(), 1000);
    EXPECT_EQ(grid.currentIndex().row(), t.RecNo() - 1);
    EXPECT_EQ(grid.model()->rowCount(), 1000);
}

TEST_F(PagedGrid, TheGridLeavesWindowModeForAMemoryTable)
{
    ASSERT_TRUE(grid_.Windowed());
    TMemTable t;
    t.FieldDefs().Add("NR", ftInteger);
    t.CreateTable();
    t.Open();
    for (int i = 1; i <= 200; ++i)
        t.AppendRecord({i});
    TDataSource src;
    src.SetDataSet(&t);
    // Switching to a memory table while windowed must hand scrolling back to the view.
    grid_.SetDataSource(&src);
    QApplication::processEvents();
    EXPECT_FALSE(grid_.Windowed());
    EXPECT_FALSE(grid_.windowScrollBar()->isVisible());
    // The view's scroll bar policy returns to as-needed, and 200 rows overflow a 300-pixel grid,
    // so the bar shows.
    EXPECT_EQ(grid_.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    EXPECT_EQ(grid_.model()->rowCount(), 200);
    EXPECT_TRUE(grid_.verticalScrollBar()->isVisible());
}

TEST_F(PagedGrid, AGridEnlargedAtTheEndShowsTheRowsAboveItsFirstWindow)
{
    // A grid only a few rows high reaches the end with a window that holds few rows above the last
    // one.
    grid_.resize(400, 80);
    QApplication::processEvents();
    key(grid_, Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(current(), kRows);
    grid_.resize(400, 500);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(current(), kRows);
    ASSERT_GT(page(), 10);
    // Enlarging must fetch rows above the window so that the taller screen is filled and the last
    // record stays on the last line.
    EXPECT_EQ(shownAt(grid_, page() - 1).toInt(), kRows); // the last record on the last line
    EXPECT_EQ(shownAt(grid_, 0).toInt(), kRows - page() + 1);
    // The window then stays within three times the larger of the chunk size and the rows shown.
    EXPECT_LE(table_.RecordCount(), 3 * std::max(table_.Bufferchunks(), page()));
}

} // namespace
