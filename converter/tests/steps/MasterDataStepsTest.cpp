// The base-data, master-record, BAB-line and seasonal-key steps on a small client, read back by SQL.
#include "converter/data/TDataModule1.h"
#include "converter/steps/BaseDataConversion.h"
#include "converter/steps/MasterRecordConversion.h"
#include "converter/tests/steps/StepFixture.h"

#include <gtest/gtest.h>

using namespace vamo::converter;
using vamo::test::OldRecord;

namespace {

// Old master file holding the cost centres, cost objects and BAB lines written below.
const QString stamm = QStringLiteral("KSTAM020.DAT");

// A 256-byte old master record of kind K: the kind letter at character 1, KSTNR as a number
// without decimals, and BEZEICH1 as text.
OldRecord costCentre(int no, const QString& name)
{
    OldRecord r(256);
    r.raw(1, QStringLiteral("K")).number(QStringLiteral("KST"), QStringLiteral("KSTNR"), no, 0).set(QStringLiteral("KST"), QStringLiteral("BEZEICH1"), name);
    return r;
}

// Kind T, with KTRNR written as text, so it may carry letters.
OldRecord costObject(const QString& no, const QString& name)
{
    OldRecord r(256);
    r.raw(1, QStringLiteral("T")).set(QStringLiteral("KTR"), QStringLiteral("KTRNR"), no).set(QStringLiteral("KTR"), QStringLiteral("BEZEICH1"), name);
    return r;
}

// Kind G, with the BAB number right-aligned in its field.
OldRecord babLine(int no, const QString& name)
{
    OldRecord r(256);
    r.raw(1, QStringLiteral("G"))
        .set(QStringLiteral("K_BAB"), QStringLiteral("BABNR"), QString::number(no), OldRecord::Align::Right)
        .set(QStringLiteral("K_BAB"), QStringLiteral("BEZEICH"), name);
    return r;
}

// The base record of a July-June year ending in June 2000 (characters 136-140), W3 at 141-145 and W4 at 146-150.
OldRecord baseRecord(const QString& w3, const QString& w4)
{
    vamo::test::OldBaseRecord base;
    base.name1 = QStringLiteral("Demo Altmandant GmbH");
    base.clientNo = 7;
    base.yearStart = QDate(1999, 7, 1);
    // Given as the first of June; the converted year end reads 30.06.2000, the month's last day.
    base.yearEnd = QDate(2000, 6, 1);
    OldRecord r = base.record();
    r.raw(141, w3).raw(146, w4);
    return r;
}

// Bundles what the master-record steps need: table, old file, kind letter, key column, text column
// and record length, by default the 256-byte master file.
MasterRecordSource recordSource(const char* table, char kind, const char* key, const char* text, const QString& file = stamm,
                      int length = 256)
{
    return {QString::fromLatin1(table), file, kind, QString::fromLatin1(key), QString::fromLatin1(text), length};
}

} // namespace

// Each run takes only records of its kind from the shared file: the two K records for KST, then
// the T record for KTR. A repeat run on KST writes nothing new and reports each record as found.
TEST(stepsMasterRecords, EachStepTakesItsKindAndASecondRunFindsTheRows)
{
    test::StepFixture f;
    f.write(stamm, 256, {costCentre(1000, "Verwaltung"), costObject("AUFTRAG1", "Auftrag 1"), costCentre(2000, "Fertigung")});
    const MasterRecordSource centres = recordSource("KST", 'K', "KSTNR", "BEZEICH1");
    ASSERT_TRUE(f.step([&] { return ImportMasterRecords(f.c, f.folder(), centres); }));
    // The per-record line shows the key and the text column.
    EXPECT_TRUE(f.protocol.contains(QStringLiteral("importiert: 1000 Verwaltung"))) << f.protocol.join('\n').toStdString();
    EXPECT_EQ(f.protocol.last(), QStringLiteral("2 importiert"));
    EXPECT_EQ(f.value("select count(*) from KST").toInt(), 2);
    EXPECT_EQ(f.value("select count(*) from KTR").toInt(), 0);
    EXPECT_EQ(f.value("select AENDBED from KST where KSTNR = 2000").toString().trimmed(), QStringLiteral("KONV"));

    ASSERT_TRUE(f.step([&] { return ImportMasterRecords(f.c, f.folder(), recordSource("KTR", 'T', "KTRNR", "BEZEICH1")); }));
    EXPECT_EQ(f.value("select count(*) from KTR where KTRNR = 'AUFTRAG1'").toInt(), 1);

    ASSERT_TRUE(f.step([&] { return ImportMasterRecords(f.c, f.folder(), centres); }));
    EXPECT_TRUE(f.protocol.first().startsWith(QStringLiteral("vorhanden: ")));
    EXPECT_EQ(f.protocol.last(), QStringLiteral("2 vorhanden"));
    EXPECT_EQ(f.value("select count(*) from KST").toInt(), 2);
}

