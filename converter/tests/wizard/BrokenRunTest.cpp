// A run of the wizard killed (SIGKILL) after any of its step operations, inside that step's transaction: the
// client folder's protocol is the work file of the broken run, the main program's logon refuses the half-converted
// client with the reason, the next start of the converter names the client and says what to do, and the re-run ends
// with the figures of one clean run (and the client can be logged on to again). A run refused because the client is
// in use leaves the folder's protocol as it was.
#include "admin/logon/LogonProcess.h"
#include "admin/logon/RecordSessionLock.h"
#include "converter/run/RunProtocolFile.h"
#include "converter/run/TargetPreparation.h"
#include "converter/steps/StepContext.h"
#include "converter/tests/ClientFigures.h"
#include "converter/tests/wizard/WizardRun.h"
#include "converter/wizard/TKKonverter.h"
#include "converter/data/TDataModule1.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/SecondaryIndexes.h"
#include "tests/DbFixture.h"
#include "tests/KillRunner.h"
#include "tests/oldclient/OldClientFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace vamo::converter;

namespace {

const QString clientFolderName = QStringLiteral("7_Demo Altmandant GmbH");

// A converter started on a data root holding the demo old client below "alt"; its messages are collected.
struct ConverterStart : vamo::converter::test::ConverterSession {
    using ConverterSession::ConverterSession;
    // Through both pages into the demo client's folder (typed, as a re-run needs it), then "&Starten"; the
    // reassignment of the activity types a re-run shows is confirmed as proposed.
    static void run(TKKonverter& w)
    {
        w.BT_Weiter->click();
        w.ED_Nr->setText("7");
        w.ED_Ordner->setText(clientFolderName);
        w.ED_AdminPass->setText("geheim");
        w.BT_Weiter->click();
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
        QTimer reassignment;
        vamo::converter::test::confirmReassignment(reassignment, w);
        w.BT_Start->click();
    }
};

QString folderOf(const QString& root) { return root + "Mandanten/" + clientFolderName; }

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? vamo::codec::fromWin1252(f.readAll()) : QString();
}

// What the conversion wrote into the client: counts and sums per table.
QStringList figures(const QString& root)
{
    TsDatabase db;
    db.Open(folderOf(root) + "/BRQ.GDB", vamo::test::embeddedParams());
    QStringList lines = test::clientFigures([&db](const QString& sql) { return db.SelectRow(sql); });
    // The base record as the conversion leaves it.
    QStringList base;
    for (const QVariant& v : db.SelectRow("select PVARIATOR, KONTENRAHMEN, AKTBELEGNR, PSAISON from K_BASIS"))
        base << (v.isNull() ? QString("<null>") : v.toString());
    lines << "K_BASIS:" + base.join('/');
    // Secondary indexes left off by a run that was stopped.
    lines << "inactive indexes:" + vamo::db::SecondaryIndexes(db, {}, false).join(' ');
    db.Close();
    return lines;
}

// Every step operation by name, to stop the run after any of them.
std::vector<std::pair<QString, StepOperation*>> namedOperations(StepOperations& o)
{
    return {{"importDefinitions", &o.importDefinitions},
            {"importBaseData", &o.importBaseData},
            {"importCostCentres", &o.importCostCentres},
            {"importCostObjects", &o.importCostObjects},
            {"importCostTypes", &o.importCostTypes},
            {"importBabLines", &o.importBabLines},
            {"importBabCostTypes", &o.importBabCostTypes},
            {"importBabSurcharges", &o.importBabSurcharges},
            {"importIdents", &o.importIdents},
            {"importSeasons", &o.importSeasons},
            {"importActivityTypes", &o.importActivityTypes},
            {"importQuantities", &o.importQuantities},
            {"importCosts", &o.importCosts},
            {"importAccountAssignmentKeys", &o.importAccountAssignmentKeys},
            {"importAccruals", &o.importAccruals},
            {"importSurcharges", &o.importSurcharges},
            {"importAllocations", &o.importAllocations},
            {"importDistributions", &o.importDistributions},
            {"importApportionments", &o.importApportionments},
            {"importPostings", &o.importPostings},
            {"exportIlvPostings", &o.exportIlvPostings},
            {"importIdentPostings", &o.importIdentPostings},
            {"importImportTables", &o.importImportTables}};
}

