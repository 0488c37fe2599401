// Period texts and combos over booked data, and the master lookups by account key.
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/MasterLookups.h"
#include "shell/ktools/PeriodCombos.h"
#include "tests/client/ClientDb.h"

#include <gtest/gtest.h>
#include <vector>

using namespace vamo::ktools;
using vamo::datamodule::TDM_Vamo;
using vamo::test::ClientDb;

namespace {

class BookedPeriods : public ::testing::Test {
protected:
    void SetUp() override
    {
        defs.Database = &client.db();
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values "
                                   "('KO1', '', '', '', '01.04.2024', '31.03.2025')"));
        client.exec(QStringLiteral("insert into K_BASIS (LFDNR, VOREINPER, AKTPER) values (1, '2', 3)"));
    }
    void booked(int monat)
    {
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR) "
                                   "values ('K1', 4000, ?, 'IST', ?, 1)"),
                    {monat, monat});
    }
    ClientDb client;
    TBasisDefs defs;
    TDM_Vamo dm{defs};
};

TEST_F(BookedPeriods, YearRangesStartAtTheFiscalYearOfTheFirstBooking)
{
    EXPECT_TRUE(BookedYearRangesText(dm, {}, 0, 0).startsWith(QStringLiteral("01 (04.2024) - 13 (03.2025)\r\n")));
    for (int m : {202402, 202405})
        booked(m);
    EXPECT_TRUE(BookedYearRangesText(dm, {}, 0, 0)
                    .startsWith(QStringLiteral("01 (04.2023) - 13 (03.2024)\r\n01 (04.2024) - 13 (03.2025)\r\n")));
    EXPECT_EQ(BookedYearRangesText(dm, {}, 202404, 202404), QString());
}

// On a July year the closing key 202413 closes 2023/24 and comes before 202407: when only its rows remain of that
// year, the year ranges still begin with 2023/24.
TEST_F(BookedPeriods, YearRangesBeginWithTheYearOfTheFirstKeyInTimeAClosingKeyIncluded)
{
    client.exec(QStringLiteral("update BRQDEF set W1 = '01.07.2024', W2 = '30.06.2025' where SATZART = 'KO1'"));
    dm.LoadClientSettings();
    for (int m : {202407, 202413, 202506})
        booked(m);
    EXPECT_EQ(BookedYearRangesText(dm, QStringLiteral("K_AUTOBUCH"), 0, 202506),
              QStringLiteral("01 (07.2023) - 13 (06.2024)\r\n01 (07.2024) - 13 (06.2025)\r\n"));
    EXPECT_TRUE(BookedYearRangesText(dm, {}, 0, 0).startsWith(QStringLiteral("01 (07.2023) - 13 (06.2024)\r\n")));
}

TEST_F(BookedPeriods, PeriodComboHoldsBookedYearsAndTheCurrentOnePreselected)
{
    booked(202202);
    TsEdit combo;
    dm.LoadClientSettings();
    FillPeriodCombo(dm, combo, false, QStringLiteral("K_AUTOBUCH"));
    ASSERT_EQ(combo.Items().size(), 13 * 2);
    EXPECT_EQ(combo.Items().first(), QStringLiteral("01 (04.2021)")); // February 2022 lies in 2021/22
    EXPECT_EQ(combo.Items().at(13), QStringLiteral("01 (04.2024)"));
    EXPECT_EQ(PeriodComboMonat(combo), 202513); // VOREINPER 2: the to-combo preselects period 13
    // The text lists what the combo lists: the booked year and the current one.
    EXPECT_EQ(BookedPeriodsText(dm, QStringLiteral("K_AUTOBUCH"), QStringLiteral(";")).split(u';'), combo.Items());
    EXPECT_THROW(BookedPeriodsText(dm, QStringLiteral("K_AUTOBUCH x"), QStringLiteral(";")), EVamo);
    EXPECT_EQ(DefaultPeriodLabel(dm, true), QStringLiteral("01 (04.2024)"));
}

