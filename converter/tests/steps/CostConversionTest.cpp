// Cost values, plan presets and activity quantities of the old client on a small fixture.
#include "converter/data/TDataModule1.h"
#include "converter/steps/CostConversion.h"
#include "converter/tests/steps/OldValueRecords.h"
#include "converter/tests/steps/StepTestSupport.h"
#include "framework/data/Field.h"

#include <gtest/gtest.h>

using namespace vamo::converter;
using vamo::test::OldRecord;

namespace {

// First argument of set and number on the cost records below: the fields PVONPER to AFIX, VARIATOR
// and ASAISON are written under this name.
const QString K = QStringLiteral("ALT_KOST");
// The same for the quantity records, whose fields PLANVORG, ISTVORG, VONMON, BISMON and VERTART
// are written under this name.
const QString M = QStringLiteral("ALT_MENGEN");

using namespace test;

} // namespace

// Runs the same old cost file twice: once for a client whose year before is not checked, and once
// after checkPreviousYear. Only the unchecked pass takes the year before's IST and STAT values
// from the old file. Its PLANZ value and all plan rows of the current year come through in both
// passes.
TEST(stepsCosts, PlanActualAndPresets)
{
    // Rows: expected actual values of the year before with and without its postings converted.
    for (const bool previousChecked : {false, true}) {
        // A new client in each pass, so rows of the first pass cannot reach the second.
        test::StepClient t;
        if (previousChecked)
            t.checkPreviousYear();
        // The first argument picks the year, 0 the current one and 1 the one before, as the
        // expected months show. The second is the origin. The first two arguments of periods place
        // the block that the trailing comments name.
        OldRecord current = cost(0, "F", "K1000", 4000);
        // Periods map to months of a year starting in July 2004. PLANFIX period 1 becomes 200407,
        // period 7 becomes 200501, and APLANFIX period 13 becomes 200513. The ISTFIX 999 of period
        // 1 appears in no expected row.
        current.periods(218, 15, periods({{1, 100}, {7, 50}})) // PLANFIX
            .periods(646, 15, periods({{1, 10}}))               // PLANVAR
            .periods(1031, 10, periods({{13, 5}}))              // APLANFIX
            .periods(23, 15, periods({{1, 999}}))               // ISTFIX of the current year: from the postings
            .set(K, "PVONPER", "1", OldRecord::Align::Right)
            .set(K, "PBISPER", "12", OldRecord::Align::Right)
            .set(K, "PERFASSART", "V")
            .number(K, "PFIX", 1200)
            .number(K, "PVAR", 120)
            .number(K, "VARIATOR", 50, 0)
            .set(K, "PKZMONJHR", "J")
            .set(K, "PSAISON", "2", OldRecord::Align::Right)
            .number(K, "AFIX", 60);
        // The year before, origin F: actual 30 in period 2 and 3 in the block at 451. They turn up
        // as the fixed and variable parts of the IST row of 200308.
        OldRecord previous = cost(1, "F", "K1000", 4000);
        previous.periods(23, 15, periods({{2, 30}})).periods(451, 15, periods({{2, 3}}));
        OldRecord manual = cost(1, "M", "K1000", 4000); // meets the first on IST of period 2
        // These 70 are added to the 30 above, giving the fixed 100 of the expected IST row.
        manual.periods(23, 15, periods({{2, 70}}));
        // Origin T yields the STAT row 200309 with the 5 of its actual block. Its plan value 8 in
        // the same period shows up in no row.
        OldRecord statistical = cost(1, "T", "K1000", 4000);
        statistical.periods(23, 15, periods({{3, 5}})).periods(218, 15, periods({{3, 8}}));
        // Origin P yields the PLANZ row 200310 with 9, in both passes.
        OldRecord apportioned = cost(1, "P", "K1000", 4000);
        apportioned.periods(218, 15, periods({{4, 9}}));
        // Origin S writes nothing: its plan value 1 for period 5 appears in no expected row.
        OldRecord skipped = cost(1, "S", "K1000", 4000);
        skipped.periods(218, 15, periods({{5, 1}}));
        OldRecord currentManual = cost(0, "M", "K1000", 4000); // only origin F counts in the current year
        currentManual.periods(218, 15, periods({{5, 1}}));
        // All eight records go into one old cost file of 1300-byte records. The last one has an
        // empty third key and no period values.
        t.write("KKOST020.DAT", 1300,
                {current, previous, manual, statistical, apportioned, skipped, currentManual, cost(1, "F", "", 4000)});
        // A failed step ends the test here, before the reads below compare against empty tables.
        ASSERT_TRUE(t.step(ImportCosts));

        // Each row becomes a tuple of trimmed KOSTENDEF, month and both amounts, so the whole
        // result compares in one EXPECT_EQ.
        const auto rows = t.rows("select KOSTENDEF, MONAT, FIXKOST, VARKOST from K_AUTOBUCH order by KOSTENDEF, MONAT");
        std::vector<std::tuple<QString, int, double, double>> got;
        for (const auto& r : rows)
            got.emplace_back(r[0].toString().trimmed(), r[1].toInt(), r[2].toDouble(), r[3].toDouble());
        // The rows both passes share, already in the query's KOSTENDEF, MONAT order.
        std::vector<std::tuple<QString, int, double, double>> want = {{"APLAN", 200513, 5, 0},
                                                                      {"PLAN", 200407, 100, 10},
                                                                      {"PLAN", 200501, 50, 0}};
        // The inserts keep that order. IST sorts between APLAN and PLAN, so it goes to position 1,
        // while PLANZ and STAT sort after PLAN and are appended.
        if (!previousChecked) {
            want.insert(want.begin() + 1, {"IST", 200308, 100, 3}); // F and M summed
            want.push_back({"PLANZ", 200310, 9, 0});
            want.push_back({"STAT", 200309, 5, 0});
        } else {
            want.push_back({"PLANZ", 200310, 9, 0});
        }
        // Streaming the flag names the failing pass.
        EXPECT_EQ(got, want) << previousChecked;

        // The cost record yields one preset row per definition: APLAN from AFIX, and PLAN from the
        // P fields and VARIATOR.
        const auto presets = t.rows("select KOSTENDEF, VONPERIOD, BISPERIOD, ERFASART, PLANFIX, PLANVAR, VARIATOR, "
                                    "KZMONAT, SAISONNR from K_PLANVOR order by KOSTENDEF");
        ASSERT_EQ(presets.size(), 2u);
        EXPECT_EQ(presets[0][0].toString().trimmed(), "APLAN");
        // PLANFIX of APLAN is the AFIX 60.
        EXPECT_DOUBLE_EQ(presets[0][4].toDouble(), 60);
        EXPECT_EQ(presets[1][0].toString().trimmed(), "PLAN");
        EXPECT_EQ(presets[1][1].toInt(), 1);
        EXPECT_EQ(presets[1][2].toInt(), 12);
        EXPECT_EQ(presets[1][3].toString().trimmed(), "V");
        // 1200 comes from PFIX and 120 from PVAR. VARIATOR was written with no decimals: the last
        // argument of number, like the 3 given for PLANVORG.
        EXPECT_DOUBLE_EQ(presets[1][4].toDouble(), 1200);
        EXPECT_DOUBLE_EQ(presets[1][5].toDouble(), 120);
        EXPECT_DOUBLE_EQ(presets[1][6].toDouble(), 50);
        EXPECT_EQ(presets[1][7].toString().trimmed(), "J");
        // SAISONNR 2 comes from the right-aligned PSAISON.
        EXPECT_EQ(presets[1][8].toInt(), 2);
    }
}

