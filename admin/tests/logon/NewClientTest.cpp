// The new-client wizard over the shipped client database structure: a new client that the next logon opens, its
// take-over, the wizard's window started from an empty client list, and the demo client of the run command.
#include "admin/logon/ClientFile.h"
#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/logon/PasswordHash.h"
#include "admin/logon/RecordSessionLock.h"
#include "admin/logon/TAnmeldung.h"
#include "admin/newclient/DemoClient.h"
#include "admin/newclient/NewClientProcess.h"
#include "admin/newclient/TNeuanlage.h"
#include "admin/tests/logon/AnmeldungHelpers.h"
#include "admin/tests/logon/LogonFixture.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "tests/DbFixture.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeView>
#include <stdexcept>

using namespace vamo::logon;
using namespace vamo::newclient;
using vamo::logon::test::gridRows;
using vamo::logon::test::LogonFixture;

namespace {

// Fixture for the wizard tests that need the shipped client database structure; each test gets the
// base fixture's data root and the capture lists shownKeys and shownTexts.
class NewClient : public LogonFixture {
protected:
    // The base SetUp runs first so that shippedFolder() can be asked; when it is empty the whole
    // test is skipped, because no database can be built without metadata.
    void SetUp() override
    {
        LogonFixture::SetUp();
        if (shippedFolder().isEmpty())
            GTEST_SKIP() << "db/MetaDaten not found";
    }
    // Same environment as the fixture's, but logons lock through the fixture's own
    // RecordSessionLock. The tests use it where a later logon or the logon dialog opens a client.
    LogonProcess::Environment realLockEnvironment()
    {
        auto env = environment();
        env.lock = &realLock;
        return env;
    }
    // Opens the database at path with the embedded parameters and returns the first column of the
    // first row of sql. The TsDatabase lives only for this call, so no connection is kept between
    // checks.
    QVariant value(const QString& path, const QString& sql)
    {
        TsDatabase db;
        db.Open(path, vamo::test::embeddedParams());
        return db.SelectRow(sql).value(0);
    }
    // A fixture member, so the pointer that realLockEnvironment stores stays valid for the whole
    // test, including the dialogs that outlive a single call.
    RecordSessionLock realLock;
};

// One client through its whole life: created by the wizard, refused a second time, opened by a
// second logon, taken over after its client file is removed, refused when taken over twice, and
// reorganised with its stored passwords.
TEST_F(NewClient, ANewClientOpensAtTheNextLogonAndCanBeTakenOverAgain)
{
    // The empty MetaDaten folder that a first start creates in the data root does not hide the shipped one.
    ASSERT_TRUE(QDir().mkpath(dataRoot + QStringLiteral("MetaDaten")));
    LogonProcess logon(environment());
    logon.LoadClientList();
    NewClientProcess wizard(logon);
    QStringList log;
    // Each log line is recorded as "level|text", so the later filter on "10|" finds the entries
    // logged at level 10.
    wizard.onLog = [&log](const QString& text, int level) { log << QString::number(level) + u'|' + text; };

    // Start refuses operator MAI with exactly one message key; the lowercase "admin" below is
    // accepted.
    EXPECT_FALSE(wizard.Start(QStringLiteral("MAI")));
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_348")});
    ASSERT_TRUE(wizard.Start(QStringLiteral("admin")));
    ClientData data{QStringLiteral("12"), QStringLiteral("Muster/Bau GmbH"), QStringLiteral("Werk 2"),
                    QStringLiteral("Hauptstr. 1"), QStringLiteral("12345 Musterstadt"), QStringLiteral("geheim"),
                    QStringLiteral("tp")};
    ASSERT_TRUE(wizard.AcceptNewClientPage(data));
    EXPECT_EQ(wizard.folder, QStringLiteral("12_Muster Bau GmbH"));
    ASSERT_TRUE(wizard.CreateClientDatabase(data, {}, {})) << log.join(u'\n').toStdString();
    wizard.Finish();

    const QString dir = dataRoot + QStringLiteral("Mandanten/12_Muster Bau GmbH");
    const QString file = dir + QStringLiteral("/Mandant.txt");
    const QString database = dir + QStringLiteral("/BRQ.GDB");
    const auto m = MandantFile::Load(file);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->value(mandant_key::Mandname), QStringLiteral("12_Muster/Bau GmbH"));
    EXPECT_EQ(m->value(mandant_key::DatabaseName), database);
    EXPECT_EQ(m->databaseUser(), QStringLiteral("SYSDBA"));
    // The mask 0x7077 keeps the owner (0x7000), group (0x0070) and other (0x0007) bits and drops
    // Qt's current-user bits (0x0700), which depend on who runs the test.
    EXPECT_EQ(QFile::permissions(file) & 0x7077, ClientFilePermissions & 0x7077);
    for (const char* sub : {"Reports", "Masken", "Grids"})
        EXPECT_TRUE(QDir(dir).exists(QString::fromLatin1(sub))) << sub;
    EXPECT_EQ(log.filter(QStringLiteral("10|")), QStringList{}); // no failed statement

