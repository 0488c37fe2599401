// The personnel addresses on the group client: the grid's columns and layout, the filter over number and
// postcode, the sort by a title click, the numbered insert, the status text and the keys of grid and filter.
#include "../pattern/TitleClick.h"
#include "../gruppen/GroupClient.h"

#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/pattern/TGridListForm.h"
#include "masterdata/personal/TKAdressentabelle.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;

// Both cases pin the select text. An empty condition leaves out the where clause entirely. A
// non-empty one goes in verbatim between "where" and "order by", placeholders such as :W1
// included.
TEST(PersonnelSelect, TheListSelectTakesTheConditionAndTheOrder)
{
    EXPECT_EQ(gridListSelect(QStringLiteral("personal"), QString(), QStringLiteral("personalnr")),
              QStringLiteral("select * from personal order by personalnr"));
    EXPECT_EQ(gridListSelect(QStringLiteral("personal"), QStringLiteral("(uppercase(PLZ) like :W1)"), QStringLiteral("name1")),
              QStringLiteral("select * from personal where (uppercase(PLZ) like :W1) order by name1"));
}

namespace {

// Each test opens its own form through open(). The helpers rely on show, settle and column from
// GroupClient.
class Personnel : public test::GroupClient {
protected:
    TKAdressentabelle& open()
    {
        // The table must already be active when show returns. Activating the window and settling
        // makes focus and key handling behave as for a window the user brought to the front.
        TKAdressentabelle& f = show<TKAdressentabelle>(QStringLiteral("TKAdressentabelle"));
        EXPECT_TRUE(f.TA_PERSONAL->Active());
        f.activateWindow();
        settle();
        return f;
    }
    void filter(TKAdressentabelle& f, const QString& words)
    {
        // The line is focused and emptied before typing, so each call replaces the previous words
        // instead of appending to them. Focus then moves to the grid before the rows are read, so
        // the assertions see the rows after the line is left.
        f.ED_Filter->setFocus();
        settle();
        f.ED_Filter->SetText(QString());
        QTest::keyClicks(f.ED_Filter, words);
        f.GR_Personal->setFocus();
        settle();
    }
    // Returns PERSONALNR of every row in table order, as text, so the assertions also check the
    // order.
    QStringList numbers(TKAdressentabelle& f) { return column(*f.TA_PERSONAL, QStringLiteral("PERSONALNR")); }
};

TEST_F(Personnel, TheGridShowsThePersonsWithTheirColumnsAndLayout)
{
    TKAdressentabelle& f = open();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Personal"));
    EXPECT_EQ(f.GR_Personal->LoadDefs, QStringLiteral("VA_Personal_Tabelle"));
    QStringList titles;
    for (const auto& c : f.GR_Personal->Columns())
        titles << c.FieldName + QLatin1Char('=') + c.Title.Caption;
    EXPECT_EQ(titles, (QStringList{"personalnr=Nummer", "name1=Name1", "name2=Name2", "name3=Name3", "strasse=Strasse",
                                   "plz=PLZ", "ort=Ort", "telefon=Telefon", "email=Email", "handy=Handy"}));
    // The three persons of the client's data come out in number order: 1, 2, then 12.
    EXPECT_EQ(numbers(f), (QStringList{"1", "2", "12"}));
    EXPECT_EQ(f.GR_Personal->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(f.GR_Personal->actions().size(), 5);
    EXPECT_FALSE(f.TA_PERSONAL->Locking);
    EXPECT_EQ(f.TA_PERSONAL->Bufferchunks(), 70);
    // Button gives null for a name the navigation bar has no button for, so the list has no print
    // button.
    EXPECT_EQ(f.pNavBar1->Button(QStringLiteral("PRINTER")), nullptr);
    // Right after opening, the status shows its label with nothing on either side of the slash.
    EXPECT_EQ(f.StatusText(), QStringLiteral("Geändert: /"));
}

// Traced cases: "12" finds 12 by number and also row 1, through its postcode. "+12" keeps both,
// but "+123" keeps only row 1, so "+" anchors the word at the start. "+12 Albers" leaves only 12,
// so every word must match. "12a" matches nothing, and an empty line shows all three again.
TEST_F(Personnel, ADigitWordMatchesTheNumberAndThePostcode)
{
    TKAdressentabelle& f = open();
    struct Case {
        const char* words;
        QStringList rows;
    } cases[] = {{"12", {"1", "12"}},      {"+12", {"1", "12"}}, {"+123", {"1"}},        {"99999", {"2", "12"}},
                 {"meier", {"1"}},         {"+12 Albers", {"12"}}, {"12a", {}},         {"", {"1", "2", "12"}}};
    for (const Case& c : cases) {
        filter(f, QString::fromLatin1(c.words));
        // Streaming the words names the failing case in the report.
        EXPECT_EQ(numbers(f), c.rows) << c.words;
    }
}

TEST_F(Personnel, ATitleClickSortsByItsColumn)
{
    TKAdressentabelle& f = open();
    // Gives the view index of the clicked column, or -1 when no title reads "Name1"; the assert
    // stops the test there.
    const int name1 = vamo::masterdata::test::clickTitle(*f.GR_Personal, QStringLiteral("Name1"));
    ASSERT_GE(name1, 0);
    settle();
    QHeaderView* header = f.GR_Personal->horizontalHeader();
    EXPECT_EQ(f.OrderField(), QStringLiteral("name1"));
    EXPECT_EQ(column(*f.TA_PERSONAL, QStringLiteral("NAME1")), (QStringList{"Albers", "Meier", "Schulz"}));
    // The title shows the ascending arrow the rows follow.
    EXPECT_EQ(f.GR_Personal->Columns()[1].Title.SortMarker, QStringLiteral("smUpEh"));
    // The number column, which held the order before the click, loses its marker.
    EXPECT_EQ(f.GR_Personal->Columns()[0].Title.SortMarker, QStringLiteral("smNoneEh"));
    // Qt's own header indicator mirrors the grid's marker: the same section, ascending.
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), name1);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The filter keeps the order.
    filter(f, QStringLiteral("99999"));
    // The filter keeps rows 2 and 12, as in the filter test, but in name order: Albers (12) comes
    // before Schulz (2).
    EXPECT_EQ(column(*f.TA_PERSONAL, QStringLiteral("NAME1")), (QStringList{"Albers", "Schulz"}));
}

