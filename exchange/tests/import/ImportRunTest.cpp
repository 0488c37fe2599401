// The import run with a recording importer: modes, check runs, history, start values, cancel, failed deletions.
#include "exchange/import/ImportRun.h"
#include "framework/data/MemTable.h"

#include <gtest/gtest.h>

using namespace vamo::exchange::import;

namespace {

// Stands in for the run's services and records each importer or deletion call as a short string
// ("S:file", "K:file:from-to", "I:file", "D:from-to"), so a test can compare the order of calls as
// one list. Results, the chosen file, file existence and the clock are set per test through the
// fields below.
struct Recorder : ImportRunServices {
    QStringList calls;
    QStringList messages;
    bool deleteResult = true;
    bool importResult = true;
    QString chosenFile;
    bool exists = true;
    std::vector<QStringList> histories;
    QString subject, keyword, reference;
    // Lets a test act on the running ImportRun from inside ImportStammdaten or ImportBuchungen,
    // for example to set cancelFlag or to read a definition flag while that definition is current.
    std::function<void(ImportRun&)> duringImport;
    // The importers find records in their source; the closed months the run is told of.
    bool sourceHoldsRecords = true;
    // Left default-constructed unless a test fills in a closed-to date and the first month of the
    // fiscal year.
    ClosedMonths closed;
    ClosedMonths closedMonths() override { return closed; }

    bool ImportStammdaten(ImportRun& run, const QString& file) override
    {
        calls << QStringLiteral("S:%1").arg(file);
        if (duringImport)
            duringImport(run);
        return importResult;
    }
    bool ImportBuchungen(ImportRun& run, const QString& file, int from, int to) override
    {
        // The signal comes before the call is logged; with sourceHoldsRecords false the tests
        // expect no "D:" entry at all, because the deletion before an import of postings waits for
        // it.
        if (sourceHoldsRecords)
            run.sourceHoldsRecords();
        calls << QStringLiteral("K:%1:%2-%3").arg(file).arg(from).arg(to);
        // Adds the current definition's name to the run's summary, so "Summe Dritte" reaches the
        // protocol only when the summary is printed.
        run.summary << QStringLiteral("Summe ") + run.definitions().FieldByName(QStringLiteral("Bezeichnung")).AsString();
        if (duringImport)
            duringImport(run);
        return importResult;
    }
    bool ImportIdentBuchungen(ImportRun& run, const QString& file, int from, int to) override
    {
        if (sourceHoldsRecords)
            run.sourceHoldsRecords();
        calls << QStringLiteral("I:%1").arg(file);
        return importResult;
    }
    bool DeleteImport(ImportRun& run, int from, int to) override
    {
        calls << QStringLiteral("D:%1-%2").arg(from).arg(to);
        return deleteResult;
    }
    void message(const QString&, const QString&, const QString& text, const QString&, const QVariantList&) override
    {
        messages << text;
    }
    QString chooseFile(const QString&) override { return chosenFile; }
    bool fileExists(const QString&) override { return exists; }
    // Period labels are the bare number, so protocol lines show "202401" unchanged.
    QString periodLabel(int monat) override { return QString::number(monat); }
    QString operatorName() override { return QStringLiteral("ADM"); }
    // The fixed clock makes the start and end lines read exactly "02.05.2024 10:00:00".
    QDateTime now() override { return QDateTime(QDate(2024, 5, 2), QTime(10, 0)); }
    // Every history's lines are kept so tests can count them; reference, subject and keyword keep
    // only the latest call.
    void saveHistory(const QStringList& lines, const QString& ref, const QString& subj, const QString& key) override
    {
        histories.push_back(lines);
        reference = ref;
        subject = subj;
        keyword = key;
    }
};

class ImportRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The definitions table is built here. AUSWAHL marks a row as selected, BUCHBED receives
        // the operator stamp, and KZAENDERN is the flag a job start value can set.
        defs.FieldDefs().Add(QStringLiteral("IMPORTNR"), ftInteger);
        for (const char* name : {"AUSWAHL", "BEZEICHNUNG", "TABELLE", "IMPORTART", "IMPORTDATEI",
                                 "DEFINITION", "BUCHBED", "KZAENDERN"})
            defs.FieldDefs().Add(QString::fromLatin1(name), ftString, 50);
        defs.FieldDefs().Add(QStringLiteral("BUCHDATUM"), ftDateTime);
        defs.CreateTable();
        defs.Open();
        // Rows 1 and 3 are selected and row 2 (" ") is not, so a normal run touches a.csv and
        // c.csv only.
        add(1, "1", "Erste", "a.csv");
        add(2, " ", "Nicht gewählt", "b.csv");
        add(3, "1", "Dritte", "c.csv");
    }
    void add(int nr, const char* auswahl, const char* name, const char* file, const char* definition = "<FIELDDEF/>")
    {
        // Values follow the field order. BUCHBED and KZAENDERN start empty, and BUCHDATUM gets no
        // value.
        defs.AppendRecord({nr, QString::fromLatin1(auswahl), QString::fromUtf8(name),
                           QStringLiteral("K_BUCH"), QStringLiteral("CSV"), QString::fromLatin1(file),
                           QString::fromLatin1(definition), QString(), QString()});
    }
    // Moves the cursor to the given 1-based row and returns its BUCHBED. A run writes the operator
    // name there for each definition it ran, except in a check run.
    QString stamp(int row)
    {
        defs.SetRecNo(row);
        return defs.FieldByName(QStringLiteral("BUCHBED")).AsString();
    }
    TMemTable defs;
    Recorder rec;
};

