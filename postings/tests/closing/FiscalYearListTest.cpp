// The year list of "Jahreswechsel" on the closing client (07.2024 - 06.2025) after a change into an earlier year:
// every year of the year table, every year with postings and the current year stay in the list, so the operator
// can switch back to the year just left although it has no postings.
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "postings/closing/TKGeschaeftsjahreswechsel.h"
#include "ClosingFormFixture.h"

#include <QPushButton>
#include <algorithm>

using namespace vamo::postings::closing;

namespace {

class FiscalYearList : public vamo::test::ClosingFormFixture {
protected:
    void SetUp() override
    {
        ClosingFormFixture::SetUp();
        // The current fiscal year is 2025/26, which has no postings; the year table holds only the year after it.
        client.exec(QStringLiteral("update BRQDEF set W1 = '01.07.2025', W2 = '30.06.2026' where SATZART = 'KO1'"));
        client.exec(QStringLiteral("insert into K_JAHRE (JAHR, VMON, BMON, ZEITRAUM, VGJHR, BGJHR) values (2026, 7, 6, "
                                   "'01.07.2026 - 30.06.2027', ?, ?)"),
                    {QDateTime(QDate(2026, 7, 1), QTime(0, 0)), QDateTime(QDate(2027, 6, 30), QTime(0, 0))});
        BasisDefs().SetDate(QStringLiteral("VonGJahr"), QDate(2025, 7, 1));
        BasisDefs().SetDate(QStringLiteral("BisGJahr"), QDate(2026, 6, 30));
        dm.LoadClientSettings();
    }

    static QList<int> years(TKGeschaeftsjahreswechsel& f)
    {
        QList<int> out;
        TMemTable& t = *f.TA_Jahre;
        const int current = t.RecNo();
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(QStringLiteral("jahr")).AsInteger();
        t.SetRecNo(current);
        return out;
    }

    // Opens the form from the menu, clicks the row of `year` and "&OK"; returns the years the list showed.
    QList<int> changeInto(int year)
    {
        QList<int> shown;
        const bool chosen =
            menu->choose(QStringLiteral("Jahreswechsel"), QStringLiteral("TKGeschaeftsjahreswechsel"),
                         [&](vamo::forms::TsForm& form) {
                             auto& f = static_cast<TKGeschaeftsjahreswechsel&>(form);
                             shown = years(f);
                             const int row = int(shown.indexOf(year));
                             ASSERT_GE(row, 0) << "no row of " << year;
                             const QRect rect = f.GR_Jahr->visualRect(f.GR_Jahr->model()->index(row, 1));
                             QTest::mouseClick(f.GR_Jahr->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                             ASSERT_EQ(f.TA_Jahre->FieldByName(QStringLiteral("jahr")).AsInteger(), year);
                             click(f.BT_OK);
                         });
        EXPECT_TRUE(chosen);
        return shown;
    }
};

TEST_F(FiscalYearList, TheYearLeftStaysInTheListAndCanBeChosenAgain)
{
    // Postings of 2024/25 and the closing period 202413 of 2023/24, the current year 2025 and the table's 2026.
    EXPECT_EQ(changeInto(2024), (QList<int>{2023, 2024, 2025, 2026}));
    EXPECT_EQ(dm.FiscalYearStartMonat(), 202407);
    // 2025 has no postings and no row in the year table: it is listed all the same, and the change back works.
    EXPECT_EQ(changeInto(2025), (QList<int>{2023, 2024, 2025, 2026}));
    EXPECT_EQ(text("select W1 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("01.07.2025"));
    EXPECT_EQ(text("select W2 from BRQDEF where SATZART = 'KO1'"), QStringLiteral("30.06.2026"));
    EXPECT_EQ(dm.FiscalYearStartMonat(), 202507);
}

// Postings in October 2027 and in the closing period 202713: the last key (202713) closes 2026/27, the October lies in
// 2027/28, which is listed and can be chosen.
TEST_F(FiscalYearList, TheYearOfAMonthBeforeTheLastClosingKeyIsListed)
{
    for (const int monat : {202710, 202713})
        client.exec(QStringLiteral("insert into K_BUCH (JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, GKTNR, "
                                   "BETRAG, KZSH, BTRFIXVAR, BUTEXT) values (?, 'M', ?, ?, 'K100', 4711, 'K200', 1, 'S', "
                                   "'F', 'Test')"),
                    {monat, QDateTime(QDate(2027, monat == 202710 ? 10 : 6, 10), QTime(0, 0)), monat});
    QList<int> shown = changeInto(2027);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (QList<int>{2023, 2024, 2025, 2026, 2027}));
    EXPECT_EQ(dm.FiscalYearStartMonat(), 202707);
}

} // namespace
