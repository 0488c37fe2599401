/*
 * Tests how the grid works with its data set, mostly through a data set that makes its rows on
 * request and counts every read. The tests check that drawing and scrolling read only the visible
 * rows, that the current cell and the data set cursor follow each other, and that footer totals
 * are formatted like their cells and cached between data changes. Other tests cover the cell
 * editor's input masks, incremental search and FindText, the form's rights, how Escape and F4 are
 * handled, the title menu, display formats, and the column choice on an empty table.
 */
#include "framework/core/BasisDefs.h"
#include "framework/data/DataSet.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyleOptionViewItem>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace vamo::grid;

namespace {

// A large read-only data set that makes its records on request and counts every record read.
class CountingDataSet : public TDataSet {
public:
    // Two fields are declared: NR as an integer and NAME as a string of 20.
    explicit CountingDataSet(int rows) : rows_(rows)
    {
        FieldDefs().Add("NR", ftInteger);
        FieldDefs().Add("NAME", ftString, 20);
    }
    // Holds the distinct positions read since the last reset; mutable because RecordValues is
    // const.
    mutable std::set<int> read;
    // Counts every call to RecordValues, including repeat reads of a cached row, so it can exceed
    // read.size().
    mutable int fetches = 0;
    void resetCounts() const
    {
        read.clear();
        fetches = 0;
    }

protected:
    void InternalOpen() override { CreateFields(); }
    void InternalClose() override { rows_cache_.clear(); }
    int ViewCount() const override { return rows_; }
    // Makes a row the first time its position is asked for and keeps it in the cache. Position p
    // gives NR p + 1 and NAME "Satz p+1", so position 0 is 1 and "Satz 1".
    const QVariant* RecordValues(int position) const override
    {
        ++fetches;
        read.insert(position);
        auto& row = rows_cache_[position];
        if (row.empty())
            row = {QVariant(position + 1), QVariant(QStringLiteral("Satz %1").arg(position + 1))};
        return row.data();
    }
    int InternalPost(const std::vector<QVariant>&, TDataSetState, int, bool) override { return -1; }
    void InternalDelete(int) override {}
    // A bookmark's id is the position plus one, and PositionOf undoes this: id 1 gives position 0,
    // and a null bookmark gives -1.
    TBookmark BookmarkAt(int position) const override { return TBookmark{quint64(position) + 1}; }
    int PositionOf(const TBookmark& b) const override { return b.isNull() ? -1 : int(b.id) - 1; }
    bool GetCanModify() const override { return false; }

private:
    int rows_;
    mutable std::map<int, std::vector<QVariant>> rows_cache_;
};

// rowAt returns -1 when the point lies below the last row, so for a short table the last model row
// is used instead. For example, 3 rows with first 0 give 2 - 0 + 1 = 3.
int visibleRows(const TsGrid& g)
{
    const int first = g.rowAt(0);
    int last = g.rowAt(g.viewport()->height() - 1);
    if (last < 0)
        last = g.model()->rowCount() - 1;
    return last - first + 1;
}

} // namespace

TEST(GridWindow, ScrollingReadsOnlyTheVisibleRows)
{
    CountingDataSet ds(100000);
    TDataSource src;
    src.SetDataSet(&ds);
    ds.Open();
    TsGrid grid;
    grid.resize(400, 300);
    grid.SetDataSource(&src);
    grid.show();
    QApplication::processEvents();
    // Painting right away makes the grid ask for its cell data before the counts are checked.
    grid.viewport()->repaint();
    ASSERT_EQ(grid.model()->rowCount(), 100000);
    ASSERT_EQ(grid.model()->columnCount(), 2);

    const int window = visibleRows(grid);
    ASSERT_GT(window, 3);
    // Opening reads the current record; drawing reads each visible row once.
    EXPECT_LE(int(ds.read.size()), window + 2);
    EXPECT_LE(*ds.read.rbegin(), window + 1);

    // The targets are the middle, a point near the end, and a point back near the start, each
    // checked with fresh counts.
    for (int target : {50000, 99990, 1234}) {
        ds.resetCounts();
        grid.verticalScrollBar()->setValue(target);
        grid.viewport()->repaint();
        const int first = grid.rowAt(0);
        SCOPED_TRACE(target);
        ASSERT_GE(first, 0);
        ASSERT_FALSE(ds.read.empty());
        EXPECT_GE(*ds.read.begin(), first);
        // Every row read lies inside the window that is now shown, never in the rows that were
        // scrolled past.
        EXPECT_LE(*ds.read.rbegin(), first + visibleRows(grid));
        // The one extra fetch allows for a part row; the check would fail if cells were read more
        // than once per repaint.
        EXPECT_LE(ds.fetches, visibleRows(grid) + 1);
        // Scrolling the view does not move the data set.
        EXPECT_EQ(ds.CurrentPosition(), 0);
    }
    // Row 50000 is position 50000, so RecordValues gives NAME "Satz 50001".
    EXPECT_EQ(grid.model()->index(50000, 1).data().toString(), "Satz 50001");
}

