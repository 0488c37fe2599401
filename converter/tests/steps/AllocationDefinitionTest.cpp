// The allocation definitions of the old client: keys, accruals, surcharges, charging, distributions and
// apportionments with their numbering across the steps, position chains and filters.
#include "converter/data/TDataModule1.h"
#include "converter/steps/AllocationDefinitionConversion.h"
#include "converter/tests/steps/OldValueRecords.h"
#include "converter/tests/steps/StepTestSupport.h"
#include "framework/data/Field.h"

#include <gtest/gtest.h>

using namespace vamo::converter;
using vamo::test::OldRecord;

namespace {

using namespace test;
using Rows = std::vector<QVariantList>;

} // namespace

// Keys take their old number as VERRECHNR, and they get VERTEILNR in ascending order of that
// number: 2→1, 5→2, 9→3. The one accrual is then numbered one above the highest key, VERRECHNR 10,
// and takes the next VERTEILNR, 4.
TEST(stepsDefinitions, KeysThenAccrualsNumberAboveTheKeys)
{
    test::StepClient t;
    // Keys 5, 9 and 2; key 9 has two positions (records 2 and 3), key 2 one (record 4).
    t.write("KTABL020.DAT", 256, {key(5, "Fünf", 0), key(9, "Neun", 2), key(2, "Zwei", 4)});
    t.write("KPOSI020.DAT", 128, {position("K2000", 60, 0, 3), position("K3000", 40, 0), position("TAUFTRAG1", 100, 0)});
    // A cost type 4500 and an automatic posting on K1000 with it. From these the accrual step
    // builds its 'A' row, named after the cost type and carried into K_VERRTAB with KTNR K1000.
    t.db.client.exec("insert into KOART (KOARTNR, BEZEICH1, KONTENART) values (4500, 'Abgrenzung', '3')");
    t.db.client.exec("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST) "
                     "values ('K1000', 4500, 200407, 'PLAN', 0, 0, 10)");
    // This becomes BEZEICH of the calculation scheme's row, the one with KZVERRECH '0'.
    t.c.calculationName = "Kostenkalkulation 2005";
    // The keys step has to run first, because the accruals are numbered above it.
    ASSERT_TRUE(t.step(ImportAccountAssignmentKeys));
    ASSERT_TRUE(t.step(ImportAccruals));

    EXPECT_EQ(t.rows("select VERRECHNR, VERTEILNR, KZVERTEIL, BEZEICH from K_VERRECH where KZVERRECH = 'V' order by VERRECHNR"),
              (Rows{{2, 1, "P", "Zwei"}, {5, 2, "P", "Fünf"}, {9, 3, "P", "Neun"}}));
    // VERTEILNR 2 (key 5) gets no position rows. The two rows of key 9 are numbered POSNR 1 and 2
    // in the order of its chain.
    EXPECT_EQ(t.rows("select VERTEILNR, POSNR, KTNR, ISTWERT from K_VERTEIL order by VERTEILNR, POSNR"),
              (Rows{{1, 1, "TAUFTRAG1", 100.0}, {3, 1, "K2000", 60.0}, {3, 2, "K3000", 40.0}}));
    EXPECT_TRUE(t.logged("importiert: 9 Neun"));

    // The calculation scheme's row keeps VERRECHNR 1 and VERTEILNR 0; the first accrual is numbered above the keys.
    EXPECT_EQ(t.rows("select VERRECHNR, VERTEILNR, BEZEICH from K_VERRECH where KZVERRECH = '0'"),
              (Rows{{1, 0, "Kostenkalkulation 2005"}}));
    EXPECT_EQ(t.rows("select VERRECHNR, VERTEILNR, BEZEICH from K_VERRECH where KZVERRECH = 'A'"), (Rows{{10, 4, "Abgrenzung"}}));
    EXPECT_EQ(t.rows("select KALKNR, VERRTABNR, KZVERRECH, VERRECHNR, KTNR, KOARTNR from K_VERRTAB"),
              (Rows{{1, 1, "A", 10, "K1000", 4500.0}}));
    // A distribution typed in later gets a fresh number.
    EXPECT_GE(t.c.values.highestDistributionNo, 4);
    t.db.client.exec("insert into K_VERRECH (VERRECHNR, KZVERRECH, BEZEICH) values (77, 'V', 'Neu')");
    EXPECT_GT(t.value("select VERTEILNR from K_VERRECH where VERRECHNR = 77").toInt(), 4);
}