const QString lastStep = QStringLiteral("convertCostCentreManagers");

// The main program's logon to the client as ADMIN (the converter's administrator password): the messages it shows
// and whether it logged on.
struct MainProgramLogon {
    QStringList shown;
    bool loggedOn = false;
};
MainProgramLogon logOnInMainProgram(const QString& root)
{
    MainProgramLogon result;
    const QString program = BasisDefs().GetValue("ProgName");
    BasisDefs().SetValue("ProgName", "VAMO");
    BasisDefs().List("Mandant").clear();
    setMessageSeam([&result](const MessageRequest& r) {
        result.shown << r.text;
        return int(mrOk);
    });
    TsDatabase session;
    vamo::logon::RecordSessionLock lock;
    vamo::logon::LogonProcess::Environment env;
    env.dataRoot = root;
    env.shippedDir = root;
    env.connect.fallbackPorts = {};
    env.connect.allowPrivateServer = false;
    env.db = &session;
    env.lock = &lock;
    vamo::logon::LogonProcess logon(env);
    logon.LoadClientList();
    logon.setCurrent(logon.rowOfFolder(clientFolderName));
    if (logon.current() >= 0)
        result.loggedOn = logon.Logon("ADMIN", "geheim").next == vamo::logon::LogonProcess::Next::Accept;
    else
        result.shown << "not listed";
    session.Close();
    setMessageSeam({});
    BasisDefs().List("Mandant").clear();
    BasisDefs().SetValue("ProgName", program);
    return result;
}

QString newDataRoot(const QTemporaryDir& dir)
{
    const QString root = dir.path() + "/";
    vamo::test::writeDemoOldClient(root + "alt");
    QFile::link(qEnvironmentVariable("VAMO_SOURCE_DIR") + "/db/MetaDaten", root + "MetaDaten");
    return root;
}

} // namespace

TEST(ConverterBrokenRun, Child)
{
    const QString root = vamo::test::killDatabase();
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    ConverterStart start(root);
    TKKonverter w(start.setup([](StepContext& c) {
        StepOperations ops = makeStepOperations(c);
        // Stops at the kill point after the operation has written, before its step commits.
        for (auto& [name, op] : namedOperations(ops))
            *op = [name, done = *op](const QString& folder) {
                const bool ok = done(folder);
                vamo::test::stopHere(name);
                return ok;
            };
        ops.convertCostCentreManagers = [done = ops.convertCostCentreManagers] {
            const bool ok = done();
            vamo::test::stopHere(lastStep);
            return ok;
        };
        return ops;
    }));
    // The named points of the new client's creation and of the removal of a broken run's rests.
    w.target().Hook = [](const QString& point) { vamo::test::stopHere(point); };
    w.run().Hook = [](const QString& point) { vamo::test::stopHere(point); };
    ConverterStart::run(w);
    vamo::test::sayFinished();
}

