// The wizard offscreen on the demo old client: pages and buttons, the dry run, the command line, closing mid-run, and
// a real run with every conversion step whose client then logs on as vamo logs on.
#include "admin/logon/LogonProcess.h"
#include "admin/logon/RecordSessionLock.h"
#include "converter/steps/StepContext.h"
#include "converter/tests/ConverterTestSupport.h"
#include "converter/wizard/TKKonverter.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/ForcedWrites.h"
#include "tests/oldclient/OldClientFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vamo::converter;

namespace {

struct WizardFixture {
    test::ConverterDb db;
    QTemporaryDir dir;
    QString current;
    int answer = mrNo;
    QStringList asked;
    WizardFixture()
    {
        current = vamo::test::writeDemoOldClient(dir.path() + "/alt");
        BasisDefs().List("Mandant").clear();
        setMessageSeam([this](const MessageRequest& r) {
            asked << r.text;
            return answer;
        });
    }
    ~WizardFixture()
    {
        setMessageSeam({});
        BasisDefs().List("Mandant").clear();
        BasisDefs().SetValue("MandPfad", QString());
        BasisDefs().SetValue("BedName", QString());
    }
    TKKonverter::Setup setup(const QString& commandLine = {})
    {
        TKKonverter::Setup s;
        s.dataModule = &db.dm;
        s.startFolder = current;
        s.dataRoot = dir.path() + "/";
        s.commandLine = commandLine;
        return s;
    }
    QStringList protocol(const TKKonverter& w) const { return w.RE_1->toPlainText().split('\n'); }
    // The shipped structure for the target preparation; no server is looked for.
    TKKonverter::Setup realRunSetup()
    {
        QFile::link(qEnvironmentVariable("VAMO_SOURCE_DIR") + "/db/MetaDaten", dir.path() + "/MetaDaten");
        TKKonverter::Setup s = setup();
        s.environment.fallbackPorts = {};
        s.environment.allowPrivateServer = false;
        return s;
    }
    // Through both pages with the ADMIN password "geheim", then "&Starten".
    static void start(TKKonverter& w)
    {
        w.BT_Weiter->click();
        w.ED_AdminPass->setText("geheim");
        w.BT_Weiter->click();
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
        w.BT_Start->click();
    }
    // A fresh value of a client database.
    QVariant value(const QString& database, const QString& sql) const
    {
        TsDatabase check;
        check.Open(database, db.dm.ConnectParams);
        const QVariant v = check.SelectRow(sql).value(0);
        check.Close();
        return v;
    }
};

// Chooses an entry of the folder list as a user does: a double click on it.
void chooseFolderEntry(TKKonverter& w, QListWidgetItem* item)
{
    w.LB_QuellPfad->scrollToItem(item);
    const QPoint at = w.LB_QuellPfad->visualItemRect(item).center();
    QTest::mouseClick(w.LB_QuellPfad->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.LB_QuellPfad->viewport(), Qt::LeftButton, {}, at);
}

// Walks the folder list to `folder`: ".." up to a folder above it, then down one name at a time.
void walkToFolder(TKKonverter& w, const QString& folder)
{
    const QString target = QDir::cleanPath(folder);
    for (int steps = 0; steps < 64 && w.LA_QuellPfad->text() != target; ++steps) {
        const QString here = w.LA_QuellPfad->text();
        const QString prefix = here.endsWith('/') ? here : here + '/';
        const QString next = target.startsWith(prefix) ? target.mid(prefix.size()).section('/', 0, 0) : QString("..");
        const QList<QListWidgetItem*> items = w.LB_QuellPfad->findItems(next, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << "no entry " << next.toStdString() << " in " << here.toStdString();
        chooseFolderEntry(w, items.front());
    }
    ASSERT_EQ(w.LA_QuellPfad->text(), target);
}

} // namespace

TEST(ConverterWizard, PagesOfTheDemoClientAndTheDryRun)
{
    WizardFixture f;
    TKKonverter w(f.setup());
    EXPECT_EQ(w.size(), QSize(740, 558));
    EXPECT_EQ(w.windowTitle(), "Konvertierung BRQ-Kostenrechnung 2.9x nach 3.x");
    EXPECT_EQ(w.ED_QuellName1->text(), "Demo Altmandant GmbH");
    EXPECT_EQ(w.ED_Nr->text(), "7");
    EXPECT_EQ(w.FL_Quell->count(), 1);
    EXPECT_FALSE(w.LA_DataBaseName->isVisible());
    ASSERT_TRUE(w.BT_Weiter->isEnabled());
    EXPECT_FALSE(w.BT_Zurueck->isEnabled());

    w.BT_Weiter->click();
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    ASSERT_EQ(w.CB_AktJahr->count(), 3);
    EXPECT_EQ(w.CB_AktJahr->currentText(), "1997 (01.01.1997 - 31.12.1997)");
    EXPECT_EQ(w.CLB_Buchung->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w.ED_Ordner->text(), "7_Demo Altmandant GmbH");
    EXPECT_TRUE(w.BT_Zurueck->isEnabled());

    w.BT_Zurueck->click();
    EXPECT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Pfad);
    EXPECT_FALSE(w.BT_Zurueck->isEnabled());
    EXPECT_TRUE(w.BT_Weiter->isEnabled());
    w.BT_Weiter->click();
    w.CLB_Buchung->item(0)->setCheckState(Qt::Unchecked);
    // A new client: the target page is left only with ADMIN's password.
    QTest::keyClicks(w.ED_AdminPass, "geheim");