TEST(GridWindow, CurrentCellFollowsTheDataSetAndBack)
{
    CountingDataSet ds(1000);
    TDataSource src;
    src.SetDataSet(&ds);
    ds.Open();
    TsGrid grid;
    grid.resize(400, 300);
    grid.SetDataSource(&src);
    grid.show();
    QApplication::processEvents();
    // From position 0, moving by 500 reaches position 500, and the grid's current row follows it.
    ds.MoveBy(500);
    EXPECT_EQ(grid.currentIndex().row(), 500);
    grid.setCurrentIndex(grid.model()->index(10, 0));
    // RecNo counts from 1, so row 10 is record 11.
    EXPECT_EQ(ds.RecNo(), 11);
    bool veto = false;
    // The handler reads veto by reference, so setting veto afterwards still takes effect. A
    // cleared can refuses the move.
    grid.OnsSelectCell = [&](TsGrid&, int, int, bool& can) { can = !veto; };
    veto = true;
    grid.setCurrentIndex(grid.model()->index(20, 0));
    // The refused move changed neither the record nor the current row.
    EXPECT_EQ(ds.RecNo(), 11);
    EXPECT_EQ(grid.currentIndex().row(), 10);
}

namespace {

// The three amounts add up to 10.5 + 20.25 + 1.0 = 31.75, and the cursor ends on the first record.
std::unique_ptr<TMemTable> accounts()
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add("KTNR", ftString, 10);
    t->FieldDefs().Add("BETRAG", ftFloat);
    t->CreateTable();
    t->Open();
    t->AppendRecord({"1000", 10.5});
    t->AppendRecord({"2000", 20.25});
    t->AppendRecord({"2100", 1.0});
    t->First();
    return t;
}

} // namespace

TEST(GridWindow, FootersSumTheView)
{
    auto t = accounts();
    TDataSource src;
    src.SetDataSet(t.get());
    TsGrid grid;
    std::vector<TColumnEh> cols(2);
    cols[0].FieldName = "KTNR";
    cols[0].Footer.ValueType = TFooterValueType::fvtCount;
    cols[1].FieldName = "BETRAG";
    cols[1].Footer.ValueType = TFooterValueType::fvtSum;
    grid.SetColumns(cols);
    grid.SetDataSource(&src);
    EXPECT_TRUE(grid.HasFooters());
    // The count footer counts the three records, and the sum footer gives 31.75.
    EXPECT_EQ(grid.FooterText(0), "3");
    EXPECT_EQ(grid.FooterText(1), "31.75");
    // Working out the footers leaves the cursor on record 1.
    EXPECT_EQ(t->RecNo(), 1);
}