    // The same number and name again: the folder exists.
    shownKeys.clear();
    // Start is called again before AcceptNewClientPage. The same number and name map to the folder
    // made above, which now exists, so the page is refused.
    ASSERT_TRUE(wizard.Start(QStringLiteral("ADMIN")));
    EXPECT_FALSE(wizard.AcceptNewClientPage(data));
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_490")});

    // A second logon opens the new client with ADMIN's password; the base records are in place.
    LogonProcess second(realLockEnvironment());
    second.LoadClientList();
    ASSERT_EQ(second.clients().size(), 1);
    shownKeys.clear();
    // A wrong ADMIN password keeps the logon on its page (Next::Stay) with one message.
    EXPECT_EQ(second.Logon(QStringLiteral("ADMIN"), QStringLiteral("falsch")).next, LogonProcess::Next::Stay);
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_686")});
    ASSERT_EQ(second.Logon(QStringLiteral("ADMIN"), QStringLiteral("geheim")).next, LogonProcess::Next::Accept);
    // After an accepted logon, BasisDefs carries the new client's number and its name without the
    // number prefix.
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("MandNr")), QStringLiteral("12"));
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Mandname")), QStringLiteral("Muster/Bau GmbH"));
    EXPECT_FALSE(BasisDefs().List(QStringLiteral("Menue")).isEmpty()); // the shipped menu became ADMIN's
    // The take-over password is the last ClientData field ("tp"). The program version recorded by
    // the reorganisation is "3.2.1".
    EXPECT_EQ(second.TakeoverPassword, QStringLiteral("tp"));
    EXPECT_EQ(second.DbProgVersion, QStringLiteral("3.2.1"));
    session.Close();

    // Take-over: without its client file the folder is no client; choosing its database makes it one again.
    QFile::remove(file);
    // The client list is reloaded; without Mandant.txt the folder no longer counts as a client.
    second.LoadClientList();
    ASSERT_TRUE(second.clients().isEmpty());
    NewClientProcess adopt(second);
    ASSERT_TRUE(adopt.Start(QStringLiteral("ADMIN")));
    // Choosing the database writes a new client file in the database's own folder and adds the
    // client to second's list. The first-call result means the wizard goes on with a
    // reorganisation.
    EXPECT_EQ(adopt.ChooseDatabase(database), lrFirstCall);
    EXPECT_EQ(adopt.folder, QStringLiteral("12_Muster Bau GmbH"));
    ASSERT_EQ(second.clients().size(), 1);
    EXPECT_EQ(MandantFile::Load(file)->value(mandant_key::Mandname), QStringLiteral("12_Muster/Bau GmbH"));
    // The take-over password check is case-sensitive: "TP" fails against the stored "tp".
    EXPECT_FALSE(adopt.CheckTakeoverPassword(QStringLiteral("TP")));
    EXPECT_TRUE(adopt.CheckTakeoverPassword(QStringLiteral("tp")));

    // The same database once more is refused, naming the client that has it.
    shownKeys.clear();
    shownTexts.clear();
    // The database now belongs to a client in the list. ChooseDatabase returns a false value,
    // shows one key, and names that client by its Mandname.
    EXPECT_FALSE(adopt.ChooseDatabase(database));
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_407")});
    EXPECT_TRUE(shownTexts.value(0).contains(QStringLiteral("12_Muster/Bau GmbH")));
    EXPECT_FALSE(session.Connected());

    // The reorganisation of the taken-over database keeps the stored take-over and ADMIN passwords when none
    // are typed.
    ClientData existing = adopt.ExistingClientData();
    // ExistingClientData reads the take-over data back from the database, including the second
    // name line written at creation.
    EXPECT_EQ(existing.name2, QStringLiteral("Werk 2"));
    ASSERT_TRUE(adopt.ReorgDatabase(existing, second.DbUser, second.DbPassword));
    // W5 of the FA1 row is stored scrambled; unscrambling gives the take-over password "tp" kept
    // from creation.
    EXPECT_EQ(sUnscramble(value(database, QStringLiteral("select W5 from BRQDEF where SATZART = 'FA1'")).toString()),
              QStringLiteral("tp"));
    const QString hash =
        value(database, QStringLiteral("select PASSWORT from USERTABLE where BEDIENERNR = 'ADMIN'")).toString();
    // USERTABLE holds a hash rather than the password, so it is checked with
    // VerifyOperatorPassword against "geheim".
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("geheim"), hash));
}