// A missing old file is no failure: the step reports it in the protocol and still returns true.
TEST(stepsMasterRecords, AMissingFileIsLoggedAndTheStepIsDone)
{
    test::StepFixture f;
    EXPECT_TRUE(f.step([&] {
        return ImportMasterRecords(f.c, f.folder(), recordSource("K_BABZUSCH", 'Z', "KTNR", "BABNR", QStringLiteral("KPOSI020.DAT"), 128));
    }));
    ASSERT_FALSE(f.protocol.isEmpty());
    EXPECT_TRUE(f.protocol.first().startsWith(QStringLiteral("Datei KPOSI020.DAT konnte nicht geöffnet werden!\n")));
}

// A cancel requested before the run makes the step log its line and return false, with no rows
// written.
TEST(stepsMasterRecords, ACancelEndsTheStepWithFalse)
{
    test::StepFixture f;
    f.write(stamm, 256, {costCentre(1000, "Verwaltung")});
    f.run.CancelRequested = true;
    EXPECT_FALSE(f.step([&] { return ImportMasterRecords(f.c, f.folder(), recordSource("KST", 'K', "KSTNR", "BEZEICH1")); }));
    EXPECT_TRUE(f.protocol.contains(QStringLiteral("Konvertierung abgebrochen!")));
    EXPECT_EQ(f.value("select count(*) from KST").toInt(), 0);
}

// ImportDefinitions writes the company row FA1 and the year row KO1. KO1 gets the start and end of
// the year, and the months 03.00 and 05.00 become their last days, 31.03.2000 and 31.05.2000.
TEST(stepsBaseData, DefinitionsFa1AndKo1WithTheirDates)
{
    test::StepFixture f;
    const OldRecord base = baseRecord(QStringLiteral("03.00"), QStringLiteral("05.00"));
    vamo::test::writeOldFile(QDir(f.folder()).filePath("KBASI020.DAT"), 1024, {}, &base);
    ASSERT_TRUE(f.step([&] { return ImportDefinitions(f.c, f.folder()); }));
    EXPECT_TRUE(f.protocol.contains(QStringLiteral("Mandant: Demo Altmandant GmbH")));
    EXPECT_EQ(f.protocol.last(), QStringLiteral("2 importiert"));
    const auto ko1 = f.rows("select W1, W2, W3, W4, IND1 from BRQDEF where SATZART = 'KO1'");
    ASSERT_EQ(ko1.size(), 1u);
    EXPECT_EQ(ko1[0][0].toString().trimmed(), QStringLiteral("01.07.1999"));
    EXPECT_EQ(ko1[0][1].toString().trimmed(), QStringLiteral("30.06.2000"));
    EXPECT_EQ(ko1[0][2].toString().trimmed(), QStringLiteral("31.03.2000"));
    EXPECT_EQ(ko1[0][3].toString().trimmed(), QStringLiteral("31.05.2000"));
    EXPECT_EQ(ko1[0][4].toString(), QString()); // IND1 empty, as the default data keeps it
    EXPECT_EQ(f.value("select trim(F1) from BRQDEF where SATZART = 'FA1'").toString(), QStringLiteral("Demo Altmandant GmbH"));

    // Both exist: overwritten, and the count line reads 1 followed by " vorhanden".
    f.exec("update BRQDEF set W1 = 'x' where SATZART = 'KO1'");
    ASSERT_TRUE(f.step([&] { return ImportDefinitions(f.c, f.folder()); }));
    EXPECT_EQ(f.protocol.last(), QStringLiteral("1 vorhanden"));
    EXPECT_TRUE(f.protocol.contains(QStringLiteral("vorhanden: Basissatz: \"KO1\"")));
    EXPECT_EQ(f.value("select count(*) from BRQDEF where SATZART in ('FA1', 'KO1')").toInt(), 2);
    // The existing row is overwritten, not kept: W1 goes from x back to the year start.
    EXPECT_EQ(f.value("select trim(W1) from BRQDEF where SATZART = 'KO1'").toString(), QStringLiteral("01.07.1999"));

    // Only one exists: no count line of found rows.
    f.exec("delete from BRQDEF where SATZART = 'FA1'");
    ASSERT_TRUE(f.step([&] { return ImportDefinitions(f.c, f.folder()); }));
    EXPECT_FALSE(f.protocol.contains(QStringLiteral("1 vorhanden")));
    EXPECT_FALSE(f.protocol.contains(QStringLiteral("0 vorhanden")));
    // The FA1 row is written again and counted as imported.
    EXPECT_EQ(f.protocol.last(), QStringLiteral("1 importiert"));
}

