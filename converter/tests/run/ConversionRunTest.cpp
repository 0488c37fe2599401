// The conversion run on a test step table: order, step bar, abort texts, transactions, end texts, cancel.
#include "converter/run/ConversionRun.h"
#include "admin/logon/ForcedWritesRecovery.h"
#include "converter/tests/ConverterTestSupport.h"
#include "framework/db/ForcedWrites.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>

#include <gtest/gtest.h>

using namespace vamo::converter;
using namespace vamo::logon;

namespace {

// The run's callbacks write into the fixture's lists, so each test reads the protocol, the
// operations called, the progress bar positions and the button caption afterwards.
struct RunFixture {
    test::ConverterDb db;
    ConversionRun run{db.dm};
    QStringList protocol;
    QStringList calls;
    std::vector<std::pair<int, int>> positions;
    QString caption;
    QHash<QString, std::function<bool(const QString&)>> behaviour; // per operation name; default: true

    RunFixture()
    {
        run.Log = [this](const QString& line) { protocol << line; };
        run.ClearProtocol = [this] { protocol.clear(); };
        run.StepProgress = [this](int p, int m) { positions.emplace_back(p, m); };
        run.AbortCaption = [this](const QString& c) { caption = c; };
        // The real target preparation is replaced: it only sets the client folder, which the run
        // later logs as "Zielpfad".
        run.PrepareTarget = [this](bool) {
            run.ClientFolder = QStringLiteral("/ziel/7_Demo");
            return true;
        };
        StepOperations ops;
        // Each operation records "name@folder" and answers with the behaviour set for its name, or
        // true when none is set.
        const auto op = [this](const QString& name) {
            return [this, name](const QString& folder) {
                calls << name + QLatin1Char('@') + folder;
                const auto b = behaviour.value(name);
                return b ? b(folder) : true;
            };
        };
        ops.importDefinitions = op("Definitionen");
        ops.importBaseData = op("Basisdaten");
        ops.importCostCentres = op("Kostenstellen");
        ops.importCostObjects = op("Kostentraeger");
        ops.importCostTypes = op("Kostenarten");
        ops.importBabLines = op("BabZeilen");
        ops.importBabCostTypes = op("BabKostenarten");
        ops.importBabSurcharges = op("BabZuschlaege");
        ops.importIdents = op("Ident");
        ops.importSeasons = op("Saison");
        ops.importActivityTypes = op("Leistungsarten");
        ops.importQuantities = op("Mengen");
        ops.importCosts = op("Kosten");
        ops.importAccountAssignmentKeys = op("Kontier");
        ops.importAccruals = op("Abgrenzungen");
        ops.importSurcharges = op("Zuschlaege");
        ops.importAllocations = op("Verrechnung");
        ops.importDistributions = op("Verteilungen");
        ops.importApportionments = op("Umlagen");
        ops.importPostings = op("Buchungen");
        ops.exportIlvPostings = op("IlvExport");
        ops.importIdentPostings = op("Identbuchungen");
        ops.importImportTables = op("ImportTabellen");
        // This operation takes no folder, so only its name is recorded.
        ops.convertCostCentreManagers = [this] {
            calls << QStringLiteral("KstLeiter");
            const auto b = behaviour.value(QStringLiteral("KstLeiter"));
            return b ? b(QString()) : true;
        };
        run.Steps = standardStepTable(ops);
    }

    // Three business years, 1995 to 1997, each with its own old folder KOST95 to KOST97; index 2
    // makes 1997 the current year.
    RunInput input(int current = 2) const
    {
        RunInput in;
        for (int i = 0; i < 3; ++i)
            in.years.push_back({1995 + i, i, QStringLiteral("01.01.%1").arg(1995 + i), QStringLiteral("31.12.%1").arg(1995 + i),
                                QStringLiteral("/alt/KOST9%1").arg(5 + i)});
        in.checked = {true, true, true};
        in.currentIndex = current;
        in.version = "1.0.0";
        in.oldClientName = "Demo Altmandant GmbH";
        in.importImportedPostings = false;
        in.operatorName = "ADMIN";
        return in;
    }

    // Writes one seasonal key row in the step's transaction.
    bool writeRow(int no)
    {
        db.dm.PrepareTable("K_SAISON", 1);
        db.dm.InsertStatement(1).SetParam("SAISONNR", no);
        return db.dm.ExecInsert(1, true);
    }
};

} // namespace