// A statement of the reorganisation that fails makes the run a failure, told with the number of failed
// statements, and the program version is not advanced.
// Umlauts and "ß" in the data root and in the client's name, and so in its folder: the database is created there
// and the next logon opens it.
TEST_F(NewClient, AClientWithUmlautsInItsFolderBelowADataRootWithUmlauts)
{
    // The trailing slash keeps concatenations such as dataRoot + "Mandanten" forming valid paths
    // below the new root.
    dataRoot += QStringLiteral("Größe Müller/");
    // The new root starts empty; its Mandanten folder is made before the client list is loaded.
    ASSERT_TRUE(QDir().mkpath(dataRoot + QStringLiteral("Mandanten")));
    LogonProcess logon(environment());
    logon.LoadClientList();
    NewClientProcess wizard(logon);
    QStringList log;
    wizard.onLog = [&log](const QString& text, int) { log << text; };
    ASSERT_TRUE(wizard.Start(QStringLiteral("ADMIN")));
    ClientData data{QStringLiteral("14"), QStringLiteral("Müller Bäckerei"), QString(), QStringLiteral("Süßweg 1"),
                    QStringLiteral("12345 Musterstadt"), QStringLiteral("geheim"), QStringLiteral("tp")};
    ASSERT_TRUE(wizard.AcceptNewClientPage(data));
    // The umlauts and "ß" pass into the folder name unchanged; only the number and "_" are
    // prefixed.
    EXPECT_EQ(wizard.folder, QStringLiteral("14_Müller Bäckerei"));
    ASSERT_TRUE(wizard.CreateClientDatabase(data, {}, {})) << log.join(u'\n').toStdString();
    wizard.Finish();
    EXPECT_TRUE(QFileInfo(dataRoot + QStringLiteral("Mandanten/14_Müller Bäckerei/BRQ.GDB")).isFile());

    LogonProcess next(realLockEnvironment());
    next.LoadClientList();
    ASSERT_EQ(next.clients().size(), 1);
    EXPECT_EQ(next.Logon(QStringLiteral("ADMIN"), QStringLiteral("geheim")).next, LogonProcess::Next::Accept)
        << shownTexts.join(u'|').toStdString();
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Mandname")), QStringLiteral("Müller Bäckerei"));
}