// Month 13 is refused: the protocol names the field and the text, and W4 of the KO1 row stays
// empty.
TEST(stepsBaseData, AnUnreadableMonthIsLoggedAndLeftEmpty)
{
    test::StepFixture f;
    const OldRecord base = baseRecord(QStringLiteral("03.00"), QStringLiteral("13.00"));
    vamo::test::writeOldFile(QDir(f.folder()).filePath("KBASI020.DAT"), 1024, {}, &base);
    // The default data's row, with empty indexes, is the one found.
    f.exec("insert into BRQDEF (SATZART, IND1, IND2, IND3) values ('KO1', '', '', '')");
    ASSERT_TRUE(f.step([&] { return ImportDefinitions(f.c, f.folder()); }));
    EXPECT_TRUE(f.protocol.contains(QStringLiteral(" => Fehlerhafter Monat nicht übernommen W4 = 13.00")));
    // Still one row: the existing row with empty indexes was updated, not joined by a second.
    EXPECT_EQ(f.value("select count(*) from BRQDEF where SATZART = 'KO1'").toInt(), 1);
    EXPECT_EQ(f.value("select coalesce(trim(W4), '') from BRQDEF where SATZART = 'KO1'").toString(), QString());
}

// The company row of the default data may carry NULL keys or empty ones: the step finds it either way and never
// writes a second one; two rows an earlier run left become one.
TEST(stepsBaseData, TheCompanyRowIsFoundWithNullOrEmptyKeys)
{
    // Row statements for three cases: NULL keys, empty keys, and both at once. The last case uses
    // an execute block so that one exec call inserts both rows.
    const struct {
        const char* rows;
    } cases[] = {{"insert into BRQDEF (SATZART, F1) values ('FA1', 'Vorgabe')"},
                 {"insert into BRQDEF (SATZART, IND1, IND2, IND3, F1) values ('FA1', '', '', '', 'Vorgabe')"},
                 {"execute block as begin "
                  "insert into BRQDEF (SATZART, F1) values ('FA1', 'Vorgabe'); "
                  "insert into BRQDEF (SATZART, IND1, IND2, IND3, F1) values ('FA1', '', '', '', 'Vorher'); end"}};
    for (const auto& c : cases) {
        test::StepFixture f;
        const OldRecord base = baseRecord(QStringLiteral("03.00"), QStringLiteral("05.00"));
        vamo::test::writeOldFile(QDir(f.folder()).filePath("KBASI020.DAT"), 1024, {}, &base);
        f.exec(QString::fromLatin1(c.rows));
        ASSERT_TRUE(f.step([&] { return ImportDefinitions(f.c, f.folder()); })) << c.rows;
        EXPECT_TRUE(f.protocol.contains(QStringLiteral("vorhanden: Basissatz: \"FA1\""))) << c.rows;
        // Exactly one row remains, with the old client's name and with NULL keys turned into empty
        // ones.
        EXPECT_EQ(f.rows("select trim(F1), IND1, IND2, IND3 from BRQDEF where SATZART = 'FA1'"),
                  (std::vector<QVariantList>{{"Demo Altmandant GmbH", "", "", ""}}))
            << c.rows;
    }
}