    w.BT_Weiter->click();
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    EXPECT_FALSE(w.BT_Weiter->isEnabled());
    const QStringList lines = f.protocol(w);
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QString("Version: ") + VAMO_VERSION);
    EXPECT_EQ(lines[1], "Konvertierung Mandant: Demo Altmandant GmbH");
    EXPECT_EQ(lines[2], "Aktuelles Jahr: 01.01.1997 - 31.12.1997");
    EXPECT_EQ(lines[5], "01.01.1996 - 31.12.1996");
    // The year left out is named: an earlier conversion's postings of it stay as they are.
    const qsizetype skipped = lines.indexOf("Buchungen folgender Jahre nicht übernehmen (Buchungen aus einer früheren "
                                            "Konvertierung bleiben unverändert erhalten): ");
    ASSERT_GT(skipped, 5) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.value(skipped + 1), "01.01.1995 - 31.12.1995");
    EXPECT_FALSE(QFileInfo::exists(f.dir.path() + "/Mandanten/7_Demo Altmandant GmbH"));

    w.BT_Zurueck->click();
    EXPECT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    EXPECT_TRUE(w.BT_Weiter->isEnabled());
}

// The company name is typed with its blanks (the folder name follows it); its outer blanks go when the page is left.
TEST(ConverterWizard, TheCompanyNameKeepsItsBlanksWhileTyped)
{
    WizardFixture f;
    TKKonverter w(f.setup());
    w.show();
    w.BT_Weiter->click();
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    w.ED_Name1->selectAll();
    QTest::keyClick(w.ED_Name1, Qt::Key_Delete);
    QTest::keyClicks(w.ED_Name1, " Konv Test GmbH ");
    EXPECT_EQ(w.ED_Name1->text(), " Konv Test GmbH ");
    EXPECT_EQ(w.ED_Ordner->text(), "7_Konv Test GmbH");
    w.BT_Weiter->click();
    EXPECT_EQ(w.ED_Name1->text(), "Konv Test GmbH");
    EXPECT_EQ(w.ED_Ordner->text(), "7_Konv Test GmbH");
}

// The folder list climbs no higher than the root: the folder chosen below it is named without "..".
TEST(ConverterWizard, TheFolderListStopsAtTheRoot)
{
    WizardFixture f;
    TKKonverter::Setup s = f.setup();
    s.startFolder = "/";
    TKKonverter w(s);
    w.show();
    ASSERT_EQ(w.LA_QuellPfad->text(), "/");
    for (QListWidgetItem* up : w.LB_QuellPfad->findItems("..", Qt::MatchExactly))
        chooseFolderEntry(w, up);
    EXPECT_EQ(w.LA_QuellPfad->text(), "/");
    const QString oldClient = QFileInfo(f.current).canonicalFilePath();
    walkToFolder(w, oldClient);
    if (::testing::Test::HasFatalFailure())
        return;
    w.BT_Weiter->click();
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    ASSERT_EQ(w.years().size(), 3u);
    EXPECT_EQ(w.years().back().Datenpfad, oldClient);
    for (const FiscalYearRow& year : w.years())
        EXPECT_FALSE(year.Datenpfad.split('/').contains("..")) << year.Datenpfad.toStdString();
}

TEST(ConverterWizard, ANumberTakenMovesOnAndTheFolderFollows)
{
    WizardFixture f;
    QDir(f.dir.path()).mkpath("Mandanten/7_Alt");
    QDir(f.dir.path()).mkpath("Mandanten/8_X");
    TKKonverter w(f.setup());
    w.BT_Weiter->click();
    EXPECT_EQ(w.ED_Nr->text(), "9");
    EXPECT_EQ(w.ED_Ordner->text(), "9_Demo Altmandant GmbH");
}