// The data root's MetaDaten holds every shipped .meta file plus one view over a table and column
// that do not exist. The reorganisation therefore meets exactly one failing statement.
TEST_F(NewClient, AFailedStatementOfTheReorganisationIsAFailure)
{
    const QString meta = dataRoot + QStringLiteral("MetaDaten/");
    ASSERT_TRUE(QDir().mkpath(meta));
    const QString shipped = vamo::metadaten::metaDatenFolder();
    for (const QString& name : QDir(shipped).entryList({QStringLiteral("*.meta")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(shipped).filePath(name), meta + name));
    root.write(QStringLiteral("MetaDaten/zz_fehler.meta"),
               "CREATE VIEW ZZ_FEHLER (A) AS\r\nSELECT NICHTDA FROM KEINE_TABELLE\r\n--\r\n");
    LogonProcess logon(environment());
    logon.LoadClientList();
    NewClientProcess wizard(logon);
    QStringList log;
    wizard.onLog = [&log](const QString& text, int level) { log << QString::number(level) + u'|' + text; };
    ASSERT_TRUE(wizard.Start(QStringLiteral("ADMIN")));
    ClientData data{QStringLiteral("5"), QStringLiteral("Fehler KG"), {}, {}, {}, QStringLiteral("pw"), {}};
    ASSERT_TRUE(wizard.AcceptNewClientPage(data));
    // CreateClientDatabase reports failure even though only one statement of the run failed.
    EXPECT_FALSE(wizard.CreateClientDatabase(data, {}, {}));
    ASSERT_FALSE(shownTexts.isEmpty());
    EXPECT_TRUE(shownTexts.last().contains(QStringLiteral("1 fehlerhaften"))) << shownTexts.last().toStdString();
    EXPECT_TRUE(log.filter(QStringLiteral("10|")).join(u'\n').contains(QStringLiteral("1 fehlerhaften")));
    const QString database = dataRoot + QStringLiteral("Mandanten/5_Fehler KG/BRQ.GDB");
    // No VI row was written, so the program version of the new database was not advanced.
    EXPECT_EQ(value(database, QStringLiteral("select count(*) from BRQDEF where SATZART = 'VI'")).toInt(), 0);
}

// With no client at all, the logon button runs the wizard window through the runWizard seam.
// Afterwards the new client is in the grid and can be logged on to.
TEST_F(NewClient, TheLogonOverAnEmptyClientListRunsTheWizardWindow)
{
    TAnmeldung dialog(realLockEnvironment());
    ASSERT_EQ(gridRows(dialog), 0);
    int shown = 0;
    dialog.runWizard = [&](TNeuanlage& w) {
        ++shown;
        // Next stays disabled until number, name and ADMIN password are typed.
        EXPECT_FALSE(w.BT_Next->isEnabled());
        w.ED_Nr->setText(QStringLiteral("3"));
        w.ED_Name1->setText(QStringLiteral("Fenster KG"));
        w.ED_AdminPass->setText(QStringLiteral("pw3"));
        // The folder edit follows number and name as they are typed, by the same rule as
        // NewClientProcess::folder.
        EXPECT_EQ(w.ED_Ordner->text(), QStringLiteral("3_Fenster KG"));
        w.BT_Next->click();
        // Next on the filled new-client page moves straight to the run page TS_Lauf.
        EXPECT_EQ(w.PC_Seiten->currentWidget(), w.TS_Lauf);
        w.BT_Fertig->click();
        // After a successful Fertigstellen, Next becomes enabled and is used to close the wizard.
        EXPECT_TRUE(w.BT_Next->isEnabled());
        // "Fertigstellen" saved the operator file with the new client's folder.
        EXPECT_EQ(LineValue(LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("ADMIN")),
                            QStringLiteral("MandPfad")),
                  QStringLiteral("3_Fenster KG"));
        w.BT_Next->click();
        return w.result();
    };
    dialog.BT_Anmelden->click(); // no client yet: the wizard starts
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(gridRows(dialog), 1);
    EXPECT_EQ(LineValue(LoadOperatorFile(dataRoot, QStringLiteral("VAMO"), QStringLiteral("ADMIN")), QStringLiteral("MandPfad")),
              QStringLiteral("3_Fenster KG"));

    // Only the password is typed: the operator edit already holds the operator that ran the
    // wizard.
    dialog.ED_Codewort->setText(QStringLiteral("pw3"));
    dialog.BT_Anmelden->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_TRUE(session.Connected());
}

// An unexpected error during "Fertigstellen" is shown; the wait cursor ends and the pages can be used again.
TEST_F(NewClient, AnUnexpectedErrorOfTheRunLeavesTheWizardUsable)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    TAnmeldung dialog(realLockEnvironment());
    QStringList shown;
    // Only the first message throws. failures-- compares 1 > 0, throws and leaves 0; the next call
    // compares 0 > 0 and returns 1.
    int failures = 1;
    dialog.runWizard = [&](TNeuanlage& w) {
        w.ED_Nr->setText(QStringLiteral("4"));
        w.ED_Name1->setText(QStringLiteral("Bruch AG"));
        w.ED_AdminPass->setText(QStringLiteral("pw4"));
        w.BT_Next->click();
        EXPECT_EQ(w.PC_Seiten->currentWidget(), w.TS_Lauf);
        // The first message of the run raises an error of no known kind.
        setMessageSeam([&](const MessageRequest& r) {
            shown << r.text;
            if (failures-- > 0)
                throw std::runtime_error("unerwartet");
            return 1;
        });
        QDir().mkpath(dataRoot + QStringLiteral("Mandanten/4_Bruch AG"));
        w.BT_Fertig->click();
        // After the error, the wait cursor is gone and the pages, Prior and Fertig are usable
        // again. Next stays disabled because the run did not finish.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(w.PC_Seiten->isEnabled());
        EXPECT_TRUE(w.BT_Prior->isEnabled());
        EXPECT_TRUE(w.BT_Fertig->isEnabled());
        EXPECT_FALSE(w.BT_Next->isEnabled());
        // Two steps back from the run page; the dialog result is then returned as the wizard's
        // answer.
        w.BT_Prior->click();
        w.BT_Prior->click();
        return w.result();
    };
    dialog.BT_Anmelden->click();
    // Two messages: the first is the one that threw, the second shows the error's text
    // "unerwartet".
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.value(1), QStringLiteral("unerwartet"));
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

