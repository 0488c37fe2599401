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

} // namespace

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
    EXPECT_EQ(combo.Items().first(), QStringLiteral("01 (04.2022)"));
    EXPECT_EQ(combo.Items().at(13), QStringLiteral("01 (04.2024)"));
    EXPECT_EQ(PeriodComboMonat(combo), 202513); // VOREINPER 2: the to-combo preselects period 13
    EXPECT_EQ(BookedPeriodsText(dm, QStringLiteral("K_AUTOBUCH"), QStringLiteral(";")).count(u';'), 12);
    EXPECT_THROW(BookedPeriodsText(dm, QStringLiteral("K_AUTOBUCH x"), QStringLiteral(";")), EVamo);
    EXPECT_EQ(DefaultPeriodLabel(dm, true), QStringLiteral("01 (04.2024)"));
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