namespace {

// Where a killed run starts: a new client, a new client into an empty folder that is there, or an existing client
// converted again.
enum class Start { NewClient, EmptyFolder, Converted };

// A run, or several in a row, each killed at its point.
struct Kill {
    Start start = Start::Converted;
    QStringList points;
};

// Each run killed at its point (into a new client, or into an existing one converted again; several kills in a
// row on the same client): the next start names the broken run and the re-run gives the figures of one clean run.
void killAndConvertAgain(const std::vector<Kill>& kills)
{
    // The figures of one clean run.
    QTemporaryDir cleanDir;
    const QString cleanRoot = newDataRoot(cleanDir);
    {
        ConverterStart start(cleanRoot);
        TKKonverter w(start.setup());
        ConverterStart::run(w);
    }
    const QStringList clean = figures(cleanRoot);
    ASSERT_TRUE(clean.value(0).startsWith("K_BUCH=")) << clean.join('\n').toStdString();
    ASSERT_GT(clean.value(0).mid(7).section(QLatin1Char('/'), 0, 0).toDouble(), 0);

    for (const Kill& kill : kills) {
        static const char* const starts[] = {"a new client", "a new client into an empty folder",
                                             "an existing client converted again"};
        SCOPED_TRACE(std::string(starts[int(kill.start)]) + ", killed after " + kill.points.join(", then ").toStdString());
        QTemporaryDir dir;
        const QString root = newDataRoot(dir);
        const QString folder = folderOf(root);
        if (kill.start == Start::Converted) {
            ConverterStart start(root);
            TKKonverter w(start.setup());
            ConverterStart::run(w);
            ASSERT_TRUE(fileText(folder + "/VamoKonvertProtokoll.txt").contains("Konvertierung erfolgreich beendet."));
        } else if (kill.start == Start::EmptyFolder) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        for (const QString& point : kill.points) {
            const vamo::test::KilledChild killed = vamo::test::killChildWhen(
                QStringLiteral("ConverterBrokenRun.Child"),
                {{QString::fromLatin1(vamo::test::kKillDatabase), root},
                 {QString::fromLatin1(vamo::test::kKillPoint), point}},
                [](const QByteArray& out) { return out.contains("stopped\n"); });
            ASSERT_TRUE(killed.reached) << point.toStdString() << "\n" << killed.output.toStdString();
        }
        // A creation stopped while its client was put in place: the client is not there as far as vamo knows.
        const bool placing = kill.points.last().startsWith("placed ");

        // No protocol of the folder claims a success; the work file holds the broken run's lines.
        EXPECT_FALSE(QFileInfo::exists(folder + "/VamoKonvertProtokoll.txt"));
        const QString work = fileText(folder + "/" + RunningProtocolFileName);
        EXPECT_FALSE(work.isEmpty());
        EXPECT_FALSE(work.contains("Konvertierung erfolgreich beendet.")) << work.toStdString();

        // The main program does not open the half-converted client: its logon says why.
        const MainProgramLogon refused = logOnInMainProgram(root);
        EXPECT_FALSE(refused.loggedOn);
        ASSERT_EQ(refused.shown.size(), 1) << refused.shown.join('\n').toStdString();
        if (placing) {
            EXPECT_EQ(refused.shown[0], "not listed");
        } else {
            EXPECT_TRUE(refused.shown[0].contains("Die Konvertierung des Mandanten '" + clientFolderName +
                                                  "' wurde abgebrochen"))
                << refused.shown[0].toStdString();
            EXPECT_TRUE(refused.shown[0].contains("Konverter erneut")) << refused.shown[0].toStdString();
        }

        // The next start names the client; the re-run completes it.
        ConverterStart next(root);
        TKKonverter w(next.setup());
        ASSERT_EQ(next.asked.size(), 1) << next.asked.join('\n').toStdString();
        const QString named = placing ? "Die Neuanlage des Mandanten '" : "Die Konvertierung des Mandanten '";
        EXPECT_TRUE(next.asked[0].contains(named + clientFolderName + "' wurde abgebrochen"))
            << next.asked[0].toStdString();
        EXPECT_TRUE(next.asked[0].contains("erneut")) << next.asked[0].toStdString();
        next.asked.clear();
        ConverterStart::run(w);
        const QStringList lines = w.RE_1->toPlainText().split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.value(lines.size() - 1), "Konvertierung erfolgreich beendet.") << lines.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + RunningProtocolFileName));
        EXPECT_TRUE(fileText(folder + "/VamoKonvertProtokoll.txt").contains("Konvertierung erfolgreich beendet."));
        EXPECT_EQ(figures(root), clean);
        EXPECT_TRUE(BrokenRuns(root + "Mandanten").empty());
        EXPECT_TRUE(UnfinishedCreations(root + "Mandanten").isEmpty());
        const MainProgramLogon completed = logOnInMainProgram(root);
        EXPECT_TRUE(completed.loggedOn) << completed.shown.join('\n').toStdString();
        EXPECT_FALSE(completed.shown.join('\n').contains("Konvertierung")) << completed.shown.join('\n').toStdString();
    }
}

void killAndConvertAgain(const std::vector<std::pair<bool, QString>>& kills)
{
    std::vector<Kill> runs;
    for (const auto& [existing, point] : kills)
        runs.push_back({existing ? Start::Converted : Start::NewClient, {point}});
    killAndConvertAgain(runs);
}