TEST_F(NewClient, TheDemoClientIsCreatedOnceAndTheDialogLogsOnToIt)
{
    // The demo client gets folder "1_Muster GmbH", a generated 12-character ADMIN password and six
    // KST rows.
    const DemoClientResult made = CreateDemoClient(environment());
    ASSERT_TRUE(made.created) << made.error.toStdString();
    EXPECT_EQ(made.folder, QStringLiteral("1_Muster GmbH"));
    EXPECT_EQ(made.adminPassword.size(), 12);
    const QString database = dataRoot + QStringLiteral("Mandanten/1_Muster GmbH/BRQ.GDB");
    EXPECT_EQ(value(database, QStringLiteral("select count(*) from KST")).toInt(), 6);
    // ADMIN's menu is the menu file we ship.
    const auto shippedMenu = ReadLinesFile(shippedFolder() + QStringLiteral("Design/VAMO_Menue.txt"));
    ASSERT_TRUE(shippedMenu);
    // ADMIN's menu memo equals the shipped menu file's lines joined with CRLF.
    EXPECT_EQ(value(database, QStringLiteral("select MENUEMEMO from MENUES where GRUPPE = 'ADMIN'")).toString(),
              shippedMenu->join(QStringLiteral("\r\n")));

    // A second call finds the demo client and creates nothing: created is false, with no error and
    // no password. The six KST rows show that no data was added.
    const DemoClientResult again = CreateDemoClient(environment());
    EXPECT_FALSE(again.created);
    EXPECT_TRUE(again.error.isEmpty());
    EXPECT_TRUE(again.adminPassword.isEmpty());
    EXPECT_EQ(value(database, QStringLiteral("select count(*) from KST")).toInt(), 6);

    TAnmeldung dialog(realLockEnvironment());
    ASSERT_EQ(gridRows(dialog), 1);
    // The password from the first call logs ADMIN on, and BasisDefs then names the demo client and
    // operator.
    dialog.ED_Bediener->setCurrentText(QStringLiteral("ADMIN"));
    dialog.ED_Codewort->setText(made.adminPassword);
    dialog.BT_Anmelden->click();
    EXPECT_EQ(dialog.result(), 1);
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Mandname")), QStringLiteral("Muster GmbH"));
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Bedname")), QStringLiteral("ADMIN"));
}