// The positions lead back to one already read. The step writes each position once (two rows), logs
// the repeated record and still succeeds.
TEST(stepsDefinitions, APositionChainStopsAtARepeatedRecord)
{
    test::StepClient t;
    t.write("KTABL020.DAT", 256, {key(1, "Schleife", 2)});
    t.write("KPOSI020.DAT", 128, {position("K2000", 50, 0, 3), position("K3000", 50, 0, 2)});
    ASSERT_TRUE(t.step(ImportAccountAssignmentKeys));
    EXPECT_EQ(t.value("select count(*) from K_VERTEIL").toInt(), 2);
    EXPECT_TRUE(t.logged("KontierSchlüssel-Aufteilung Fehlertext: Positionssatz 2 wiederholt sich"));
}

// Across the four steps, VERRECHNR and VERTEILNR run on from 1 to 9 in the order in which the
// steps are run. The old kinds P, R, V and M come out as Z, R, V and U.
TEST(stepsDefinitions, SurchargesChargingDistributionsAndApportionments)
{
    test::StepClient t;
    // Old activity 12 of cost centre 1000 was reassigned to 40; activity 41 was inserted and is charged to 4300.
    test::reassignActivity(t.db.dm, 12, 40, 1000);
    // Activity 41, charged to 4300, gives the K1000/4300 charge REFLEISTNR 41 (row 4). The
    // K2000/4300 charge finds no activity and stays empty (row 5).
    test::insertedActivity(t.db.dm, 41, "M", 1000, 4300);
    // Activity 40 must exist in K_LEISTUNG, since the price 7.5 of the charge by activity is
    // written onto it (checked below).
    t.db.client.exec("insert into K_LEISTUNG (LEISTNR, BEZEICH) values (40, 'Stunden')");

    OldRecord surcharge = definition("VERR_ZUSCHLAG", 'P', "K1000", 4100, "P");
    surcharge.number("VERR_ZUSCHLAG", "PROZISTFIX", 5, 1).number("VERR_ZUSCHLAG", "SENDEKOART", 4000, 2);
    OldRecord byActivity = definition("VERR_VERRECHNUNG", 'R', "K1000", 4200, "L");
    byActivity.set("VERR_VERRECHNUNG", "LART", "12", OldRecord::Align::Right).number("VERR_VERRECHNUNG", "PREISISTFIX", 7.5);
    OldRecord fixed = definition("VERR_VERRECHNUNG", 'R', "K1000", 4250, "F", 2);
    OldRecord charged = definition("VERR_VERRECHNUNG", 'R', "K1000", 4300, "A");
    OldRecord unmatched = definition("VERR_VERRECHNUNG", 'R', "K2000", 4300, "A");
    OldRecord distribution = definition("VERR_VERTEILUNG", 'V', "K1000", 4400, "L");
    distribution.set("VERR_VERTEILUNG", "LART", "12", OldRecord::Align::Right);
    OldRecord range = definition("VERR_VERTEILUNG", 'V', "K1000", 4500, "B");
    OldRecord later = definition("VERR_UMLAGE", 'M', "K1000", 4600, "F", 3);
    OldRecord listed = definition("VERR_UMLAGE", 'M', "K3000", 4600, "B");
    // The order record lists K3000 but is switched off ("N"): its apportionment still reserves row numbers.
    OldRecord order(256);
    order.raw(1, "U").raw(53, "N").pointer(245, 6, 4);
    t.write("KTABL020.DAT", 256, {surcharge, byActivity, fixed, charged, unmatched, distribution, range, later, listed, order});
    OldRecord listedPosition(128);
    listedPosition.raw(22, "K").raw(23, "3000");
    // A chain also holds a position of another definition (record 5): only the definition's own are written.
    t.write("KPOSI020.DAT", 128,
            {position("K2000", 1, 2, 5, "K1000", 4250), position("K3000", 3, 4, 0, "K1000", 4600), listedPosition,
             position("K4000", 9, 9, 0, "K1000", 4251)});

    ASSERT_TRUE(t.step(ImportSurcharges));
    ASSERT_TRUE(t.step(ImportAllocations));
    // Without FILTER.DAT no distribution is converted.
    ASSERT_TRUE(t.step(ImportDistributions));
    EXPECT_EQ(t.value("select count(*) from K_VERRECH where KZVERRECH = 'V'").toInt(), 0);
    EXPECT_TRUE(t.logged("Datei FILTER.DAT konnte nicht geöffnet werden!"));
    t.write("FILTER.DAT", 400, {filter('V', "K1000", 4500), filter('M', "K3000", 4600)});
    // The distributions step runs again; the first pass created no rows, so numbering continues at
    // 6.
    ASSERT_TRUE(t.step(ImportDistributions));
    ASSERT_TRUE(t.step(ImportApportionments));

    EXPECT_EQ(t.rows("select KZVERRECH, VERRECHNR, VERTEILNR, KZVERTEIL, BEZEICH, REFLEISTNR, REFKST1, KZREFKST1 "
                     "from K_VERRECH order by VERRECHNR"),
              (Rows{{"Z", 1, 1, "P", "Zuschlag", QVariant(), QVariant(), QVariant()},
                    {"R", 2, 2, "L", "Verrechnung", "40", "", ""},
                    {"R", 3, 3, "F", "Verrechnung", "", "", ""},
                    {"R", 4, 4, "L", "Verrechnung", "41", "", ""},
                    {"R", 5, 5, "L", "Verrechnung", "", "", ""},
                    {"V", 6, 6, "L", "Verteilung", "40", "", ""},
                    {"V", 7, 7, "B", "Verteilung", "", "1000-1999", "E"},
                    {"U", 8, 8, "F", "Umlage", "", "", ""},
                    {"U", 9, 9, "B", "Umlage", "", "1000-1999", "E"}}));
    // SENDEKOART 4000 is read back as text and compared after trimming, as "4000.00".
    EXPECT_EQ(t.value("select SENDEKOART from K_VERRECH where KZVERRECH = 'Z'").toString().trimmed(), "4000.00");
    EXPECT_DOUBLE_EQ(t.value("select PROZISTFIX from K_VERRECH where KZVERRECH = 'Z'").toDouble(), 5);
    EXPECT_EQ(t.value("select KZLARTPREISE from K_VERRECH where VERRECHNR = 2").toString(), "J");
    EXPECT_DOUBLE_EQ(t.value("select PREISISTFIX from K_LEISTUNG where LEISTNR = 40").toDouble(), 7.5);
    // Fixed values: the definition's positions.
    EXPECT_EQ(t.rows("select VERTEILNR, POSNR, KTNR, PLANWERT, ISTWERT from K_VERTEIL order by VERTEILNR, POSNR"),
              (Rows{{3, 1, "K2000", 1.0, 2.0}, {8, 1, "K3000", 3.0, 4.0}}));
    // Calculation rows: the switched-off order reserved row 8 for the listed apportionment; the rows continue after it.
    EXPECT_EQ(t.rows("select VERRECHNR, VERRTABNR from K_VERRTAB order by VERRECHNR"),
              (Rows{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 9}, {9, 10}}));
    // The log line of a fixed apportionment ends with its VERTEILNR.
    EXPECT_TRUE(t.logged("importiert: Umlage Kostenstelle: 1000 Kostenart: 4600.00 Festwerte: 8"));
    EXPECT_TRUE(t.logged("importiert: Umlage Kostenstelle: 3000 Kostenart: 4600.00 Referenz-Bereich"));
}