// The lists hold the fiscal years that hold rows, a closing key in the year it closes: on a year not starting in
// January the first rows of a fiscal year may lie in the next calendar year, the last ones in the calendar year
// after its start.
TEST_F(BookedPeriods, PeriodListsHoldTheFiscalYearsThatHoldRows)
{
    const struct {
        const char* start;
        const char* end;
        std::vector<int> keys;
        const char* first;
        const char* last;
        int years;
    } cases[] = {
        // July, current 2027/28: 2025/26 holds March 2026 and its closing key, 2027/28 May 2028.
        {"01.07.2027", "30.06.2028", {202603, 202613, 202805}, "01 (07.2025)", "13 (06.2028)", 3},
        // July, only the closing key of 2025/26 left of that year.
        {"01.07.2027", "30.06.2028", {202613, 202712}, "01 (07.2025)", "13 (06.2028)", 3},
        // October, current 2025/26: September 2025 and 202513 lie in 2024/25, September 2026 in 2025/26.
        {"01.10.2025", "30.09.2026", {202509, 202513, 202609}, "01 (10.2024)", "13 (09.2026)", 2},
        // July after the year-end, current 2029/30 with no rows yet: the lists end with the current year.
        {"01.07.2029", "30.06.2030", {202603, 202905}, "01 (07.2025)", "13 (06.2030)", 5},
        // January: calendar and fiscal years agree.
        {"01.01.2026", "31.12.2026", {202501, 202613}, "01 (01.2025)", "13 (12.2026)", 2},
    };
    for (const auto& c : cases) {
        client.exec(QStringLiteral("delete from K_AUTOBUCH"));
        client.exec(QStringLiteral("update BRQDEF set W1 = ?, W2 = ? where SATZART = 'KO1'"),
                    {QString::fromUtf8(c.start), QString::fromUtf8(c.end)});
        dm.LoadClientSettings();
        for (int m : c.keys)
            booked(m);
        TsEdit combo;
        FillPeriodCombo(dm, combo, true, QStringLiteral("K_AUTOBUCH"));
        ASSERT_EQ(combo.Items().size(), 13 * c.years) << c.start << " " << c.keys.front();
        EXPECT_EQ(combo.Items().first(), QString::fromUtf8(c.first)) << c.start;
        EXPECT_EQ(combo.Items().last(), QString::fromUtf8(c.last)) << c.start;
        const QStringList text = BookedPeriodsText(dm, QStringLiteral("K_AUTOBUCH"), QStringLiteral(";")).split(u';');
        EXPECT_EQ(text, combo.Items()) << c.start;
        EXPECT_EQ(BookedPeriodsText(dm, {}, QStringLiteral(";")).split(u';'), combo.Items()) << c.start;
    }
}

TEST_F(BookedPeriods, LookupsByAccountKey)
{
    client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (4711, 'Werk')"));
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1) values (4000.5, 'Material')"));
    client.exec(QStringLiteral("insert into KTR (KTRNR, BEZEICH1) values ('A-1', 'Auftrag')"));
    client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH) values (3, 'Stunden')"));
    TsDatabase& db = client.db();
    const QString b = QStringLiteral("BEZEICH1");
    EXPECT_EQ(LookupKtnrColumn(db, QStringLiteral("K4711"), b), QStringLiteral("Werk"));
    EXPECT_EQ(LookupKtnrColumn(db, QStringLiteral("K04711"), b), QString());
    EXPECT_EQ(LookupKtnrColumn(db, QStringLiteral("A4000.5"), b), QStringLiteral("Material"));
    EXPECT_EQ(LookupKtnrColumn(db, QStringLiteral("TA-1"), b), QStringLiteral("Auftrag"));
    EXPECT_EQ(LookupKtnrColumn(db, QStringLiteral("L3"), QStringLiteral("BEZEICH")), QStringLiteral("Stunden"));
    EXPECT_EQ(LookupKtnrColumn(db, QStringLiteral("k4711"), b), QString());
    EXPECT_EQ(LookupKtnrColumn(db, QStringLiteral("K4711"), QStringLiteral("BEZEICH1 from KST; --")), QString());
    EXPECT_EQ(LookupBezeich1(db, QStringLiteral("A"), QStringLiteral("4000,5")), QStringLiteral("Material"));
    EXPECT_EQ(LookupBezeich1(db, QStringLiteral("L"), QStringLiteral("3")), QStringLiteral("Stunden"));
    EXPECT_EQ(LookupBezeich1(db, QStringLiteral("X"), QStringLiteral("3")), QString());

    TMemTable row;
    row.FieldDefs().Add(QStringLiteral("KTNR"), ftString, 13);
    row.FieldDefs().Add(QStringLiteral("koartnr"), ftFloat);
    row.Open();
    row.AppendRecord({QStringLiteral("K4711"), 4000.5});
    EXPECT_EQ(LookupKeyColumn(db, row, QStringLiteral("KTNR"), b), QStringLiteral("Werk"));
    EXPECT_EQ(LookupKeyColumn(db, row, QStringLiteral("koartnr"), b), QStringLiteral("Material"));
}

} // namespace