// A dry run logs the header, splits the years by their checked flag and calls no operation; it
// leaves the database unconnected.
TEST(ConverterRun, DryRunWritesTheHeaderOnly)
{
    RunFixture f;
    RunInput in = f.input();
    in.checked = {true, false, true};
    EXPECT_EQ(f.run.Run(true, in), ConversionRun::Outcome::DryRun);
    EXPECT_EQ(f.protocol, (QStringList{"Version: 1.0.0", "Konvertierung Mandant: Demo Altmandant GmbH",
                                       "Aktuelles Jahr: 01.01.1997 - 31.12.1997", " ",
                                       "Buchungen folgender Jahre übernehmen: ", "01.01.1995 - 31.12.1995",
                                       "01.01.1997 - 31.12.1997",
                                       "Buchungen folgender Jahre nicht übernehmen (Buchungen aus einer früheren "
                                       "Konvertierung bleiben unverändert erhalten): ",
                                       "01.01.1996 - 31.12.1996",
                                       "Importierte-Buchungen des aktuellen Jahres werden nicht übernommen."}));
    // CheckedYears counts the checked years, 1995 and 1997 here.
    EXPECT_EQ(f.run.CheckedYears, 2);
    EXPECT_EQ(f.run.YearStart, QDate(1997, 1, 1));
    EXPECT_TRUE(f.calls.isEmpty());
    EXPECT_FALSE(f.db.dm.IBDB.Connected());
}