// After "Weiter" on one old client, back and another old client chosen: number, company and folder follow it, the
// number moved on past an existing client folder.
TEST(ConverterWizard, TheFolderFollowsAnotherOldClient)
{
    struct Case {
        const char* existing;
        const char* number;
        const char* folder;
    };
    for (const Case& c : {Case{nullptr, "10", "10_Zwei Altmandant GmbH"}, Case{"10_Alt", "11", "11_Zwei Altmandant GmbH"}}) {
        SCOPED_TRACE(c.folder);
        WizardFixture f;
        vamo::test::DemoCompany second;
        second.name1 = "Zwei Altmandant GmbH";
        second.clientNo = 10;
        const QString secondOldClient = vamo::test::writeDemoOldClient(f.dir.path() + "/zwei", second);
        if (c.existing)
            QDir(f.dir.path()).mkpath(QString("Mandanten/") + c.existing);
        TKKonverter w(f.setup());
        w.show();
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
        EXPECT_EQ(w.ED_Ordner->text(), "7_Demo Altmandant GmbH");
        QTest::mouseClick(w.BT_Zurueck, Qt::LeftButton);
        walkToFolder(w, secondOldClient);
        if (::testing::Test::HasFatalFailure())
            return;
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
        EXPECT_EQ(w.ED_Name1->text(), "Zwei Altmandant GmbH");
        EXPECT_EQ(w.ED_Nr->text(), c.number);
        EXPECT_EQ(w.ED_Ordner->text(), c.folder);
    }
}

// A folder name that is empty once cleaned is refused on the page: no dry run, no folder.
TEST(ConverterWizard, AnEmptyFolderNameIsRefusedOnThePage)
{
    for (const char* typed : {"", "  ", " .. ", "?*"}) {
        SCOPED_TRACE(typed);
        WizardFixture f;
        TKKonverter w(f.setup());
        w.show();
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
        w.ED_Ordner->setFocus();
        w.ED_Ordner->selectAll();
        QTest::keyClick(w.ED_Ordner, Qt::Key_Delete);
        QTest::keyClicks(w.ED_Ordner, typed);
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        EXPECT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
        EXPECT_EQ(f.asked, QStringList{"Bitte einen Ordnernamen für den Mandanten angeben."});
        EXPECT_TRUE(w.RE_1->toPlainText().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(f.dir.path() + "/Mandanten"));
    }
}