TEST(GridWindow, FooterTotalsShowTheNumberFormatOfTheirCells)
{
    struct Case {
        const char* columnFormat;
        const char* fieldFormat;
        double amount;
        const char* shown;
    };
    // The column's format wins. The third case has no column format, so the field's format is
    // used. In the fourth, the zero amount under the format with the ";;#" sections gives an empty
    // text. Grouping uses "." and decimals use ",".
    const Case cases[] = {
        {"###,###,##0.00", "", 5, "5,00"},
        {"###,###,##0.00;;#", "", 1207, "1.207,00"},
        {"", "###,###,##0.00", 6600, "6.600,00"},
        {"###,###,##0.00;;#", "", 0, ""},
    };
    for (const Case& c : cases) {
        auto t = std::make_unique<TMemTable>();
        t->FieldDefs().Add("BETRAG", ftFloat);
        t->CreateTable();
        t->Open();
        t->FieldByName("BETRAG").SetDisplayFormat(c.fieldFormat);
        t->AppendRecord({c.amount});
        t->First();
        TDataSource src;
        src.SetDataSet(t.get());
        TsGrid grid;
        std::vector<TColumnEh> cols(1);
        cols[0].FieldName = "BETRAG";
        cols[0].DisplayFormat = c.columnFormat;
        cols[0].Footer.ValueType = TFooterValueType::fvtSum;
        grid.SetColumns(cols);
        grid.SetDataSource(&src);
        EXPECT_EQ(grid.FooterText(0), c.shown) << c.columnFormat << c.fieldFormat << " " << c.amount;
        // With a single row, the total equals that row's value, so the cell must show the same
        // text as the footer.
        EXPECT_EQ(grid.model()->index(0, 0).data().toString(), c.shown) << "the cell of the one row";
    }
}

TEST(GridWindow, FooterTotalsAreComputedOncePerDataChange)
{
    CountingDataSet ds(2000);
    TDataSource src;
    src.SetDataSet(&ds);
    ds.Open();
    TsGrid grid;
    std::vector<TColumnEh> cols(2);
    cols[0].FieldName = "NR";
    cols[0].Footer.ValueType = TFooterValueType::fvtSum;
    cols[1].FieldName = "NAME";
    cols[1].Footer.ValueType = TFooterValueType::fvtFieldValue;
    grid.SetColumns(cols);
    grid.SetDataSource(&src);
    ds.resetCounts();
    // The first request sums the whole view and reads all 2000 positions.
    const QString sum = grid.FooterText(0);
    EXPECT_EQ(int(ds.read.size()), 2000);
    // A field-value footer shows the current record, here position 0, so it shows "Satz 1".
    EXPECT_EQ(grid.FooterText(1), "Satz 1");
    // The cursor moves by 1 + 5 - 3 + 700 = 703, and none of these moves may trigger a new sum.
    for (int step : {1, 5, -3, 700}) {
        ds.MoveBy(step);
        ds.resetCounts();
        EXPECT_EQ(grid.FooterText(0), sum);
        EXPECT_EQ(ds.fetches, 0) << "a cursor move must not sum the view again";
    }
    // The moves end on position 703, which is RecNo 704, so the footer shows "Satz 704".
    EXPECT_EQ(grid.FooterText(1), QString("Satz %1").arg(ds.RecNo()));
}

TEST(GridWindow, FooterTotalsFollowEditedData)
{
    auto t = accounts();
    TDataSource src;
    src.SetDataSet(t.get());
    TsGrid grid;
    std::vector<TColumnEh> cols(1);
    cols[0].FieldName = "BETRAG";
    cols[0].Footer.ValueType = TFooterValueType::fvtSum;
    grid.SetColumns(cols);
    grid.SetDataSource(&src);
    EXPECT_EQ(grid.FooterText(0), "31.75");
    t->Next();
    t->Edit();
    t->FieldByName("BETRAG").SetAsFloat(100);
    t->Post();
    // The second amount, 20.25, becomes 100, so the sum is 10.5 + 100 + 1.0 = 111.50.
    EXPECT_EQ(grid.FooterText(0), "111.50");
    t->Delete();
    // Delete removes the current, edited record, which leaves 10.5 + 1.0 = 11.50.
    EXPECT_EQ(grid.FooterText(0), "11.50");
}