TEST(ConverterRun, RealRunInOrderWithEarlierYearsAndSuccess)
{
    RunFixture f;
    RunInput in = f.input();
    // All steps run on the current year's folder; each earlier checked year adds only the three
    // posting steps, and the cost centre managers are converted once at the end.
    in.checked = {false, true, true}; // 1995 is not taken over
    EXPECT_EQ(f.run.Run(false, in), ConversionRun::Outcome::Success);
    const QStringList expected = {
        "Definitionen@/alt/KOST97", "Basisdaten@/alt/KOST97", "Kostenstellen@/alt/KOST97", "Kostentraeger@/alt/KOST97",
        "Kostenarten@/alt/KOST97", "BabZeilen@/alt/KOST97", "BabKostenarten@/alt/KOST97", "BabZuschlaege@/alt/KOST97",
        "Ident@/alt/KOST97", "Saison@/alt/KOST97", "Leistungsarten@/alt/KOST97", "Mengen@/alt/KOST97", "Kosten@/alt/KOST97",
        "Kontier@/alt/KOST97", "Abgrenzungen@/alt/KOST97", "Zuschlaege@/alt/KOST97", "Verrechnung@/alt/KOST97",
        "Verteilungen@/alt/KOST97", "Umlagen@/alt/KOST97", "Buchungen@/alt/KOST97", "IlvExport@/alt/KOST97",
        "Identbuchungen@/alt/KOST97", "ImportTabellen@/alt/KOST97", "Buchungen@/alt/KOST96", "IlvExport@/alt/KOST96",
        "Identbuchungen@/alt/KOST96", "KstLeiter"};
    EXPECT_EQ(f.calls, expected);
    std::vector<int> bar;
    // Every position is reported against a maximum of 24; the bar starts at 0 and then runs from 2
    // to 24.
    for (const auto& [p, m] : f.positions) {
        EXPECT_EQ(m, 24);
        bar.push_back(p);
    }
    EXPECT_EQ(bar, (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
    EXPECT_EQ(f.protocol.last(), "Konvertierung erfolgreich beendet.");
    EXPECT_TRUE(f.protocol.contains("Zielpfad: /ziel/7_Demo"));
    EXPECT_TRUE(f.protocol.contains("Importiere Buchungen aus Geschäftsjahr 01.01.1996 - 31.12.1996"));
    EXPECT_FALSE(f.protocol.contains("Importiere Buchungen aus Geschäftsjahr 01.01.1995 - 31.12.1995"));
    EXPECT_EQ(f.caption, "&Beenden");
    // RunState is 2 after a finished run, as after a failed one below.
    EXPECT_EQ(f.run.RunState, 2);
    EXPECT_FALSE(f.db.dm.IBDB.Connected());
}

TEST(ConverterRun, AFailedStepEndsWithItsAbortTextAndKeepsNothing)
{
    // Several operations share one abort text: both BAB operations name the BAB lines, and the
    // definitions step names BRQDEF.
    const std::vector<std::pair<QString, QString>> cases = {
        {"Basisdaten", " => Konvertierung abgebrochen bei Basisdaten!"},
        {"Definitionen", " => Konvertierung abgebrochen bei BRQDEF!"},
        {"BabKostenarten", " => Konvertierung abgebrochen bei BAB-Zeilen!"},
        {"BabZuschlaege", " => Konvertierung abgebrochen bei BAB-Zeilen!"},
        {"IlvExport", " => Konvertierung abgebrochen bei Buchungen!"},
        {"KstLeiter", " => Konvertierung abgebrochen beim Umsetzen der Kst-Leiter!"},
    };
    for (const auto& [failing, text] : cases) {
        RunFixture f;
        // The failing operation writes a row and logs its own text before it fails, so the test
        // can check that both the row and the text are handled.
        f.behaviour[failing] = [&f](const QString&) {
            f.writeRow(77);
            f.protocol << "eigener Fehlertext";
            return false;
        };
        EXPECT_EQ(f.run.Run(false, f.input()), ConversionRun::Outcome::Failed) << failing.toStdString();
        EXPECT_EQ(f.protocol.last(), text) << failing.toStdString();
        // The operation's own text stays in the protocol, two lines before the abort text.
        EXPECT_EQ(f.protocol[f.protocol.size() - 3], "eigener Fehlertext");
        EXPECT_EQ(f.calls.last().section('@', 0, 0), failing);
        EXPECT_EQ(f.caption, "&Abbrechen");
        EXPECT_EQ(f.run.RunState, 2);
        EXPECT_FALSE(f.db.dm.IBDB.Connected());
        // The row written by the failed step is rolled back with that step.
        EXPECT_EQ(f.db.client.value("select count(*) from K_SAISON where SAISONNR = 77").toInt(), 0) << failing.toStdString();
    }
}

TEST(ConverterRun, CommittedStepsStayAndErrorsAreCounted)
{
    RunFixture f;
    // A successful step commits its row, and the row stays even though the run later ends with
    // errors.
    f.behaviour["Saison"] = [&f](const QString&) { return f.writeRow(55); };
    // An error logged by an operation that still answers true turns the run's outcome into
    // WithErrors and is counted in the end line.
    f.behaviour["Mengen"] = [&f](const QString&) {
        f.db.dm.LogError("Datei KLART020.DAT konnte nicht geöffnet werden!");
        return true;
    };
    EXPECT_EQ(f.run.Run(false, f.input()), ConversionRun::Outcome::WithErrors);
    EXPECT_EQ(f.protocol.last(), "Konvertierung mit Fehlern beendet (1 Fehler).");
    EXPECT_EQ(f.db.client.value("select count(*) from K_SAISON where SAISONNR = 55").toInt(), 1);

    // A table without its conversion never ends as a clean conversion either.
    RunFixture missing;
    // Clearing the run function of the first part of step 4 leaves that step without a conversion,
    // which is logged and counted as an error.
    missing.run.Steps.steps[4].parts[0].run = {};
    EXPECT_EQ(missing.run.Run(false, missing.input()), ConversionRun::Outcome::WithErrors);
    EXPECT_TRUE(missing.protocol.contains("Umsetzung nicht vorhanden: Importiere BAB-Zeilen"));
}

TEST(ConverterRun, QuietEnds)
{
    RunFixture noYear;
    // Index 7 names no year in the input, so the run ends without logging or calling anything.
    EXPECT_EQ(noYear.run.Run(false, noYear.input(7)), ConversionRun::Outcome::Quiet);
    EXPECT_TRUE(noYear.protocol.isEmpty());
    EXPECT_TRUE(noYear.calls.isEmpty());

    RunFixture answeredNo;
    // Declining the target preparation ends the run quietly; the protocol is cleared first, so the
    // old line is gone.
    answeredNo.run.PrepareTarget = [](bool) { return false; };
    answeredNo.protocol << "alt";
    EXPECT_EQ(answeredNo.run.Run(false, answeredNo.input()), ConversionRun::Outcome::Quiet);
    EXPECT_TRUE(answeredNo.protocol.isEmpty());
    EXPECT_FALSE(answeredNo.db.dm.IBDB.Connected());
}

TEST(ConverterRun, CancelAndClosingDuringARun)
{
    RunFixture f;
    // QueryClose asks its question only during a run; with no run it allows closing at once.
    EXPECT_TRUE(f.run.QueryClose([] { return true; })); // no run: closing allowed
    bool askedNo = false;
    f.behaviour["Kostenstellen"] = [&](const QString&) {
        // Answering no during a run refuses closing and requests no cancel.
        EXPECT_FALSE(f.run.QueryClose([&] {
            askedNo = true;
            return false;
        }));
        EXPECT_FALSE(f.run.CancelRequested);
        // Answering yes still refuses closing while the step runs, but requests a cancel, which
        // ends the run as failed once the step returns.
        EXPECT_FALSE(f.run.QueryClose([] { return true; }));
        f.writeRow(66); // the cancelled step keeps nothing
        return true;
    };
    EXPECT_EQ(f.run.Run(false, f.input()), ConversionRun::Outcome::Failed);
    EXPECT_TRUE(askedNo);
    EXPECT_EQ(f.calls.last(), "Kostenstellen@/alt/KOST97");
    EXPECT_EQ(f.protocol.last(), " => Konvertierung abgebrochen bei Kostenstellen!");
    EXPECT_TRUE(f.protocol.contains("Konvertierung abgebrochen!"));
    EXPECT_EQ(f.db.client.value("select count(*) from K_SAISON where SAISONNR = 66").toInt(), 0);
    EXPECT_TRUE(f.run.QueryClose([] { return false; })); // after the run, closing is allowed again
}

TEST(ConverterRun, ACancelInsideAStepEndsItWithItsAbortText)
{
    RunFixture f;
    f.behaviour["Saison"] = [&](const QString&) {
        f.run.CancelRequested = true;
        // CheckCancel with a cancel requested ends the current step; the abort text names the
        // seasonal key step, and "Konvertierung abgebrochen!" stands three lines before it.
        f.run.CheckCancel(); // the step's test before its next record
        return true;
    };
    EXPECT_EQ(f.run.Run(false, f.input()), ConversionRun::Outcome::Failed);
    EXPECT_EQ(f.protocol.last(), " => Konvertierung abgebrochen bei Saisonschlüssel!");
    EXPECT_EQ(f.protocol[f.protocol.size() - 3], "Konvertierung abgebrochen!");
}

// The run's own client database is written without forced writes; a database named on the command line keeps
// them; either way they are on again when the run ends, also after a failed step.
TEST(ConverterRun, ForcedWritesOffOnlyWhileTheRunWritesItsOwnDatabase)
{
    struct Case {
        bool bulk;
        bool stepFails;
    };
    // Two cases write the run's own database, once with a failing step; the third writes a
    // database that keeps forced writes on.
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
        RunFixture f;
        QTemporaryDir clientFolder;
        f.run.PrepareTarget = [&](bool) {
            f.run.ClientFolder = clientFolder.path();
            return true;
        };
        f.run.BulkWrites = c.bulk;
        std::optional<bool> during;
        bool markedDuring = false;
        f.behaviour["Kostenstellen"] = [&](const QString&) {
            // The state is read in the middle of the run, while the step is running.
            during = ForcedWrites(f.db.dm.DatabaseName, f.db.dm.ConnectParams);
            markedDuring = QFileInfo::exists(clientFolder.filePath(ForcedWritesMarkName));
            return !c.stepFails;
        };
        const auto outcome = f.run.Run(false, f.input());
        EXPECT_EQ(outcome, c.stepFails ? ConversionRun::Outcome::Failed : ConversionRun::Outcome::Success)
            << f.protocol.join('\n').toStdString();
        ASSERT_TRUE(during.has_value());
        // Forced writes are off during the run only for BulkWrites, and on again afterwards in
        // every case.
        EXPECT_EQ(*during, !c.bulk) << c.bulk << c.stepFails;
        EXPECT_TRUE(ForcedWrites(f.db.dm.DatabaseName, f.db.dm.ConnectParams)) << c.bulk << c.stepFails;
        // While they are off the client folder carries the mark; it goes with them.
        EXPECT_EQ(markedDuring, c.bulk);
        EXPECT_FALSE(QFileInfo::exists(clientFolder.filePath(ForcedWritesMarkName)));
    }
}

// A database left without forced writes (the converter was killed while it converted) is found by its mark at the
// next start and switched back; a mark whose database cannot be reached stays and is reported.
TEST(ConverterRun, ForcedWritesLeftOffByACrashAreSwitchedBackAtTheNextStart)
{
    test::ConverterDb db;
    // Forced writes are switched here with the connection closed.
    db.client.db().Close();
    QTemporaryDir root;
    QDir(root.path()).mkpath("Mandanten/7_Demo");
    QDir(root.path()).mkpath("Mandanten/8_Weg");
    const QString folder = root.filePath("Mandanten/7_Demo");
    SetForcedWrites(db.client.path(), db.dm.ConnectParams, false);
    MarkWithoutForcedWrites(folder, db.client.path());
    // This mark names a database file that does not exist.
    MarkWithoutForcedWrites(root.filePath("Mandanten/8_Weg"), root.filePath("Mandanten/8_Weg/BRQ.GDB"));
    ASSERT_FALSE(ForcedWrites(db.client.path(), db.dm.ConnectParams));

    // RestoreForcedWrites scans the client folders below the given folder for marks and returns
    // one line for each mark it found.
    const QStringList lines = RestoreForcedWrites(root.filePath("Mandanten"), db.dm.ConnectParams);
    EXPECT_TRUE(ForcedWrites(db.client.path(), db.dm.ConnectParams));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(ForcedWritesMarkName)));
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "Forced Writes wieder eingeschaltet: " + db.client.path());
    EXPECT_TRUE(lines[1].startsWith("Forced Writes nicht wieder eingeschaltet: ")) << lines[1].toStdString();
    // A mark whose database could not be switched back stays in place.
    EXPECT_TRUE(QFileInfo::exists(root.filePath("Mandanten/8_Weg/" + ForcedWritesMarkName)));
    // The connection closed at the start is reopened.
    db.client.db().Open(db.client.path(), db.dm.ConnectParams);
}