// Each mode works through both selected definitions. Import calls the importer per row, Delete
// only deletes per row, and DeleteAndImport deletes and then imports per row. Every mode stores
// exactly one history whose lines equal the protocol.
TEST_F(ImportRunTest, ModesRunDeletionAndImportOfTheSelectedDefinitions)
{
    struct Case {
        int mode;
        QStringList calls;
        // The expected subject is the mode's words followed by the comma-joined names of the
        // definitions. For Delete no names follow, which leaves "Löschen ".
        const char* subject;
    } cases[] = {
        {ImportRun::Import, {QStringLiteral("K:a.csv:202401-202412"), QStringLiteral("K:c.csv:202401-202412")},
         "Import Erste, Dritte"},
        {ImportRun::Delete, {QStringLiteral("D:202401-202412"), QStringLiteral("D:202401-202412")}, "Löschen "},
        {ImportRun::DeleteAndImport,
         {QStringLiteral("D:202401-202412"), QStringLiteral("K:a.csv:202401-202412"), QStringLiteral("D:202401-202412"),
          QStringLiteral("K:c.csv:202401-202412")},
         "Löschen und Buchen Erste, Dritte"},
    };
    for (const auto& c : cases) {
        // A fresh recorder per case keeps calls and histories from one mode out of the next.
        Recorder r;
        ImportRun run(defs, r);
        run.satzart = QStringLiteral("K");
        run.mode = c.mode;
        EXPECT_TRUE(run.RunImport(202401, 202412, true)) << c.mode;
        EXPECT_EQ(r.calls, c.calls) << c.mode;
        ASSERT_EQ(r.histories.size(), 1u);
        EXPECT_EQ(r.subject, QString::fromUtf8(c.subject));
        // The keyword carries the requested range as "from-to".
        EXPECT_EQ(r.keyword, QStringLiteral("Dialogbuchungen Zeitraum 202401-202412"));
        EXPECT_EQ(r.histories[0], run.protocol);
        // The protocol ends with the end time taken from the fixed clock.
        EXPECT_EQ(run.protocol.last(), QStringLiteral("Ende: 02.05.2024 10:00:00"));
        EXPECT_TRUE(run.protocol.contains(QStringLiteral("Erfolgreich Beendet.")));
    }
}

TEST_F(ImportRunTest, ProtocolHeaderSummaryAndStamps)
{
    ImportRun run(defs, rec);
    run.satzart = QStringLiteral("K");
    ASSERT_TRUE(run.RunImport(202401, 202403, true));
    // The header is five fixed lines: mode title, start time, operator, range, and a blank
    // separator.
    EXPECT_EQ(run.protocol.mid(0, 5), (QStringList{QStringLiteral("Import"), QStringLiteral("Startzeit: 02.05.2024 10:00:00"),
                                                   QStringLiteral("Bediener: ADM"), QStringLiteral("Zeitraum: 202401 - 202403"),
                                                   QString()}));
    EXPECT_TRUE(run.protocol.contains(QStringLiteral("Summe Dritte")));
    EXPECT_EQ(stamp(1), QStringLiteral("ADM"));
    // Row 2 is not selected, so it is never run and gets no stamp.
    EXPECT_EQ(stamp(2), QString());
    EXPECT_EQ(stamp(3), QStringLiteral("ADM"));
}