TEST_F(Personnel, InsertTakesTheNextNumberOfTheRange)
{
    TKAdressentabelle& f = open();
    // The insert asks a question; the fixture answers it with yes.
    answer = mrYes;
    QTest::mouseClick(qobject_cast<QToolButton*>(f.pNavBar1->Button(QStringLiteral("INSERT"))), Qt::LeftButton);
    settle();
    // With 1, 2 and 12 present, the new row gets 13. It is already in the database, not only in
    // the table's buffer.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from PERSONAL where PERSONALNR = 13")).toInt(), 1);
    EXPECT_EQ(f.TA_PERSONAL->FieldByName(QStringLiteral("PERSONALNR")).AsInteger(), 13);
}

// Each step refocuses the grid first. Escape goes to the filter, Tab leaves for another widget of
// the form, Shift+Tab returns to the filter, and Escape in the filter closes the form.
TEST_F(Personnel, EscapeLeadsToTheFilterTabLeavesTheGridAndEscapeInTheFilterCloses)
{
    TKAdressentabelle& f = open();
    QWidget* grid = f.GR_Personal;
    grid->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Escape);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), f.ED_Filter);

    grid->setFocus();
    settle();
    QTest::keyClick(grid, Qt::Key_Tab);
    settle();
    EXPECT_NE(QApplication::focusWidget(), grid);
    EXPECT_TRUE(f.isAncestorOf(QApplication::focusWidget()));

    grid->setFocus();
    settle();
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), f.ED_Filter);

    QTest::keyClick(f.ED_Filter, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(f.isVisible());
}

TEST_F(Personnel, ClosingAsksAboutAChangedRowAndYesSavesIt)
{
    TKAdressentabelle& f = open();
    ASSERT_TRUE(f.TA_PERSONAL->Locate(QStringLiteral("PERSONALNR"), 2));
    // The change is left unposted, so closing the form has a pending row to ask about.
    f.TA_PERSONAL->Edit();
    f.TA_PERSONAL->FieldByName(QStringLiteral("TELEFON")).SetAsString(QStringLiteral("0123 4567"));
    answer = mrYes;
    messages.clear();
    f.close();
    settle();
    ASSERT_FALSE(messages.empty());
    // The last message is the question asked on close; answering yes posts the row, as the stored
    // telephone shows.
    EXPECT_EQ(messages.back().key, QStringLiteral("STABLE_2356"));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(client.value(QStringLiteral("select TELEFON from PERSONAL where PERSONALNR = 2")).toString(),
              QStringLiteral("0123 4567"));
}

// Rows are split on CR LF and cells on tabs. Exactly three lines for three rows means no CR LF
// follows the last row, since that would yield a fourth, empty line.
TEST_F(Personnel, SelectAllAndCopyPutTheRowsOnTheClipboard)
{
    TKAdressentabelle& f = open();
    QWidget* grid = f.GR_Personal;
    grid->setFocus();
    settle();
    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    settle();
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << QApplication::clipboard()->text().toStdString();
    // Only the leading cells are pinned. Row 1 (Meier) is first and row 12 (Albers) is last, in
    // number order.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("1\tMeier\tHans"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("12\tAlbers\tJan"))) << lines[2].toStdString();
}

TEST_F(Personnel, APersonThatManagesACostCentreCanBeDeleted)
{
    // The cost centre is inserted before opening, so person 12 is already referenced when the form
    // loads.
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, PERSONALNR) values (4000, 'Lager', 12)"));
    TKAdressentabelle& f = open();
    ASSERT_TRUE(f.TA_PERSONAL->Locate(QStringLiteral("PERSONALNR"), 12));
    answer = mrYes;
    QTest::mouseClick(qobject_cast<QToolButton*>(f.pNavBar1->Button(QStringLiteral("DELETE"))), Qt::LeftButton);
    settle();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from PERSONAL where PERSONALNR = 12")).toInt(), 0);
    // The grid drops row 12 as well, not only the database.
    EXPECT_EQ(numbers(f), (QStringList{"1", "2"}));
}

} // namespace