TEST(GridWindow, CellEditorUsesTheEditsMask)
{
    struct Case {
        const char* mask;
        const char* typed;
        const char* inputMask; // the editor's input mask with the separators of the settings
        const char* stored;    // what reaches the field
    };
    // The expected input masks replace the mask's "/" and ":" with the separators set below. A
    // mask with ";1" stores the typed digits with their separators, while ";0" stores only the
    // typed characters. Empty input stores an empty string.
    const Case cases[] = {
        {"!99/99/0000;1;_", "12032026", "00.00.9999;_", "12.03.2026"},
        {"!99/99/0000;0;_", "12032026", "00.00.9999;_", "12032026"},
        {"99:99;1;_", "0930", "00-00;_", "09-30"},
        {"LLL-000;0;_", "abc123", "AAA-999;_", "abc123"},
        {"!99/99/0000;1;_", "", "00.00.9999;_", ""},
    };
    Formats& f = BasisDefs().formats();
    // The separators are changed for all formatting here, so the old settings are copied and put
    // back after the loop.
    const Formats saved = f;
    f.DateSeparator = QLatin1Char('.');
    f.TimeSeparator = QLatin1Char('-');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        TMemTable t;
        t.FieldDefs().Add("WERT", ftString, 20);
        t.CreateTable();
        t.Open();
        t.AppendRecord({"x"});
        t.First();
        TDataSource src;
        src.SetDataSet(&t);
        TsGrid grid;
        std::vector<TColumnEh> cols(1);
        cols[0].FieldName = "WERT";
        cols[0].EditMask = c.mask;
        grid.SetColumns(cols);
        grid.SetDataSource(&src);
        const QModelIndex cell = grid.model()->index(0, 0);
        QWidget parent;
        // The editor is parented to a local widget, which deletes it at the end of each loop pass.
        QWidget* editor = grid.itemDelegate()->createEditor(&parent, QStyleOptionViewItem(), cell);
        auto* edit = qobject_cast<QLineEdit*>(editor);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->inputMask(), c.inputMask);
        edit->setText(c.typed);
        // setModelData writes the editor's text into the field through the model.
        grid.itemDelegate()->setModelData(editor, grid.model(), cell);
        EXPECT_EQ(t.FieldByName("WERT").AsString(), c.stored);
    }
    f = saved;
}

TEST(GridWindow, IncrementalSearchAndFind)
{
    auto t = accounts();
    TDataSource src;
    src.SetDataSet(t.get());
    TsGrid grid;
    grid.SetDataSource(&src);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    std::vector<TColumnEh> cols(1);
    cols[0].FieldName = "KTNR";
    cols[0].ReadOnly = true;
    grid.SetColumns(cols);
    grid.resize(300, 200);
    grid.show();
    QApplication::processEvents();
    grid.setCurrentIndex(grid.model()->index(0, 0));
    // The key events carry only text, which is how incremental search sees them. After "2" and
    // then "1", the cursor sits on "2100", the first KTNR that starts with "21".
    for (QChar ch : QString("21")) {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(&grid, &e);
    }
    EXPECT_EQ(t->FieldByName("KTNR").AsString(), "2100");
    EXPECT_EQ(grid.IncrementalText(), "21");

    // The search below starts from the first record.
    t->First();
    // "00" lands on record 2, "2000". "1000" then lands on record 1. "3" is in no KTNR, so the
    // call fails and the cursor stays on record 1.
    EXPECT_TRUE(grid.FindText("00", 0, 0, 1));
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_TRUE(grid.FindText("1000", 0, 1, 2));
    EXPECT_EQ(t->RecNo(), 1);
    EXPECT_FALSE(grid.FindText("3", 0, 2, 2));
    EXPECT_EQ(t->RecNo(), 1);
}

TEST(GridWindow, ReadOnlyFormAllowsNoEditing)
{
    auto t = accounts();
    TDataSource src;
    src.SetDataSet(t.get());
    vamo::forms::TsForm form;
    auto* grid = new TsGrid(&form);
    grid->SetDataSource(&src);
    const QModelIndex cell = grid->model()->index(0, 1);
    struct Case {
        int recht;
        bool editable;
    };
    // The form's rights 0 and 2 leave the BETRAG cell editable, but right 3 makes it read-only.
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{3, false}}) {
        form.Recht = quint8(c.recht);
        // The model does not read the form by itself, so each new right is handed to it again,
        // taken from the form that holds the grid.
        grid->gridModel()->SetRecht(vamo::forms::formRecht(grid));
        EXPECT_EQ(bool(grid->model()->flags(cell) & Qt::ItemIsEditable), c.editable) << c.recht;
    }
    form.Recht = 0;
    grid->gridModel()->SetRecht(0);
    // Writing to row 1 moves the data set to record 2, puts it in edit state, and leaves the new
    // KTNR in the field.
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(1, 0), "2001", Qt::EditRole));
    EXPECT_EQ(t->State(), dsEdit);
    EXPECT_EQ(t->RecNo(), 2);
    EXPECT_EQ(t->FieldByName("KTNR").AsString(), "2001");
}