// ImportBaseData writes K_BASIS row LFDNR 1, with BUCHUNGENAB from W4 (31.05.2000) and
// KONTENRAHMEN S. In an existing client a second run finds the row and leaves it as it is. Only a
// database the run created takes the old settings over its own row.
TEST(stepsBaseData, TheSettingsRowIsLfdnr1KeptInAnExistingClient)
{
    test::StepFixture f;
    const OldRecord base = baseRecord(QStringLiteral("03.00"), QStringLiteral("05.00"));
    vamo::test::writeOldFile(QDir(f.folder()).filePath("KBASI020.DAT"), 1024, {}, &base);
    ASSERT_TRUE(f.step([&] { return ImportBaseData(f.c, f.folder()); }));
    EXPECT_EQ(f.protocol.last(), QStringLiteral("1 importiert"));
    auto row = f.rows("select LFDNR, BUCHUNGENAB, KONTENRAHMEN, AENDBED from K_BASIS");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0].toInt(), 1);
    EXPECT_EQ(row[0][1].toDate(), QDate(2000, 5, 31));
    EXPECT_EQ(row[0][2].toString(), QStringLiteral("S"));
    EXPECT_EQ(row[0][3].toString().trimmed(), QStringLiteral("KONV"));

    f.exec("update K_BASIS set KONTENRAHMEN = 'I'");
    ASSERT_TRUE(f.step([&] { return ImportBaseData(f.c, f.folder()); }));
    EXPECT_EQ(f.protocol.last(), QStringLiteral("1 vorhanden"));
    EXPECT_TRUE(f.protocol.first().startsWith(QStringLiteral("vorhanden: "))) << f.protocol.join('|').toStdString();
    EXPECT_EQ(f.value("select KONTENRAHMEN from K_BASIS").toString(), QStringLiteral("I"));

    // A database the run created: its default row gives way to the old client's settings.
    f.c.newDatabase = true;
    ASSERT_TRUE(f.step([&] { return ImportBaseData(f.c, f.folder()); }));
    EXPECT_EQ(f.protocol.last(), QStringLiteral("1 importiert"));
    // Replaced, not added: still one row, now back to S.
    EXPECT_EQ(f.value("select count(*) from K_BASIS").toInt(), 1);
    EXPECT_EQ(f.value("select KONTENRAHMEN from K_BASIS").toString(), QStringLiteral("S"));
}

// Surcharge records from KTABL020.DAT join the BAB lines of the master file by their number. A BAB
// line without one gets no surcharge and zero amounts.
TEST(stepsBabLines, SurchargeLinesJoinTheirBabLine)
{
    test::StepFixture f;
    f.write(stamm, 256, {babLine(10, "Personalkosten"), babLine(20, "Material")});
    OldRecord zg(256);
    // raw counts from 1: ZG at 1, BAB number 10 in 3 to 9, surcharge 7 from 83, and the four
    // amounts from 90 on.
    zg.raw(1, "ZG").raw(3, "     10").raw(83, "      7").raw(90, "   1,5").raw(96, "   2,5").raw(102, "   3,5").raw(108, "   4,5");
    f.write(QStringLiteral("KTABL020.DAT"), 256, {zg});
    ASSERT_TRUE(f.step([&] { return ImportBabLines(f.c, f.folder(), recordSource("K_BAB", 'G', "BABNR", "BEZEICH")); }));
    const auto rows = f.rows("select BABNR, BABZUSCHL, PLANFIX, ISTFIX, PLANVAR, ISTVAR from K_BAB order by BABNR");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1].toInt(), 7);
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(rows[0][4].toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(rows[0][5].toDouble(), 4.5);
    // BAB 20 has no surcharge record; NULL and 0 are both accepted.
    EXPECT_TRUE(rows[1][1].isNull() || rows[1][1].toInt() == 0);
    EXPECT_DOUBLE_EQ(rows[1][2].toDouble(), 0);

    // Without KTABL020.DAT the step logs it and converts nothing.
    QFile::remove(QDir(f.folder()).filePath("KTABL020.DAT"));
    f.exec("delete from K_BAB");
    // Without the surcharge file, the step writes not even the BAB lines of the master file.
    ASSERT_TRUE(f.step([&] { return ImportBabLines(f.c, f.folder(), recordSource("K_BAB", 'G', "BABNR", "BEZEICH")); }));
    EXPECT_TRUE(f.protocol.first().startsWith(QStringLiteral("Stamm KTABL020.DAT konnte nicht geöffnet werden!")));
    EXPECT_EQ(f.value("select count(*) from K_BAB").toInt(), 0);
}