// Converting the same file twice leaves the result of one run: two K_AUTOBUCH rows summing to 100
// + 200 = 300, not four summing to 600.
TEST(stepsCosts, ASecondRunWritesTheSameRows)
{
    test::StepClient t;
    OldRecord current = cost(0, "F", "K1000", 4000);
    current.periods(218, 15, periods({{1, 100}, {2, 200}}));
    t.write("KKOST020.DAT", 1300, {current});
    ASSERT_TRUE(t.step(ImportCosts));
    ASSERT_TRUE(t.step(ImportCosts));
    EXPECT_EQ(t.value("select count(*) from K_AUTOBUCH").toInt(), 2);
    EXPECT_DOUBLE_EQ(t.value("select sum(FIXKOST) from K_AUTOBUCH").toDouble(), 300);
    // This record sets no preset field yet still yields the PLAN and APLAN preset rows, and the
    // second run does not double them.
    EXPECT_EQ(t.value("select count(*) from K_PLANVOR").toInt(), 2);
}

// Old activity types 1 and 2 land on number 1 and are summed. The kind B type 3 of the year before
// comes from its record. An ident record and a record without a receiver add nothing.
TEST(stepsQuantities, QuantitiesAndPresets)
{
    test::StepClient t;
    // NKOMMAMENGEN 2 is the client's count of quantity decimals, which rounds the plan preset
    // below.
    t.db.client.exec("insert into K_BASIS (LFDNR, NKOMMAMENGEN) values (1, '2')");
    test::insertedActivity(t.db.dm, 1, "M");
    test::insertedActivity(t.db.dm, 3, "B");
    test::reassignActivity(t.db.dm, 2, 1, 1000); // two old activity types on one new number

    // Block 41 carries the actual quantity and block 236 the plan, as the expected rows show:
    // actual 4 and plan 10 in period 1, plan 2 in period 13.
    OldRecord first = quantity(0, "L", "K1000", 1, "K2000");
    first.periods(41, 15, periods({{1, 4}})).periods(236, 15, periods({{1, 10}, {13, 2}}))
        .number(M, "PLANVORG", 12.345, 3).number(M, "ISTVORG", 6, 0);
    // Type 2 maps onto 1, so its actual 1 is added to the 4 above. Its VONMON, BISMON and VERTART
    // are the settings the single preset row keeps.
    OldRecord second = quantity(0, "L", "K1000", 2, "K2000");
    second.periods(41, 15, periods({{1, 1}}));
    second.set(M, "VONMON", "3", OldRecord::Align::Right).set(M, "BISMON", "5", OldRecord::Align::Right).set(M, "VERTART", "G");
    OldRecord operational = quantity(1, "L", "K1000", 3, "K2000"); // kind B of the year before
    operational.periods(41, 15, periods({{2, 7}}));
    OldRecord ident = quantity(0, "I", "K1000", 1, "K2000");
    ident.periods(41, 15, periods({{1, 100}}));
    // An empty receiver: its 100 is likewise left out of the 5.
    OldRecord noReceiver = quantity(0, "L", "K1000", 1, "");
    noReceiver.periods(41, 15, periods({{1, 100}}));
    t.write("KLART020.DAT", 512, {first, second, operational, ident, noReceiver});
    ASSERT_TRUE(t.step(ImportQuantities));

    const auto rows = t.rows("select LEISTNR, MONAT, ISTMENGE, PLANMENGE from K_MENGEN order by LEISTNR, MONAT");
    // Three rows: type 1 in 200407 and 200513, and type 3 in 200308 of the year before.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].toInt(), 1);
    EXPECT_EQ(rows[0][1].toInt(), 200407);
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 5); // 4 + 1 on the mapped number
    EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), 10);
    // Only the plan value 2 of period 13 makes this second row of type 1.
    EXPECT_EQ(rows[1][1].toInt(), 200513);
    EXPECT_EQ(rows[2][0].toInt(), 3);
    EXPECT_EQ(rows[2][1].toInt(), 200308);
    EXPECT_DOUBLE_EQ(rows[2][2].toDouble(), 7); // the year before's ident postings are not converted

    // Both records of type 1, the second mapped onto it, make one preset row.
    const auto presets = t.rows("select LEISTNR, VONPERIODE, BISPERIODE, EINSTELL, PLANMENGE, ISTMENGE from K_LEISTVOR");
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0][0].toInt(), 1);
    EXPECT_EQ(presets[0][1].toInt(), 3); // the last record's setting
    EXPECT_EQ(presets[0][3].toString().trimmed(), "G");
    EXPECT_DOUBLE_EQ(presets[0][4].toDouble(), 12.35); // rounded to the client's two quantity decimals
    EXPECT_DOUBLE_EQ(presets[0][5].toDouble(), 6);
    // The count line counts the three K_MENGEN rows.
    EXPECT_TRUE(t.logged("3 importiert"));
}