// A check run still calls the importer for both selected rows. It stamps no row, stores no
// history, and titles the protocol "Prüflauf".
TEST_F(ImportRunTest, CheckRunStampsNothingAndStoresNoHistory)
{
    ImportRun run(defs, rec);
    run.satzart = QStringLiteral("K");
    run.mode = ImportRun::CheckRun;
    run.checkFlag = true;
    EXPECT_TRUE(run.RunImport(202401, 202412, true));
    EXPECT_EQ(rec.calls.size(), 2);
    EXPECT_TRUE(rec.histories.empty());
    EXPECT_EQ(stamp(1), QString());
    EXPECT_EQ(run.protocol.first(), QStringLiteral("Prüflauf"));
}

TEST_F(ImportRunTest, OnlyErrorsLeavesOutTheSummary)
{
    ImportRun run(defs, rec);
    run.satzart = QStringLiteral("K");
    // With onlyErrors set, the lines the importer adds to the summary stay out of the protocol.
    run.onlyErrors = true;
    run.RunImport(202401, 202412, true);
    EXPECT_FALSE(run.protocol.contains(QStringLiteral("Summe Erste")));
}

// The table has only an AUSWAHL field and no rows. Modes 0, 1 and 3 each fail with the single
// message, write no protocol and store no history. Delete alone succeeds and writes a normal
// protocol.
TEST_F(ImportRunTest, NoDefinitionShowsTheMessageExceptForDeletion)
{
    TMemTable empty;
    empty.FieldDefs().Add(QStringLiteral("AUSWAHL"), ftString, 1);
    empty.CreateTable();
    empty.Open();
    for (int mode : {0, 1, 3}) {
        Recorder r;
        ImportRun run(empty, r);
        run.mode = mode;
        EXPECT_FALSE(run.RunImport(202401, 202412, true));
        EXPECT_EQ(r.messages, QStringList{QStringLiteral("Es ist keine Import - Definition vorhanden!")});
        EXPECT_TRUE(run.protocol.isEmpty());
        EXPECT_TRUE(r.histories.empty());
    }
    // Delete needs no definition to run, so it is checked separately with the same empty table.
    Recorder r;
    ImportRun run(empty, r);
    run.mode = ImportRun::Delete;
    EXPECT_TRUE(run.RunImport(202401, 202412, true));
    EXPECT_EQ(run.protocol.first(), QStringLiteral("Löschen"));
    EXPECT_TRUE(run.protocol.contains(QStringLiteral("Erfolgreich Beendet.")));
}

// A failed deletion fails the run; the import of each definition still follows it.
TEST_F(ImportRunTest, FailedDeletionFailsTheRunAndTheImportStillFollows)
{
    // Every deletion reports failure. The run ends false with "Beendet mit Fehlern.", yet both
    // imports still run and row 1 is still stamped.
    rec.deleteResult = false;
    ImportRun run(defs, rec);
    run.satzart = QStringLiteral("K");
    run.mode = ImportRun::DeleteAndImport;
    EXPECT_FALSE(run.RunImport(202401, 202412, true));
    EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("D:202401-202412"), QStringLiteral("K:a.csv:202401-202412"),
                                      QStringLiteral("D:202401-202412"), QStringLiteral("K:c.csv:202401-202412")}));
    EXPECT_TRUE(run.protocol.contains(QStringLiteral("Beendet mit Fehlern.")));
    EXPECT_EQ(stamp(1), QStringLiteral("ADM"));
}

// RunDefinition on row 1 stops before any importer call when TABELLE or DEFINITION is empty or the
// file is reported missing. Each case expects its own protocol line naming the definition or the
// file.
TEST_F(ImportRunTest, DefinitionChecksTableMappingAndFile)
{
    struct Case {
        const char* tabelle;
        const char* definition;
        bool exists;
        const char* line;
    } cases[] = {
        {"", "<FIELDDEF/>", true, "Bei \"Erste\" ist keine Tabelle angegeben!"},
        {"K_BUCH", "", true, "Bei \"Erste\" ist keine Import Definition angegeben!"},
        {"K_BUCH", "<FIELDDEF/>", false, "Importdatei \"a.csv\" nicht gefunden!"},
    };
    for (const auto& c : cases) {
        Recorder r;
        r.exists = c.exists;
        // The first row is edited in place and stays edited for the next case, so each case sets
        // both fields again.
        defs.First();
        defs.Edit();
        defs.FieldByName(QStringLiteral("TABELLE")).SetValue(QString::fromLatin1(c.tabelle));
        defs.FieldByName(QStringLiteral("DEFINITION")).SetValue(QString::fromLatin1(c.definition));
        defs.Post();
        ImportRun run(defs, r);
        run.satzart = QStringLiteral("K");
        EXPECT_FALSE(run.RunDefinition(202401, 202412));
        EXPECT_TRUE(r.calls.isEmpty());
        // On failure the whole protocol is printed joined by "|" to show what was written instead.
        EXPECT_TRUE(run.protocol.contains(QString::fromUtf8(c.line))) << run.protocol.join(QLatin1Char('|')).toStdString();
    }
}