TEST(GridWindow, DoubleEscapeReachesTheForm)
{
    auto t = accounts();
    TDataSource src;
    src.SetDataSet(t.get());
    QWidget form;
    struct Catcher : QObject {
        int escapes = 0;
        // Counts the Escapes that reach the form but returns false, so the event still goes on to
        // the form.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++escapes;
            return false;
        }
    } catcher;
    form.installEventFilter(&catcher);
    auto* grid = new TsGrid(&form);
    grid->SetDataSource(&src);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The first Escape stays in the grid and is only counted there.
    QApplication::sendEvent(grid, &esc);
    QApplication::processEvents();
    EXPECT_EQ(catcher.escapes, 0);
    EXPECT_EQ(grid->escapeCount(), 1);
    // The second Escape in a row is passed on to the form, and the grid's count starts over at 0.
    QApplication::sendEvent(grid, &esc);
    QApplication::processEvents();
    EXPECT_EQ(catcher.escapes, 1);
    EXPECT_EQ(grid->escapeCount(), 0);
}

TEST(GridWindow, TitleMenuItems)
{
    TsGrid grid;
    QStringList names;
    for (QAction* a : grid.titleMenu()->actions())
        names << a->objectName();
    // The title menu holds exactly these actions, in this order.
    EXPECT_EQ(names, QStringList({"PM_LoadDef_1", "PM_LoadDef_2", "PM_LoadDef_4", "PM_LoadDef_0", "PM_LoadDef_6"}));
}