TEST_F(NewClient, AFirstCallReorganisesWithTheLogonsCredentialsAndThenLogsOn)
{
    const DemoClientResult made = CreateDemoClient(environment());
    ASSERT_TRUE(made.created) << made.error.toStdString();
    const QString database = dataRoot + QStringLiteral("Mandanten/1_Muster GmbH/BRQ.GDB");
    {
        TsDatabase db;
        db.Open(database, vamo::test::embeddedParams());
        // Stores the scrambled take-over password "tp" in the FA1 row, so the first-call page has
        // a password to check.
        db.SelectRow(QStringLiteral("update BRQDEF set W5 = :W where SATZART = 'FA1'"),
                     {{QStringLiteral("W"), sScramble(QStringLiteral("tp"))}});
        // Removing the version row makes the next logon treat the database as a first call.
        db.SelectRow(QStringLiteral("delete from BRQDEF where SATZART = 'VI' and IND1 = 'VAMO'"));
    }
    TAnmeldung dialog(realLockEnvironment());
    dialog.ED_Codewort->setText(made.adminPassword);
    dialog.BT_Anmelden->click();
    // Page 1 is the first-call page: the logon stops there with its take-over password edit shown
    // and no session connected.
    ASSERT_EQ(dialog.NB_Seiten->currentIndex(), 1);
    EXPECT_FALSE(dialog.ED_Datenbank_->isHidden());
    EXPECT_FALSE(session.Connected());

    shownKeys.clear();
    // A wrong take-over password shows one message and keeps page 1; nothing is run.
    dialog.ED_Datenbank_->setText(QStringLiteral("falsch"));
    dialog.BT_Fertig->click();
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_514")});
    EXPECT_EQ(dialog.NB_Seiten->currentIndex(), 1);

    dialog.ED_Datenbank_->setText(QStringLiteral("tp"));
    // Seen from an event posted now, which runs only when the run lets the window repaint: the buttons of the
    // page are disabled and the wait cursor shows.
    bool repainted = false;
    bool fertigEnabled = true;
    bool priorEnabled = true;
    bool waitCursor = false;
    // A queued call runs only when the event loop processes events. Seeing repainted true proves
    // the run let the window repaint, and the captured states are those during the run.
    QMetaObject::invokeMethod(
        &dialog,
        [&] {
            repainted = true;
            fertigEnabled = dialog.BT_Fertig->isEnabled();
            priorEnabled = dialog.BT_Prior->isEnabled();
            waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        },
        Qt::QueuedConnection);
    int stepped = 0; // the progress bar follows the run (started at 0 from its reset state)
    // stepped counts value changes of the progress bar; more than zero proves the run advanced it.
    QObject::connect(dialog.PB_Anz, &QProgressBar::valueChanged, [&stepped](int) { ++stepped; });
    dialog.BT_Fertig->click(); // runs the reorganisation, then logs on again
    EXPECT_EQ(dialog.result(), 1) << dialog.RE_Log->toPlainText().toStdString();
    EXPECT_TRUE(repainted);
    EXPECT_FALSE(fertigEnabled);
    EXPECT_FALSE(priorEnabled);
    EXPECT_TRUE(waitCursor);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_GT(stepped, 0);
    EXPECT_TRUE(dialog.BT_Prior->isEnabled());
    // The reorganisation wrote the version row again with "3.2.1", which the logon then accepted.
    EXPECT_EQ(value(database, QStringLiteral("select F1 from BRQDEF where SATZART = 'VI' and IND1 = 'VAMO'")),
              QVariant(QStringLiteral("3.2.1")));
}

// A database whose ADMIN has a password is taken over with that password, typed on the existing-database page;
// the wizard may have been started without any logon (its password edit empty).
TEST_F(NewClient, AnExistingDatabaseIsTakenOverWithItsAdminPassword)
{
    const DemoClientResult made = CreateDemoClient(environment());
    ASSERT_TRUE(made.created) << made.error.toStdString();
    const QString dir = dataRoot + QStringLiteral("Mandanten/1_Muster GmbH");
    const QString database = dir + QStringLiteral("/BRQ.GDB");
    // Without its client file, the demo folder holds only a database to take over.
    QFile::remove(dir + QStringLiteral("/Mandant.txt"));

    LogonProcess logon(environment());
    logon.LoadClientList();
    NewClientProcess adopt(logon);
    ASSERT_TRUE(adopt.Start(QStringLiteral("ADMIN")));
    // Choosing the database shows no message; the ADMIN password is asked only by
    // CheckAdminPassword.
    EXPECT_EQ(adopt.ChooseDatabase(database), lrFirstCall) << shownKeys.join(u',').toStdString();
    EXPECT_EQ(shownKeys, QStringList{});
    EXPECT_FALSE(adopt.CheckAdminPassword(QStringLiteral("falsch")));
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_686")});
    EXPECT_TRUE(adopt.CheckAdminPassword(made.adminPassword));
    // Neither password check leaves a session connected.
    EXPECT_FALSE(session.Connected());

    // The same through the wizard's window: "&Weiter" on the existing-database page checks the password typed.
    QFile::remove(dir + QStringLiteral("/Mandant.txt"));
    logon.LoadClientList();
    // The window is built on the reloaded list, which again lacks the client whose file was
    // removed.
    TNeuanlage w(logon, QStringLiteral("ADMIN"));
    ASSERT_TRUE(w.Start());
    w.RB_DBAuswahl->click();
    ASSERT_EQ(w.PC_Seiten->currentWidget(), w.TS_Datenbank);
    // The folder tree's model is the QFileSystemModel the window set, so index(dir) selects the
    // demo folder and fills the file list.
    auto* folders = static_cast<QFileSystemModel*>(w.TV_Ordner->model());
    w.TV_Ordner->setCurrentIndex(folders->index(dir));
    ASSERT_EQ(w.LB_Dateien->count(), 1);
    ASSERT_TRUE(w.BT_Next->isEnabled());
    w.BT_Next->click();
    ASSERT_EQ(w.PC_Seiten->currentWidget(), w.TS_Bestehend) << shownKeys.join(u',').toStdString();
    shownKeys.clear();
    // The wrong password keeps TS_Bestehend with one message; the right one moves on to the run
    // page.
    w.ED_AdminPass_->setText(QStringLiteral("falsch"));
    w.BT_Next->click();
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_686")});
    EXPECT_EQ(w.PC_Seiten->currentWidget(), w.TS_Bestehend);
    w.ED_AdminPass_->setText(made.adminPassword);
    w.BT_Next->click();
    EXPECT_EQ(w.PC_Seiten->currentWidget(), w.TS_Lauf);
}

