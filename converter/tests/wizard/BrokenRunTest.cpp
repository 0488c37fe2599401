// A run of the wizard killed (SIGKILL) after any of its step operations, inside that step's transaction: the
// client folder's protocol is the work file of the broken run, the main program's logon refuses the half-converted
// client with the reason, the next start of the converter names the client and says what to do, and the re-run ends
// with the figures of one clean run (and the client can be logged on to again). A run refused because the client is
// in use leaves the folder's protocol as it was.
#include "admin/logon/LogonProcess.h"
#include "admin/logon/RecordSessionLock.h"
#include "converter/run/RunProtocolFile.h"
#include "converter/steps/StepContext.h"
#include "converter/tests/ClientFigures.h"
#include "converter/wizard/TKKonverter.h"
#include "converter/data/TDataModule1.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/MessageDialog.h"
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
struct ConverterStart {
    QString root;
    TDataModule1 dm;
    QStringList asked;
    explicit ConverterStart(const QString& dataRoot) : root(dataRoot)
    {
        BasisDefs().List("Mandant").clear();
        setMessageSeam([this](const MessageRequest& r) {
            asked << r.text;
            return int(mrYes);
        });
    }
    ~ConverterStart()
    {
        setMessageSeam({});
        BasisDefs().List("Mandant").clear();
    }
    TKKonverter::Setup setup(std::function<StepOperations(StepContext&)> steps = makeStepOperations)
    {
        TKKonverter::Setup s;
        s.dataModule = &dm;
        s.startFolder = root + "alt/DATEN/KOST97";
        s.dataRoot = root;
        s.stepOperations = std::move(steps);
        s.environment.fallbackPorts = {};
        s.environment.allowPrivateServer = false;
        return s;
    }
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
        reassignment.setInterval(10);
        QObject::connect(&reassignment, &QTimer::timeout, [&w] {
            if (w.NO_Gesamt->currentWidget() != w.TS_LeistungZuord)
                return;
            if (w.BT_Zuordnen->isEnabled())
                w.BT_Zuordnen->click();
            else if (w.BT_Weiter->isEnabled())
                w.BT_Weiter->click();
        });
        reassignment.start();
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
    ConverterStart::run(w);
    vamo::test::sayFinished();
}

namespace {

// Each run killed at its point (into a new client, or into an existing one converted again): the next start names
// the broken run and the re-run gives the figures of one clean run.
void killAndConvertAgain(const std::vector<std::pair<bool, QString>>& kills)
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

    for (const auto& [existing, point] : kills) {
        SCOPED_TRACE((existing ? "an existing client converted again, killed after " : "a new client, killed after ") +
                     point.toStdString());
        QTemporaryDir dir;
        const QString root = newDataRoot(dir);
        const QString folder = folderOf(root);
        if (existing) {
            ConverterStart start(root);
            TKKonverter w(start.setup());
            ConverterStart::run(w);
            ASSERT_TRUE(fileText(folder + "/VamoKonvertProtokoll.txt").contains("Konvertierung erfolgreich beendet."));
        }
        const vamo::test::KilledChild killed = vamo::test::killChildWhen(
            QStringLiteral("ConverterBrokenRun.Child"),
            {{QString::fromLatin1(vamo::test::kKillDatabase), root},
             {QString::fromLatin1(vamo::test::kKillPoint), point}},
            [](const QByteArray& out) { return out.contains("stopped\n"); });
        ASSERT_TRUE(killed.reached) << killed.output.toStdString();

        // No protocol of the folder claims a success; the work file holds the broken run's lines.
        EXPECT_FALSE(QFileInfo::exists(folder + "/VamoKonvertProtokoll.txt"));
        const QString work = fileText(folder + "/" + RunningProtocolFileName);
        EXPECT_FALSE(work.isEmpty());
        EXPECT_FALSE(work.contains("Konvertierung erfolgreich beendet.")) << work.toStdString();

        // The main program does not open the half-converted client: its logon says why.
        const MainProgramLogon refused = logOnInMainProgram(root);
        EXPECT_FALSE(refused.loggedOn);
        ASSERT_EQ(refused.shown.size(), 1) << refused.shown.join('\n').toStdString();
        EXPECT_TRUE(refused.shown[0].contains("Die Konvertierung des Mandanten '" + clientFolderName +
                                              "' wurde abgebrochen"))
            << refused.shown[0].toStdString();
        EXPECT_TRUE(refused.shown[0].contains("Konverter erneut")) << refused.shown[0].toStdString();

        // The next start names the client; the re-run completes it.
        ConverterStart next(root);
        TKKonverter w(next.setup());
        ASSERT_EQ(next.asked.size(), 1) << next.asked.join('\n').toStdString();
        EXPECT_TRUE(next.asked[0].contains("Die Konvertierung des Mandanten '" + clientFolderName + "' wurde abgebrochen"))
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
        const MainProgramLogon completed = logOnInMainProgram(root);
        EXPECT_FALSE(completed.shown.join('\n').contains("Konvertierung")) << completed.shown.join('\n').toStdString();
    }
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