namespace {

void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(GridWindow, F4PressesTheButtonOnlyOfACellThatCanBeEdited)
{
    struct Case {
        const char* what;
        int recht;
        int column;
        bool empty;
        int clicks;
    };
    // Column 1 is read-only. On an empty table, F4 also depends on whether the form's right allows
    // a new record: right 1 does and right 2 does not.
    const Case cases[] = {
        {"editable cell", 0, 0, false, 1},
        {"read-only form", 3, 0, false, 0},
        {"read-only column", 0, 1, false, 0},
        {"empty table, new record allowed", 1, 0, true, 1},
        {"empty table, no new record", 2, 0, true, 0},
        {"empty table, read-only column", 0, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = accounts();
        if (c.empty)
            t->EmptyTable();
        TDataSource src;
        src.SetDataSet(t.get());
        vamo::forms::TsForm form;
        form.Recht = quint8(c.recht);
        auto* grid = new TsGrid(&form);
        std::vector<TColumnEh> cols(2);
        cols[0].FieldName = "KTNR";
        cols[0].ButtonStyle = "cbsEllipsis";
        cols[1].FieldName = "BETRAG";
        cols[1].ButtonStyle = "cbsEllipsis";
        cols[1].ReadOnly = true;
        grid->SetColumns(cols);
        grid->SetDataSource(&src);
        int clicks = 0;
        // The handler counts the presses and checks that the button belongs to the selected
        // column.
        grid->OnEditButtonClick = [&](TsGrid&, const TColumnEh& col) {
            ++clicks;
            EXPECT_EQ(col.FieldName, cols[size_t(c.column)].FieldName);
        };
        form.show();
        // The column is chosen by index, so the empty-table cases work without a current row.
        grid->SetSelectedIndex(c.column);
        pressKey(grid, Qt::Key_F4);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST(GridWindow, KeyPreviewOfTheFormTakesEscape)
{
    // Registers the grid classes so the builder can create the TsGrid named in the stream.
    vamo::grid::ensureGridClasses();
    vamo::forms::TsForm form;
    // The issue handler returns true for every reader issue.
    vamo::forms::ComponentBuilder builder(vamo::forms::componentClasses(), [](const vamo::forms::ReaderIssue&) {
        return true;
    });
    // The form is read from text, with KeyPreview set to True and a grid G as its child.
    builder.build(vamo::forms::readStreamBytes("object F: TsForm\n  KeyPreview = True\n"
                                               "  object G: TsGrid\n  end\nend\n"),
                  &form, *vamo::forms::componentClasses().find("TsForm"));
    auto* grid = form.findChild<TsGrid*>("G");
    ASSERT_NE(grid, nullptr);
    auto t = accounts();
    TDataSource src;
    src.SetDataSet(t.get());
    grid->SetDataSource(&src);
    pressKey(grid, Qt::Key_Escape);
    // With KeyPreview on, the form takes the Escape, so the grid never counts it.
    EXPECT_EQ(grid->escapeCount(), 0);
}

TEST(GridWindow, AColumnsDisplayFormatShapesNumbersAndDates)
{
    TMemTable t;
    t.FieldDefs().Add("BETRAG", ftFloat);
    t.FieldDefs().Add("NR", ftInteger);
    t.FieldDefs().Add("DATUM", ftDate);
    t.FieldDefs().Add("NAME", ftString, 10);
    t.CreateTable();
    t.Open();
    t.AppendRecord({1234567.891, 7, QDate(2024, 3, 5), "abc"});
    // The second record holds only nulls, one in each field.
    t.AppendRecord({QVariant(), QVariant(), QVariant(), QVariant()});
    t.First();
    TDataSource src;
    src.SetDataSet(&t);
    TsGrid grid;
    std::vector<TColumnEh> cols(4);
    // Each format is given to the column at the same index, in field order: BETRAG, NR, DATUM,
    // NAME.
    const char* formats[] = {"#,##0.00", "000", "dd.mm.yyyy", "0.00"};
    for (size_t i = 0; i < cols.size(); ++i) {
        cols[i].FieldName = t.Fields(int(i))->FieldName();
        cols[i].DisplayFormat = formats[i];
    }
    grid.SetColumns(cols);
    grid.SetDataSource(&src);
    const auto text = [&](int row, int col) { return grid.model()->index(row, col).data().toString(); };
    // The number is rounded to two decimals, with "." grouping thousands and "," before the
    // decimals. The integer 7 is padded to "007" by the "000" format.
    EXPECT_EQ(text(0, 0), "1.234.567,89");
    EXPECT_EQ(text(0, 1), "007");
    EXPECT_EQ(text(0, 2), "05.03.2024");
    EXPECT_EQ(text(0, 3), "abc"); // no picture for text
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(text(1, col), "") << col; // null stays blank
    // The editor edits the value, not the picture.
    EXPECT_EQ(grid.model()->index(0, 0).data(Qt::EditRole).toString(), "1234567,891");
}

TEST(GridWindow, TheSelectedColumnOutlivesAnEmptyDataSet)
{
    auto t = accounts();
    TDataSource src;
    src.SetDataSet(t.get());
    TsGrid grid;
    grid.resize(400, 200);
    // Columns 0 and 2 both show KTNR, and only the caption "again" tells them apart.
    std::vector<TColumnEh> cols(3);
    cols[0].FieldName = "KTNR";
    cols[1].FieldName = "BETRAG";
    cols[2].FieldName = "KTNR";
    cols[2].Title.Caption = "again";
    grid.SetColumns(cols);
    grid.SetDataSource(&src);
    grid.show();
    QApplication::processEvents();
    // The cell at row 1, column 1 selects the BETRAG column.
    grid.setCurrentIndex(grid.model()->index(1, 1));
    EXPECT_EQ(grid.SelectedIndex(), 1);
    ASSERT_NE(grid.SelectedField(), nullptr);
    EXPECT_EQ(grid.SelectedField()->FieldName(), "BETRAG");

    // After the table is emptied, the selected column is still column 1, even though no current
    // cell remains.
    t->EmptyTable();
    ASSERT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.SelectedIndex(), 1);
    ASSERT_NE(grid.SelectedColumn(), nullptr);
    EXPECT_EQ(grid.SelectedColumn()->FieldName, "BETRAG");
    // Without records the keys choose the column.
    pressKey(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.SelectedIndex(), 2);
    pressKey(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.SelectedIndex(), 2);
    pressKey(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.SelectedIndex(), 0);
    pressKey(&grid, Qt::Key_End);
    pressKey(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.SelectedIndex(), 1);

    // A new record takes the current cell in that column.
    t->AppendRecord({"3000", 1.0});
    QApplication::processEvents();
    EXPECT_EQ(grid.currentIndex().column(), 1);
    EXPECT_EQ(grid.SelectedIndex(), 1);
    // Selecting column 2 moves the current cell there. The caption shows it is the second KTNR
    // column, not column 0.
    grid.SetSelectedIndex(2);
    EXPECT_EQ(grid.currentIndex().column(), 2);
    EXPECT_EQ(grid.SelectedColumn()->Title.Caption, "again");
}