// Once the year before is checked, the actual quantity of a kind B type is no longer read from its
// old record. The test name gives ident postings as its source; with none here it reads 0, while
// the plan 9 still comes from the record.
TEST(stepsQuantities, OperationalQuantitiesOfAConvertedYearComeFromItsIdentPostings)
{
    test::StepClient t;
    t.checkPreviousYear();
    test::insertedActivity(t.db.dm, 3, "B");
    OldRecord operational = quantity(1, "L", "K1000", 3, "K2000");
    operational.periods(41, 15, periods({{2, 7}})).periods(236, 15, periods({{2, 9}}));
    t.write("KLART020.DAT", 512, {operational});
    ASSERT_TRUE(t.step(ImportQuantities));
    const auto rows = t.rows("select ISTMENGE, PLANMENGE from K_MENGEN");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0][0].toDouble(), 0);
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 9);
}

// Season numbers of the plan presets go into a 16-bit column: one beyond 16 bits is not taken over (0 and its
// protocol line, as the channel does it) and the step goes on.
TEST(stepsCosts, ASeasonNumberBeyondSixteenBitsIsLoggedAndLeftOut)
{
    test::StepClient t;
    OldRecord preset = cost(0, "F", "K1000", 4000);
    // ASARSON aside, ASAISON carries its own leading spaces instead of Align::Right, and its 7
    // reaches the APLAN row unchanged.
    preset.set(K, "PSAISON", "70000", OldRecord::Align::Right).set(K, "ASAISON", "    7");
    t.write("KKOST020.DAT", 1300, {preset});
    ASSERT_TRUE(t.step(ImportCosts));
    // The protocol line names the field and the rejected text.
    EXPECT_TRUE(t.logged(" => Fehlerhafte Zahl nicht übernommen PSAISON = 70000"));
    // trim in the select and order by 1 make the rows directly comparable: APLAN keeps 7, while
    // PLAN gets 0.
    EXPECT_EQ(t.rows("select trim(KOSTENDEF), SAISONNR from K_PLANVOR order by 1"),
              (std::vector<QVariantList>{{"APLAN", 7}, {"PLAN", 0}}));
}