// With IMPORTDATEI empty the run asks chooseFile. An empty answer ends the definition false, and a
// chosen name is handed to the master-data importer instead.
TEST_F(ImportRunTest, EmptyFileAsksAndCancelEndsFalse)
{
    defs.First();
    defs.Edit();
    defs.FieldByName(QStringLiteral("IMPORTDATEI")).SetValue(QString());
    defs.Post();
    ImportRun run(defs, rec);
    run.satzart = QStringLiteral("S");
    // chosenFile is still empty here, so this call takes the cancel path.
    EXPECT_FALSE(run.RunDefinition(0, 0));
    rec.chosenFile = QStringLiteral("gewählt.xml");
    EXPECT_TRUE(run.RunDefinition(0, 0));
    EXPECT_EQ(rec.calls, QStringList{QStringLiteral("S:gewählt.xml")});
}

TEST_F(ImportRunTest, KindsWithoutImporterSayItAndEndFalse)
{
    // Bare forwards to the base ImportBuchungen. The base is expected to log that importing
    // postings is not available and to fail, which fails the whole run.
    struct Bare : Recorder {
        bool ImportBuchungen(ImportRun& run, const QString& f, int a, int b) override
        {
            return ImportRunServices::ImportBuchungen(run, f, a, b);
        }
    } bare;
    ImportRun run(defs, bare);
    run.satzart = QStringLiteral("K");
    EXPECT_FALSE(run.RunImport(202401, 202412, true));
    EXPECT_TRUE(run.protocol.contains(QStringLiteral("Der Import der Buchungen ist in dieser Version noch nicht verfügbar.")));
    EXPECT_TRUE(run.protocol.contains(QStringLiteral("Beendet mit Fehlern.")));
}

// The start value holds key=value lines giving record kind, mode, definition number, range, file
// and flags. Here it runs row 2 even though that row is unselected, uses job.csv in place of
// b.csv, and turns on onlyErrors through NurFehlerDrucken=wahr.
TEST_F(ImportRunTest, JobStartValueRunsOneDefinitionWithItsFileAndFlags)
{
    ImportRun run(defs, rec);
    // A line already in the protocol must stay at its head: the run appends instead of clearing.
    run.protocol << QStringLiteral("Job-Protokoll");
    const QString start = QStringLiteral("satzart=K\nImportArt=2\nimportnr=2\nvonLMonat=202402\nbisLMonat=202403\n"
                                         "ImportDatei=job.csv\nkzaendern=1\nNurFehlerDrucken=wahr");
    // The check runs inside the importer, while row 2 is the current definition and kzaendern=1
    // has been applied to it.
    rec.duringImport = [](ImportRun& r) { EXPECT_EQ(r.DefinitionFlag(QStringLiteral("KZAENDERN")), QStringLiteral("1")); };
    EXPECT_TRUE(run.RunFromStartValue(start));
    EXPECT_EQ(rec.calls, QStringList{QStringLiteral("K:job.csv:202402-202403")}) << "runs the unselected row 2 only";
    EXPECT_EQ(run.protocol.first(), QStringLiteral("Job-Protokoll")) << "the job's protocol grows";
    EXPECT_TRUE(run.onlyErrors);
    ASSERT_EQ(rec.histories.size(), 1u);
    EXPECT_EQ(rec.histories[0].first(), QStringLiteral("Import"));
    // The reference joins "IMPORT", the record kind, the definition number, the start time and the
    // operator with "|".
    EXPECT_EQ(rec.reference, QStringLiteral("IMPORT|K|2|02.05.2024 10:00:00|ADM"));
}

TEST_F(ImportRunTest, JobCheckRunWritesNothingAndUnknownDefinitionRunsNothing)
{
    ImportRun run(defs, rec);
    // ImportArt=1 selects the check run, so no history is stored and row 1 stays unstamped.
    EXPECT_TRUE(run.RunFromStartValue(QStringLiteral("satzart=K\nImportArt=1\nimportnr=1")));
    EXPECT_EQ(run.mode, ImportRun::CheckRun);
    EXPECT_TRUE(rec.histories.empty());
    EXPECT_EQ(stamp(1), QString());
    Recorder r2;
    ImportRun other(defs, r2);
    // importnr=99 matches no row, so nothing is called and the result is false.
    EXPECT_FALSE(other.RunFromStartValue(QStringLiteral("satzart=K\nImportArt=2\nimportnr=99")));
    EXPECT_TRUE(r2.calls.isEmpty());
}