// Old seasonal factors by calendar month move to fiscal periods, checked for a January and a July
// year start.
TEST(stepsSeasons, FactorsGoToTheFiscalPeriodOfTheirMonth)
{
    for (const int start : {1, 7}) {
        test::StepFixture f;
        f.run.YearStart = QDate(1997, start, 1);
        // A 100-byte record whose kind is a blank, matched by the ' ' in the source below. Month m
        // carries factor m, so each period shows which month it came from.
        OldRecord season(100);
        season.raw(1, " ")
            .set(QStringLiteral("K_SAISON"), QStringLiteral("SAISONNR"), QStringLiteral("3"), OldRecord::Align::Right)
            .set(QStringLiteral("K_SAISON"), QStringLiteral("BEZEICH"), QStringLiteral("Sommer"));
        for (int m = 1; m <= 12; ++m)
            season.number(QStringLiteral("K_SAISON"), QStringLiteral("PERIODE%1").arg(m), m, 0);
        // 78 is 1 + 2 + ... + 12, the sum of the factors, and is taken over unchanged.
        season.number(QStringLiteral("K_SAISON"), QStringLiteral("GESAMT"), 78, 0);
        f.write(QStringLiteral("KSAIS020.DAT"), 100, {season});
        ASSERT_TRUE(f.step([&] {
            return ImportSeasons(f.c, f.folder(), recordSource("K_SAISON", ' ', "SAISONNR", "BEZEICH", QStringLiteral("KSAIS020.DAT"), 100));
        }));
        const auto row = f.rows("select PERIODE1, PERIODE6, PERIODE7, PERIODE12, GESAMT from K_SAISON where SAISONNR = 3");
        ASSERT_EQ(row.size(), 1u) << start;
        // Period p holds the factor of the calendar month start + p - 1.
        const auto month = [start](int p) { return (start + p - 2) % 12 + 1; };
        EXPECT_DOUBLE_EQ(row[0][0].toDouble(), month(1)) << start;
        EXPECT_DOUBLE_EQ(row[0][1].toDouble(), month(6)) << start;
        EXPECT_DOUBLE_EQ(row[0][2].toDouble(), month(7)) << start;
        EXPECT_DOUBLE_EQ(row[0][3].toDouble(), month(12)) << start;
        EXPECT_DOUBLE_EQ(row[0][4].toDouble(), 78) << start;
    }
}

// All master-data steps of the demo client, followed by the manager conversion, run twice. The
// table counts after the second run must equal those after the first, and the first run must log
// no error.
TEST(stepsDemoClient, TwoRunsOfTheMasterDataStepsEqualOne)
{
    test::StepFixture f;
    const QString folder = vamo::test::writeDemoOldClient(f.dir.path() + "/alt");
    StepOperations ops = makeStepOperations(f.c);
    // The steps in the order they run: definitions and base data first, import tables last.
    const std::vector<StepOperation> steps = {ops.importDefinitions, ops.importBaseData,    ops.importCostCentres,
                                              ops.importCostObjects, ops.importCostTypes,   ops.importBabLines,
                                              ops.importBabCostTypes, ops.importBabSurcharges, ops.importIdents,
                                              ops.importSeasons,     ops.importActivityTypes, ops.importImportTables};
    const QStringList tables = {"BRQDEF", "K_BASIS", "KST", "KTR", "KOART", "K_BAB", "K_BABKOART", "K_BABZUSCH",
                                "IDENT", "K_SAISON", "K_LEISTUNG", "K_IMPORT", "PERSONAL"};
    // One TABLE=count entry per table, in the order of tables.
    const auto counts = [&] {
        QStringList list;
        for (const QString& t : tables)
            list << t + QLatin1Char('=') + f.value("select count(*) from " + t).toString();
        return list;
    };
    const auto convert = [&] {
        // Called before each pass of the steps.
        f.db.dm.ResetActivityTables();
        for (const StepOperation& op : steps)
            EXPECT_TRUE(f.step([&] { return op(folder); })) << f.protocol.join('\n').toStdString();
        EXPECT_TRUE(f.step([&] { return ops.convertCostCentreManagers(); }));
    };
    convert();
    const QStringList once = counts();
    EXPECT_EQ(once, (QStringList{"BRQDEF=2", "K_BASIS=1", "KST=2", "KTR=1", "KOART=2", "K_BAB=1", "K_BABKOART=2",
                                 "K_BABZUSCH=1", "IDENT=1", "K_SAISON=1", "K_LEISTUNG=1", "K_IMPORT=1", "PERSONAL=0"}));
    EXPECT_EQ(f.db.dm.ErrorCount(), 0) << f.protocol.join('\n').toStdString();
    convert();
    EXPECT_EQ(counts(), once);
}