TEST_F(NewClient, DatabaseCredentialsTheClientFileCannotHoldAreRefusedBeforeAnythingIsCreated)
{
    LogonProcess logon(environment());
    logon.LoadClientList();
    NewClientProcess wizard(logon);
    ASSERT_TRUE(wizard.Start(QStringLiteral("ADMIN")));
    ClientData data;
    data.number = QStringLiteral("5");
    data.name1 = QStringLiteral("Fünf KG");
    PageField field = PageField::None;
    // "user^" is refused, and field reports DbUser so the window can focus that edit.
    EXPECT_FALSE(wizard.AcceptNewClientPage(data, QStringLiteral("user^"), {}, &field));
    EXPECT_EQ(field, PageField::DbUser);
    ASSERT_EQ(shownTexts.size(), 1);
    EXPECT_FALSE(shownTexts[0].isEmpty());
    EXPECT_TRUE(wizard.AcceptNewClientPage(data, QStringLiteral("user"), QStringLiteral("pass")));

    // Straight to "Fertigstellen" with such a password: refused before the folder or database exist.
    EXPECT_FALSE(wizard.CreateClientDatabase(data, {}, QString::fromUtf8("pass\u00ac")));
    EXPECT_EQ(shownTexts.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(dataRoot + QStringLiteral("Mandanten/5_Fünf KG")));
}

// Metadata holding only the company table: the reorganisation runs, but ADMIN and its menu cannot be written,
// so the new client is not reported as created.
TEST_F(NewClient, AFailedWriteOfTheBaseRecordsIsNoSuccess)
{
    QDir().mkpath(dataRoot + QStringLiteral("MetaDaten"));
    // Only the domain definitions and a BRQDEF-only system file are supplied, so the database has
    // no USERTABLE.
    ASSERT_TRUE(QFile::copy(root.path() + QStringLiteral("/share/MetaDaten/brq_domaenen.meta"),
                            dataRoot + QStringLiteral("MetaDaten/brq_domaenen.meta")));
    root.write(QStringLiteral("MetaDaten/brq_system.meta"),
               "[BRQDEF.FELDER]\r\nSATZART=BRQ_CHAR3\r\nIND1=BRQ_CHAR40\r\nIND2=BRQ_CHAR20\r\nIND3=BRQ_CHAR20\r\n"
               "W1=BRQ_CHAR100\r\nW5=BRQ_CHAR100\r\nF1=BRQ_CHAR100\r\nF2=BRQ_CHAR100\r\nF3=BRQ_CHAR100\r\n"
               "F4=BRQ_CHAR100\r\n--\r\n");
    LogonProcess logon(environment());
    logon.LoadClientList();
    NewClientProcess wizard(logon);
    QStringList log;
    wizard.onLog = [&log](const QString& text, int level) { log << QString::number(level) + u'|' + text; };
    ASSERT_TRUE(wizard.Start(QStringLiteral("ADMIN")));
    ClientData data;
    data.number = QStringLiteral("8");
    data.name1 = QStringLiteral("Acht");
    ASSERT_TRUE(wizard.AcceptNewClientPage(data));
    EXPECT_FALSE(wizard.CreateClientDatabase(data, {}, {})) << log.join(u'\n').toStdString();
    // The run reports failure with one message naming USERTABLE, in any letter case.
    ASSERT_EQ(shownTexts.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(shownTexts[0].contains(QStringLiteral("USERTABLE"), Qt::CaseInsensitive))
        << shownTexts[0].toStdString();
}

} // namespace