// The existing client's kill points of the step operations from `first` to before `last` (by their order in the run).
std::vector<std::pair<bool, QString>> existingClientKills(int first, int last)
{
    StepOperations names;
    const auto named = namedOperations(names);
    std::vector<std::pair<bool, QString>> kills;
    for (int i = first; i < last && i < int(named.size()); ++i)
        kills.push_back({true, named[std::size_t(i)].first});
    return kills;
}

} // namespace

// A new client killed in its first step and in its posting step, an existing client in its posting step.
TEST(ConverterBrokenRun, TheNextStartNamesTheBrokenRunAndTheReRunCompletesIt)
{
    killAndConvertAgain({{false, "importDefinitions"}, {false, "importPostings"}, {true, "importPostings"}});
}

// A new client killed once it is in place, before its conversion began, and one killed while it was put into an
// existing empty folder (its database moved, its client file not): neither is a client vamo opens, and the re-run
// completes it as a new client. An existing client killed in its posting step and then in the removal of that run's
// rests with the indexes off: the re-run ends with every index on.
TEST(ConverterBrokenRun, KilledInThePlacingOrInTheRemovalOfRestsTheReRunCompletesIt)
{
    killAndConvertAgain({Kill{Start::NewClient, {"in place"}}, Kill{Start::EmptyFolder, {"placed BRQ.GDB"}},
                         Kill{Start::Converted, {"importPostings", "indexes off"}}});
}

// An existing client converted again, killed in each of its other steps (three suites, which run side by side).
TEST(ConverterBrokenRunMasterData, KilledInEachStepTheReRunCompletesIt)
{
    killAndConvertAgain(existingClientKills(0, 11));
}

TEST(ConverterBrokenRunValues, KilledInEachStepTheReRunCompletesIt)
{
    killAndConvertAgain(existingClientKills(11, 19));
}

TEST(ConverterBrokenRunLastSteps, KilledInEachStepTheReRunCompletesIt)
{
    std::vector<std::pair<bool, QString>> kills = existingClientKills(20, 100);
    kills.push_back({true, lastStep});
    killAndConvertAgain(kills);
}

// The client open in vamo (another connection): the run is refused, and the folder keeps the protocol of the
// conversion that made it.
TEST(ConverterBrokenRun, ARefusedRunKeepsTheFoldersProtocol)
{
    QTemporaryDir dir;
    const QString root = newDataRoot(dir);
    const QString protocolPath = folderOf(root) + "/VamoKonvertProtokoll.txt";
    ConverterStart start(root);
    {
        TKKonverter w(start.setup());
        ConverterStart::run(w);
    }
    const QString before = fileText(protocolPath);
    ASSERT_TRUE(before.contains("Konvertierung erfolgreich beendet.")) << before.toStdString();
    TsDatabase session;
    session.Open(folderOf(root) + "/BRQ.GDB", vamo::test::embeddedParams());
    TKKonverter w(start.setup());
    ConverterStart::run(w);
    session.Close();
    EXPECT_TRUE(w.RE_1->toPlainText().contains("fehlgeschlagen")) << w.RE_1->toPlainText().toStdString();
    EXPECT_EQ(fileText(protocolPath), before);
    EXPECT_FALSE(QFileInfo::exists(folderOf(root) + "/" + RunningProtocolFileName));
}