TEST(stepsDefinitions, Captions)
{
    // A leading K gives "Kostenstelle:" with the rest of the text, a leading T gives
    // "Kostenträger:", and empty text stays empty.
    EXPECT_EQ(KtnrCaption("K1000 Kostenart: 4000"), "Kostenstelle: 1000 Kostenart: 4000");
    EXPECT_EQ(KtnrCaption("TAUFTRAG1"), "Kostenträger: AUFTRAG1");
    EXPECT_EQ(KtnrCaption(""), "");
}

TEST(stepsDefinitions, NumberingStartsAgainAfterTheCostStep)
{
    test::StepClient t;
    StepOperations ops;
    wireValueSteps(ops, t.c);
    // wireValueSteps must fill every one of these callbacks; an empty std::function converts to
    // false.
    for (const StepOperation* op : {&ops.importQuantities, &ops.importCosts, &ops.importAccountAssignmentKeys,
                                    &ops.importAccruals, &ops.importSurcharges, &ops.importAllocations,
                                    &ops.importDistributions, &ops.importApportionments, &ops.importPostings,
                                    &ops.exportIlvPostings, &ops.importIdentPostings})
        EXPECT_TRUE(bool(*op));
    // The three counters are set to non-zero values, so the checks below can tell that importCosts
    // reset them even though it found no KKOST020.DAT.
    t.c.values.counters = {5, 7, 9};
    EXPECT_TRUE(ops.importCosts(t.folder())); // no KKOST020.DAT: done
    EXPECT_EQ(t.c.values.counters.nextCalcRowNo, 1);
    EXPECT_EQ(t.c.values.counters.lastDefinitionNo, 0);
    EXPECT_EQ(t.c.values.counters.lastDistributionNo, 0);
}