TEST_F(ImportRunTest, CancelIsReportedAndTheLoopGoesOn)
{
    // The cancel flag is set during the first definition's import.
    rec.duringImport = [](ImportRun& r) { r.cancelFlag = true; };
    ImportRun run(defs, rec);
    run.satzart = QStringLiteral("K");
    run.RunImport(202401, 202412, true);
    // Cancelling does not stop the loop over definitions: the second one is still called and is
    // expected to stop at its own first record, while "Bediener Abbruch." is logged.
    EXPECT_EQ(rec.calls.size(), 2) << "later definitions are called and stop at their first record themselves";
    EXPECT_TRUE(run.protocol.contains(QStringLiteral("Bediener Abbruch.")));
}

// The period range against the closed-to date read when a definition starts: a range wholly closed is refused
// before anything is deleted or imported; one that begins in a closed month starts after it, its deletion too.
TEST_F(ImportRunTest, ClosedMonthsRefuseOrShortenTheRangeOfDeletionAndImport)
{
    // Periods are YYYYMM numbers in which month 13 is allowed. closedTo and fiscalStartMonth form
    // the ClosedMonths the recorder reports.
    struct Case {
        const char* name;
        QDate closedTo;
        int fiscalStartMonth;
        int from, to;
        bool result;
        QStringList calls;
        const char* line;
    } const cases[] = {
        {"nothing closed", {}, 1, 202401, 202412, true,
         {QStringLiteral("D:202401-202412"), QStringLiteral("K:a.csv:202401-202412"), QStringLiteral("D:202401-202412"),
          QStringLiteral("K:c.csv:202401-202412")},
         nullptr},
        {"the range closed", QDate(2024, 1, 31), 1, 202401, 202401, false, {},
         "Zeitraum des Imports ist bereits abgeschlossen (31.01.2024)"},
        {"a later year closed", QDate(2025, 3, 31), 1, 202401, 202413, false, {},
         "Zeitraum des Imports ist bereits abgeschlossen (31.03.2025)"},
        {"the range begins closed", QDate(2024, 3, 31), 1, 202401, 202412, true,
         {QStringLiteral("D:202404-202412"), QStringLiteral("K:a.csv:202404-202412"), QStringLiteral("D:202404-202412"),
          QStringLiteral("K:c.csv:202404-202412")},
         "Zeitraum des Imports geändert nach dem Abschlussdatum (31.03.2024)."},
        {"a July year closed to its last month keeps its period 13", QDate(2026, 6, 30), 7, 202601, 202613, true,
         {QStringLiteral("D:202613-202613"), QStringLiteral("K:a.csv:202613-202613"), QStringLiteral("D:202613-202613"),
          QStringLiteral("K:c.csv:202613-202613")},
         "Zeitraum des Imports geändert nach dem Abschlussdatum (30.06.2026)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.closed = {c.closedTo, c.fiscalStartMonth};
        ImportRun run(defs, r);
        run.satzart = QStringLiteral("K");
        run.mode = ImportRun::DeleteAndImport;
        EXPECT_EQ(run.RunImport(c.from, c.to, true), c.result);
        EXPECT_EQ(r.calls, c.calls);
        if (c.line) {
            // The refusal or change line appears once per selected definition, that is twice,
            // because the closed-to date is read as each definition starts.
            EXPECT_EQ(run.protocol.count(QString::fromUtf8(c.line)), 2) << run.protocol.join(u'\n').toStdString();
        }
        EXPECT_TRUE(run.protocol.contains(c.result ? QStringLiteral("Erfolgreich Beendet.") : QStringLiteral("Beendet mit Fehlern.")));
    }
}

// Before an import of postings the deletion waits for records: a source without any deletes nothing, and the
// protocol says that nothing was changed.
TEST_F(ImportRunTest, DeletionBeforeAnImportWaitsForTheSourceToHoldRecords)
{
    // The importer never reports records and then fails. No deletion is called, and each
    // definition logs that the earlier import's postings were kept.
    rec.sourceHoldsRecords = false;
    rec.importResult = false;
    ImportRun run(defs, rec);
    run.satzart = QStringLiteral("K");
    run.mode = ImportRun::DeleteAndImport;
    EXPECT_FALSE(run.RunImport(202401, 202412, true));
    EXPECT_EQ(rec.calls, (QStringList{QStringLiteral("K:a.csv:202401-202412"), QStringLiteral("K:c.csv:202401-202412")}));
    EXPECT_EQ(run.protocol.count(QStringLiteral("- Nichts geändert: die Buchungen des früheren Imports bleiben erhalten.")), 2);
}

} // namespace