// A re-run of an existing client that stops before its end, by a failed step or by a cancel the user confirms in
// the ident postings: the client stays marked as broken off, the end and the next start say so with the advice of
// a killed run, and vamo's logon refuses it. The same window, back on its first page, then converts it again.
TEST(ConverterBrokenRun, ACancelledOrFailedRunLeavesTheClientMarkedAndTheNextRunCompletesIt)
{
    QTemporaryDir cleanDir;
    const QString cleanRoot = newDataRoot(cleanDir);
    {
        ConverterStart start(cleanRoot);
        TKKonverter w(start.setup());
        ConverterStart::run(w);
    }
    const QStringList clean = figures(cleanRoot);

    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "a step failed");
        QTemporaryDir dir;
        const QString root = newDataRoot(dir);
        const QString folder = folderOf(root);
        ConverterStart start(root);
        {
            TKKonverter w(start.setup());
            ConverterStart::run(w);
        }
        ASSERT_TRUE(fileText(folder + "/VamoKonvertProtokoll.txt").contains("Konvertierung erfolgreich beendet."));

        TKKonverter* wizard = nullptr;
        bool stopped = false;
        TKKonverter w(start.setup([&](StepContext& c) {
            StepOperations ops = makeStepOperations(c);
            ops.importIdentPostings = [&, done = ops.importIdentPostings](const QString& from) {
                const bool ok = done(from);
                if (stopped)
                    return ok;
                stopped = true;
                if (!cancel)
                    return false;
                wizard->close(); // "Konvertierung wirklich abbrechen?" answered Ja
                return ok;
            };
            return ops;
        }));
        wizard = &w;
        start.asked.clear();
        ConverterStart::run(w);
        ASSERT_TRUE(stopped);
        EXPECT_FALSE(w.RE_1->toPlainText().contains("Konvertierung erfolgreich beendet."));
        EXPECT_FALSE(QFileInfo::exists(folder + "/VamoKonvertProtokoll.txt"));
        EXPECT_TRUE(fileText(folder + "/" + RunningProtocolFileName).contains("Konvertierung abgebrochen"));
        ASSERT_FALSE(start.asked.isEmpty());
        EXPECT_TRUE(start.asked.last().contains("Die Konvertierung des Mandanten '" + clientFolderName +
                                                "' wurde abgebrochen"))
            << start.asked.join('\n').toStdString();
        EXPECT_TRUE(start.asked.last().contains("erneut")) << start.asked.last().toStdString();
        const std::vector<BrokenRun> broken = BrokenRuns(root + "Mandanten");
        ASSERT_EQ(broken.size(), 1u);
        EXPECT_EQ(broken[0].folder, clientFolderName);
        const MainProgramLogon refused = logOnInMainProgram(root);
        EXPECT_FALSE(refused.loggedOn);
        EXPECT_TRUE(refused.shown.join('\n').contains("wurde abgebrochen")) << refused.shown.join('\n').toStdString();

        // Back to the first page and through it again: the run starts and completes the client.
        setMessageSeam([&start](const MessageRequest& r) {
            start.asked << r.text;
            return int(mrYes);
        });
        start.asked.clear();
        w.BT_Zurueck->click();
        w.BT_Zurueck->click();
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Pfad);
        ConverterStart::run(w);
        EXPECT_FALSE(start.asked.join('\n').contains("Konvertierung abgebrochen!")) << start.asked.join('\n').toStdString();
        const QStringList lines = w.RE_1->toPlainText().split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(lines.value(lines.size() - 1), "Konvertierung erfolgreich beendet.") << lines.join('\n').toStdString();
        EXPECT_TRUE(fileText(folder + "/VamoKonvertProtokoll.txt").contains("Konvertierung erfolgreich beendet."));
        EXPECT_TRUE(BrokenRuns(root + "Mandanten").empty());
        EXPECT_EQ(figures(root), clean);
    }
}

// A run stopped after its end line, before its work protocol became the folder's protocol: the next start finishes
// it instead of naming a broken run whose last line says it ended.
TEST(ConverterBrokenRun, ARunStoppedAfterItsEndLineIsFinishedAtTheNextStart)
{
    for (const QString& end : {QString("Konvertierung erfolgreich beendet."),
                               QString("Konvertierung mit Fehlern beendet (2 Fehler).")}) {
        SCOPED_TRACE(end.toStdString());
        QTemporaryDir dir;
        const QString root = newDataRoot(dir);
        const QString folder = folderOf(root);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile work(folder + "/" + RunningProtocolFileName);
        ASSERT_TRUE(work.open(QIODevice::WriteOnly));
        work.write(vamo::codec::toWin1252("Version: 3\nKonvertierung Mandant: Demo\n\n" + end + "\n"));
        work.close();
        ConverterStart start(root);
        TKKonverter w(start.setup());
        EXPECT_TRUE(start.asked.isEmpty()) << start.asked.join('\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + RunningProtocolFileName));
        EXPECT_TRUE(fileText(folder + "/VamoKonvertProtokoll.txt").contains(end));
        EXPECT_TRUE(BrokenRuns(root + "Mandanten").empty());
    }
}