TEST(ConverterWizard, CommandLineRunIntoTheNamedDatabaseAndClosingMidRun)
{
    WizardFixture f;
    const QString clientFolder = f.dir.path() + "/ziel";
    QDir().mkpath(clientFolder);
    const QString commandLine = f.db.client.path() + ";" + sScramble("SYSDBA") + ";" + sScramble("Kennwort-7q") + ";MAI;" + clientFolder;
    TKKonverter::Setup s = f.setup(commandLine);
    TKKonverter* wizard = nullptr;
    QStringList folders;
    s.operations.importDefinitions = [&](const QString& folder) {
        folders << folder;
        return true;
    };
    s.operations.importCostCentres = [&](const QString&) {
        f.answer = mrNo;
        wizard->close();
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_FALSE(wizard->run().CancelRequested);
        f.answer = mrYes;
        wizard->close();
        EXPECT_TRUE(wizard->run().CancelRequested);
        return true;
    };
    TKKonverter w(s);
    wizard = &w;
    w.show();
    EXPECT_TRUE(w.LA_DataBaseName->isVisible());
    // The first field names a file that is not BRQ.GDB: its folder's BRQ.GDB is meant.
    const QString named = QFileInfo(f.db.client.path()).absolutePath() + "/BRQ.GDB";
    EXPECT_TRUE(w.LA_DataBaseName->text().startsWith("Datenbank: " + named + "  Bediener: MAI"));
    EXPECT_FALSE(w.LA_DataBaseName->text().contains("Kennwort-7q"));
    EXPECT_FALSE(w.LA_DataBaseName->toolTip().contains("Kennwort-7q"));
    EXPECT_EQ(w.ED_Bediener->text(), "MAI");
    EXPECT_EQ(f.db.dm.DatabaseName, named);
    f.db.dm.DatabaseName = f.db.client.path(); // the test database is not named BRQ.GDB

    w.BT_Weiter->click();
    EXPECT_FALSE(w.ED_Nr->isEnabled());
    w.BT_Weiter->click();
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    w.BT_Start->click();
    EXPECT_EQ(folders, QStringList{f.current});
    // Asked twice; the end says that the client holds part of a conversion.
    ASSERT_EQ(f.asked.size(), 3);
    EXPECT_EQ(f.asked.value(0), "Konvertierung wirklich abbrechen?");
    EXPECT_TRUE(f.asked.value(2).contains("Die Konvertierung des Mandanten 'ziel' wurde abgebrochen"))
        << f.asked.value(2).toStdString();
    const QStringList lines = f.protocol(w);
    EXPECT_EQ(lines.last(), " => Konvertierung abgebrochen bei Kostenstellen!");
    EXPECT_TRUE(lines.contains("Zielpfad: " + clientFolder));
    EXPECT_EQ(w.BT_Abbruch->text(), "&Abbrechen");
    EXPECT_FALSE(f.db.dm.IBDB.Connected());
    // The cancelled run is no finished one: its work protocol stays and marks the client.
    EXPECT_FALSE(QFileInfo::exists(clientFolder + "/VamoKonvertProtokoll.txt"));
    QFile file(clientFolder + "/VamoKonvertProtokoll.laeuft.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(" => Konvertierung abgebrochen bei Kostenstellen!"));
    // After the run, closing is allowed again.
    EXPECT_TRUE(w.close());
}

TEST(ConverterWizard, StartCreatesTheClientWithItsDatabaseClientFileAndProtocol)
{
    WizardFixture f;
    TKKonverter w(f.realRunSetup());
    WizardFixture::start(w);
    if (::testing::Test::HasFatalFailure())
        return;
    const QString folder = f.dir.path() + "/Mandanten/7_Demo Altmandant GmbH";
    EXPECT_TRUE(QFileInfo::exists(folder + "/BRQ.GDB"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Mandant.txt"));
    QFile protocol(folder + "/VamoKonvertProtokoll.txt");
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
    // The protocol is a windows-1252 text like every text file the system writes.
    const QByteArray bytes = protocol.readAll();
    const QString text = vamo::codec::fromWin1252(bytes);
    EXPECT_TRUE(bytes.contains("Zielpfad: ")) << text.toStdString();
    EXPECT_FALSE(bytes.contains("\xC3\xBC")) << "UTF-8 for \"ü\"";
    EXPECT_TRUE(text.contains("Datenbank erfolgreich angelegt.")) << text.toStdString();
    // The conversions of the steps are not part of this build: the run says so and does not claim success.
    EXPECT_TRUE(text.contains("Umsetzung nicht vorhanden: Importiere Basisdaten"));
    EXPECT_TRUE(f.protocol(w).last().startsWith("Konvertierung mit Fehlern beendet (")) << text.toStdString();
    EXPECT_FALSE(f.db.dm.IBDB.Connected());
}

// A real conversion with every step, as vamokonv runs it: the client folder with its database, client file and
// protocol, the end text, forced writes on again, and ADMIN's logon through the logon the program uses.
TEST(ConverterWizard, RealRunOnTheDemoClientEndsSuccessfullyAndTheClientLogsOn)
{
    WizardFixture f;
    f.answer = mrOk;
    TKKonverter::Setup s = f.realRunSetup();
    s.stepOperations = makeStepOperations;
    QString clientFolder;
    QStringList lines;
    {
        TKKonverter w(s);
        WizardFixture::start(w);
        if (::testing::Test::HasFatalFailure())
            return;
        lines = f.protocol(w);
        clientFolder = w.run().ClientFolder;
    }
    EXPECT_EQ(clientFolder, f.dir.path() + "/Mandanten/7_Demo Altmandant GmbH");
    for (const char* file : {"BRQ.GDB", "Mandant.txt", "VamoKonvertProtokoll.txt"})
        EXPECT_TRUE(QFileInfo::exists(clientFolder + "/" + file)) << file;
    lines.removeAll(QString());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "Konvertierung erfolgreich beendet.") << lines.join('\n').toStdString();
    EXPECT_TRUE(f.asked.isEmpty()) << f.asked.join('\n').toStdString();
    EXPECT_TRUE(ForcedWrites(clientFolder + "/BRQ.GDB", f.db.dm.ConnectParams));

    // vamo's logon: the client list of the data root, ADMIN with the password given in the wizard.
    TsDatabase session;
    vamo::logon::RecordSessionLock lock;
    vamo::logon::LogonProcess::Environment env;
    env.dataRoot = f.dir.path() + "/";
    env.connect.fallbackPorts = {};
    env.connect.allowPrivateServer = false;
    env.connect.rechnerName = "pc1";
    env.db = &session;
    env.lock = &lock;
    vamo::logon::LogonProcess logon(env);
    logon.LoadClientList();
    const int row = logon.rowOfFolder("7_Demo Altmandant GmbH");
    ASSERT_GE(row, 0);
    logon.setCurrent(row);
    EXPECT_EQ(logon.Logon("ADMIN", "geheim").next, vamo::logon::LogonProcess::Next::Accept)
        << f.asked.join('\n').toStdString();
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(BasisDefs().GetValue("Bedname"), "ADMIN");
    EXPECT_EQ(BasisDefs().GetValue("Mandname"), "Demo Altmandant GmbH");
    session.Close();
    for (const char* name : {"Bedname", "BedPass", "Mandname", "Gruppe"})
        BasisDefs().SetValue(name, QString());

}

// The same old client converted again into the client an earlier run created, which may hold its users' postings
// by now: forced writes stay on throughout (and no mark is left), and the calculation scheme takes the name typed in.
TEST(ConverterWizard, ConvertingAnExistingClientAgainKeepsItsForcedWrites)
{
    WizardFixture f;
    TKKonverter::Setup s = f.realRunSetup();
    const QString clientFolder = f.dir.path() + "/Mandanten/7_Demo Altmandant GmbH";
    {
        TKKonverter w(s);
        WizardFixture::start(w);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    ASSERT_TRUE(QFileInfo::exists(clientFolder + "/BRQ.GDB"));
    // A new start of the converter: the settings of the first run's client are gone.
    BasisDefs().List("Mandant").clear();
    f.answer = mrYes;
    f.asked.clear();
    std::vector<bool> forcedDuring;
    s.stepOperations = [&](StepContext& c) {
        StepOperations ops;
        ops.importCostCentres = [&c, &forcedDuring](const QString&) {
            forcedDuring.push_back(ForcedWrites(c.dm.DatabaseName, c.dm.ConnectParams));
            return true;
        };
        ops.importAccruals = [&c, &forcedDuring](const QString& folder) {
            forcedDuring.push_back(ForcedWrites(c.dm.DatabaseName, c.dm.ConnectParams));
            return makeStepOperations(c).importAccruals(folder);
        };
        return ops;
    };
    QStringList lines;
    {
        TKKonverter w(s);
        w.BT_Weiter->click();
        w.ED_Nr->setText("7");
        w.ED_Ordner->setText("7_Demo Altmandant GmbH");
        w.ED_Kalk->setText("Werkskalkulation");
        w.ED_AdminPass->setText("geheim");
        w.BT_Weiter->click();
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
        w.BT_Start->click();
        lines = f.protocol(w);
        EXPECT_EQ(w.run().ClientFolder, clientFolder);
    }
    EXPECT_TRUE(f.asked.join('\n').contains("existiert bereits")) << f.asked.join('\n').toStdString();
    EXPECT_EQ(forcedDuring, (std::vector<bool>{true, true})) << lines.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(clientFolder + "/ForcedWritesAus.txt"));
    EXPECT_TRUE(ForcedWrites(clientFolder + "/BRQ.GDB", f.db.dm.ConnectParams));
    TsDatabase check;
    check.Open(clientFolder + "/BRQ.GDB", f.db.dm.ConnectParams);
    {
        TsTransaction tr(check);
        TsStatement st(check, "select trim(BEZEICH) from K_VERRECH where KZVERRECH = '0'");
        st.Execute(tr);
        ASSERT_TRUE(st.Next());
        EXPECT_EQ(st.Value(0).toString(), "Werkskalkulation");
        st.Close();
        tr.Commit();
    }
    check.Close();
}

// "Nein" to the existing-folder question: the folder keeps the protocol of its last run, and the page shows
// neither the bars nor the action text of that run.
TEST(ConverterWizard, DecliningTheExistingFolderKeepsItsProtocol)
{
    WizardFixture f;
    TKKonverter w(f.realRunSetup());
    w.show();
    WizardFixture::start(w);
    if (::testing::Test::HasFatalFailure())
        return;
    const QString protocolPath = f.dir.path() + "/Mandanten/7_Demo Altmandant GmbH/VamoKonvertProtokoll.txt";
    const auto protocol = [&protocolPath] {
        QFile file(protocolPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray first = protocol();
    ASSERT_TRUE(first.contains("Datenbank erfolgreich angelegt.")) << first.toStdString();
    // What a step showed last.
    w.SetActionText("Importiere Buchungen");
    ASSERT_GT(w.PB_1->value(), 0);
    ASSERT_GT(w.PB_2->value(), 0);

    QTest::mouseClick(w.BT_Zurueck, Qt::LeftButton);
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    EXPECT_EQ(w.ED_Ordner->text(), "7_Demo Altmandant GmbH");
    QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    f.answer = mrNo;
    f.asked.clear();
    QTest::mouseClick(w.BT_Start, Qt::LeftButton);
    EXPECT_TRUE(f.asked.join('\n').contains("existiert bereits")) << f.asked.join('\n').toStdString();
    EXPECT_EQ(protocol(), first);
    EXPECT_EQ(w.PB_1->value(), 0);
    EXPECT_EQ(w.PB_2->value(), 0);
    EXPECT_TRUE(w.LA_Action->text().isEmpty());
}

// Two old clients converted one after the other in one start of the converter, back through the pages in between:
// each goes into the client folder chosen for it, with its own company and figures, and its own protocol.
TEST(ConverterWizard, TwoConversionsInOneStartMakeTwoClients)
{
    WizardFixture f;
    f.answer = mrOk;
    vamo::test::DemoCompany second;
    second.name1 = "Zwei Altmandant GmbH";
    second.clientNo = 10;
    second.amountFactor = 2;
    const QString secondOldClient = vamo::test::writeDemoOldClient(f.dir.path() + "/zwei", second);
    TKKonverter::Setup s = f.realRunSetup();
    s.stepOperations = makeStepOperations;
    TKKonverter w(s);
    w.show();
    WizardFixture::start(w);
    if (::testing::Test::HasFatalFailure())
        return;
    const QString firstFolder = f.dir.path() + "/Mandanten/7_Demo Altmandant GmbH";
    EXPECT_EQ(f.protocol(w).last(), "Konvertierung erfolgreich beendet.") << f.protocol(w).join('\n').toStdString();

    w.BT_Zurueck->click();
    w.BT_Zurueck->click();
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Pfad);
    walkToFolder(w, secondOldClient);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_EQ(w.ED_QuellName1->text(), "Zwei Altmandant GmbH");
    w.BT_Weiter->click();
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    w.ED_Ordner->selectAll();
    QTest::keyClick(w.ED_Ordner, Qt::Key_Delete);
    QTest::keyClicks(w.ED_Ordner, "10_Zweiter");
    w.ED_AdminPass->setText("geheim");
    w.BT_Weiter->click();
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    f.asked.clear();
    // A new client asks for no reassignment of its activity types; should the page show, the run went into the
    // first client, whose activity type 1 is taken: the run is cancelled instead of waiting for a user.
    bool reassignmentShown = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (w.NO_Gesamt->currentWidget() == w.TS_LeistungZuord) {
            reassignmentShown = true;
            w.run().CancelRequested = true;
        }
    });
    watch.start();
    w.BT_Start->click();
    watch.stop();
    EXPECT_FALSE(reassignmentShown);
    const QString secondFolder = f.dir.path() + "/Mandanten/10_Zweiter";
    EXPECT_EQ(w.run().ClientFolder, secondFolder);
    EXPECT_TRUE(f.asked.isEmpty()) << f.asked.join('\n').toStdString();
    EXPECT_EQ(f.protocol(w).last(), "Konvertierung erfolgreich beendet.") << f.protocol(w).join('\n').toStdString();

    // Each client: its company, its postings (the second's amounts about twice the first's), its protocol.
    struct Client {
        QString folder, company;
        double postings;
    };
    for (const Client& c : {Client{firstFolder, "Demo Altmandant GmbH", 18009}, Client{secondFolder, "Zwei Altmandant GmbH", 36009}}) {
        SCOPED_TRACE(c.folder.toStdString());
        const QString database = c.folder + "/BRQ.GDB";
        ASSERT_TRUE(QFileInfo::exists(database));
        EXPECT_EQ(f.value(database, "select trim(F1) from BRQDEF where SATZART = 'FA1'").toString(), c.company);
        EXPECT_DOUBLE_EQ(f.value(database, "select sum(BETRAG) from K_BUCH").toDouble(), c.postings);
        EXPECT_EQ(f.value(database, "select count(*) from K_BUCH").toInt(), 9);
        QFile protocol(c.folder + "/VamoKonvertProtokoll.txt");
        ASSERT_TRUE(protocol.open(QIODevice::ReadOnly));
        EXPECT_TRUE(vamo::codec::fromWin1252(protocol.readAll()).contains("Konvertierung Mandant: " + c.company));
    }
}

// A master file that is damaged: named once, the run goes on, and its end says that the client is incomplete and
// which file to repair.
TEST(ConverterWizard, ADamagedMasterFileIsNamedOnceAndTheEndSaysTheClientIsIncomplete)
{
    WizardFixture f;
    f.answer = mrOk;
    const QString damaged = f.current + "/KSTAM020.DAT";
    ASSERT_TRUE(QFile::resize(damaged, QFileInfo(damaged).size() - 5));
    TKKonverter::Setup s = f.realRunSetup();
    s.stepOperations = makeStepOperations;
    TKKonverter w(s);
    WizardFixture::start(w);
    if (::testing::Test::HasFatalFailure())
        return;
    const QStringList lines = f.protocol(w);
    const QString text = lines.join('\n');
    EXPECT_EQ(text.count("KSTAM020.DAT konnte nicht geöffnet werden!"), 1) << text.toStdString();
    EXPECT_TRUE(text.contains("Importiere Buchungen")) << text.toStdString();
    EXPECT_TRUE(lines.last().startsWith("Konvertierung mit Fehlern beendet (1 Fehler)")) << text.toStdString();
    ASSERT_EQ(f.asked.size(), 1) << f.asked.join('\n').toStdString();
    EXPECT_TRUE(f.asked.front().contains("unvollständig")) << f.asked.front().toStdString();
    EXPECT_TRUE(f.asked.front().contains(damaged)) << f.asked.front().toStdString();
}

namespace {

// Empties a line edit and types `text` into it key by key.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

// The client number typed digit by digit: a number is taken by a folder "<number>_…" only, so 1 is not taken by
// 12_Alt; letters are not typed into it.
TEST(ConverterWizard, TheClientNumberIsTypedDigitByDigit)
{
    WizardFixture f;
    QDir(f.dir.path()).mkpath("Mandanten/12_Alt");
    QDir(f.dir.path()).mkpath("Mandanten/13_X");
    TKKonverter w(f.setup());
    w.show();
    QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
    const struct {
        const char* typed;
        const char* number;
    } cases[] = {{"15", "15"}, {"1", "1"}, {"7x", "7"}, {"x3", "3"}, {"12", "14"}, {"100", "100"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(w.ED_Nr, c.typed);
        EXPECT_EQ(w.ED_Nr->text(), c.number);
        EXPECT_EQ(w.ED_Ordner->text(), QString(c.number) + "_Demo Altmandant GmbH");
    }
}

// A KBASI020.DAT that is there but cannot be read, emptied (0 bytes) or cut inside its header record: in the chosen
// folder the wizard names it and stays; in an earlier year's folder it names the file and the years that are
// missing, and the run's protocol says so too.
TEST(ConverterWizard, ADamagedYearFileIsNamedWithTheYearsItCosts)
{
    for (const qint64 size : {0, 500}) {
        SCOPED_TRACE(size);
        {
            WizardFixture f;
            const QString file = f.current + "/KBASI020.DAT";
            ASSERT_TRUE(QFile::resize(file, size));
            TKKonverter w(f.setup());
            w.show();
            ASSERT_EQ(f.asked.size(), 1) << f.asked.join('\n').toStdString();
            EXPECT_TRUE(f.asked[0].startsWith(QString("Datei \"%1\" ist beschädigt: ").arg(file))) << f.asked[0].toStdString();
            EXPECT_TRUE(f.asked[0].contains("Aus diesem Ordner kann kein Mandant konvertiert werden."));
            EXPECT_FALSE(w.BT_Weiter->isEnabled());
            EXPECT_TRUE(w.ED_QuellName1->text().isEmpty());
        }
        WizardFixture f;
        const QString file = QDir(f.current + "/../KOST96").absoluteFilePath("KBASI020.DAT");
        ASSERT_TRUE(QFile::resize(file, size));
        TKKonverter w(f.setup());
        w.show();
        EXPECT_TRUE(f.asked.isEmpty());
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
        ASSERT_EQ(f.asked.size(), 1);
        EXPECT_TRUE(f.asked[0].contains(QString("Datei \"%1\" ist beschädigt").arg(QDir::cleanPath(file))))
            << f.asked[0].toStdString();
        EXPECT_TRUE(f.asked[0].contains("alle Geschäftsjahre davor fehlen")) << f.asked[0].toStdString();
        EXPECT_EQ(w.CB_AktJahr->count(), 1);
        w.ED_AdminPass->setText("geheim");
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
        const QString protocol = w.RE_1->toPlainText();
        EXPECT_TRUE(protocol.contains("alle Geschäftsjahre davor fehlen")) << protocol.toStdString();
        EXPECT_TRUE(protocol.contains(QDir::cleanPath(file))) << protocol.toStdString();
    }
}

// While a run works, "Zurück" and "Weiter" do nothing: the run ends as it would, and its protocol is the run's.
TEST(ConverterWizard, NothingNavigatesWhileARunWorks)
{
    WizardFixture f;
    TKKonverter::Setup s = f.realRunSetup();
    TKKonverter* wizard = nullptr;
    QStringList during;
    s.stepOperations = [&](StepContext& c) {
        StepOperations ops = makeStepOperations(c);
        const StepOperation costCentres = ops.importCostCentres;
        ops.importCostCentres = [&, costCentres](const QString& folder) {
            during << QString("Zurück %1").arg(wizard->BT_Zurueck->isEnabled());
            QTest::mouseClick(wizard->BT_Zurueck, Qt::LeftButton);
            QTest::mouseClick(wizard->BT_Weiter, Qt::LeftButton);
            during << QString("Seite %1").arg(wizard->NO_Gesamt->currentWidget() == wizard->TS_Konvert);
            return costCentres(folder);
        };
        return ops;
    };
    TKKonverter w(s);
    wizard = &w;
    w.show();
    WizardFixture::start(w);
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_EQ(during, (QStringList{"Zurück 0", "Seite 1"}));
    EXPECT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    const QStringList lines = f.protocol(w);
    EXPECT_TRUE(lines.contains("Konvertierung erfolgreich beendet.")) << lines.join('\n').toStdString();
    QFile file(f.dir.path() + "/Mandanten/7_Demo Altmandant GmbH/VamoKonvertProtokoll.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Konvertierung erfolgreich beendet."));
    // After the run the pages can be left again.
    EXPECT_TRUE(w.BT_Zurueck->isEnabled());
}

// A run that breaks off says so in a message, and the step bar no longer shows a busy step.
TEST(ConverterWizard, ARunThatBreaksOffSaysSoAndLeavesTheStepBarIdle)
{
    WizardFixture f;
    TKKonverter::Setup s = f.realRunSetup();
    s.stepOperations = [](StepContext& c) {
        StepOperations ops = makeStepOperations(c);
        ops.importCostCentres = [](const QString&) { return false; };
        return ops;
    };
    TKKonverter w(s);
    w.show();
    f.answer = mrOk;
    WizardFixture::start(w);
    if (::testing::Test::HasFatalFailure())
        return;
    // The message names where it broke off and that the client it began to change is incomplete.
    ASSERT_EQ(f.asked.size(), 1) << f.asked.join('\n').toStdString();
    EXPECT_TRUE(f.asked[0].contains("=> Konvertierung abgebrochen bei Kostenstellen!")) << f.asked[0].toStdString();
    EXPECT_TRUE(f.asked[0].contains("Der Mandant ist unvollständig")) << f.asked[0].toStdString();
    EXPECT_EQ(w.PB_1->maximum(), 24);
    EXPECT_EQ(w.PB_1->value(), 0);
}

// A typed folder that holds the client of another company: the question names that company.
TEST(ConverterWizard, AFolderOfAnotherCompanyIsNamed)
{
    WizardFixture f;
    const QString folder = f.dir.path() + "/Mandanten/3_Andere";
    QDir().mkpath(folder);
    QFile file(folder + "/Mandant.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Mandname=3_Andere Firma AG\r\n");
    file.close();
    TKKonverter w(f.realRunSetup());
    w.show();
    QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
    typeInto(w.ED_Ordner, "3_Andere");
    w.ED_AdminPass->setText("geheim");
    QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
    ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
    f.answer = mrNo;
    f.asked.clear();
    QTest::mouseClick(w.BT_Start, Qt::LeftButton);
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_TRUE(f.asked[0].contains("enthält bereits den Mandanten '3_Andere Firma AG' einer anderen Firma"))
        << f.asked[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/BRQ.GDB"));
}

// The folder of an existing client typed in again (the number has moved past it): the same old client's company is
// only asked about as an existing folder; another company's is named, with No the default answer.
TEST(ConverterWizard, TheCompanyInTheDatabaseTellsAReRunFromAnotherCompany)
{
    struct Case {
        const char* oldCompany;
        bool another;
    };
    for (const Case& c : {Case{"Demo Altmandant GmbH", false}, Case{"Zwei Altmandant GmbH", true}}) {
        SCOPED_TRACE(c.oldCompany);
        WizardFixture f;
        {
            TKKonverter first(f.realRunSetup());
            WizardFixture::start(first);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        BasisDefs().List("Mandant").clear();
        vamo::test::DemoCompany company;
        company.name1 = c.oldCompany;
        TKKonverter::Setup s = f.realRunSetup();
        s.startFolder = vamo::test::writeDemoOldClient(f.dir.path() + "/zweit", company);
        std::vector<MessageRequest> requests;
        setMessageSeam([&](const MessageRequest& r) {
            requests.push_back(r);
            return int(mrNo);
        });
        TKKonverter w(s);
        w.show();
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_ZielPfad);
        EXPECT_NE(w.ED_Nr->text(), "7");
        typeInto(w.ED_Ordner, "7_Demo Altmandant GmbH");
        w.ED_AdminPass->setText("geheim");
        QTest::mouseClick(w.BT_Weiter, Qt::LeftButton);
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
        QTest::mouseClick(w.BT_Start, Qt::LeftButton);
        ASSERT_EQ(requests.size(), 1u);
        const MessageRequest& asked = requests.front();
        EXPECT_EQ(asked.text.contains("einer anderen Firma"), c.another) << asked.text.toStdString();
        EXPECT_EQ(asked.text.contains("existiert bereits"), !c.another) << asked.text.toStdString();
        if (c.another) {
            EXPECT_TRUE(asked.text.contains("'7_Demo Altmandant GmbH'")) << asked.text.toStdString();
            ASSERT_GE(asked.style.defaultIndex, 0);
            EXPECT_EQ(asked.style.buttons.at(std::size_t(asked.style.defaultIndex)), mrNo);
        }
    }
}
