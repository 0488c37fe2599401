// The keyword commands the main window serves itself: help, backup and restore, the grid layout dialogs and
// the language change.
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/LanguageFile.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsGrid.h"
#include "shell/main/BackupStart.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/MenuWidgets.h"
#include "shell/main/TFHaupt.h"
#include "tests/TestSupport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <QAction>
#include <QLineEdit>
#include <QKeySequence>
#include <QApplication>
#include <gtest/gtest.h>

using namespace vamo::shell;
using vamo::forms::TsForm;

namespace {

// A minimal MDI child for the keyword tests: its design is generated from its form key, and it can
// refuse to close on demand.
class TFKeywordForm : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;
    // This is static, so it is shared by every instance; SetUp and TearDown both reset it so that
    // a failing test cannot leave later windows unclosable.
    inline static bool refuseClose = false;

protected:
    QByteArray builtInDesign() const override
    {
        // The design text is "object <key>: <key>" with a 200 by 100 client area and the caption
        // 'Test'; the language test later looks up that 'Test' text.
        return QByteArray("object ") + formKey().toLatin1() + ": " + formKey().toLatin1()
            + "\n  ClientWidth = 200\n  ClientHeight = 100\n  Caption = 'Test'\nend\n";
    }
    void closeEvent(QCloseEvent* e) override
    {
        if (refuseClose) {
            // An ignored close event keeps the child open, and the restore test relies on that to
            // stop before any logout.
            e->ignore();
            return;
        }
        TsForm::closeEvent(e);
    }
};

// Records every logon request and counts logouts. connection() returns its fixed values only while
// connected, which lets the backup test prove that those values were read before the logout.
class FakeLogon : public LogonService {
public:
    bool isConnected = false;
    int logouts = 0;
    QList<LogonRequest> requests;
    bool logon(const LogonRequest& r) override
    {
        requests.append(r);
        isConnected = true;
        return true;
    }
    bool connected() const override { return isConnected; }
    void logout() override
    {
        ++logouts;
        isConnected = false;
    }
    ConnectionInfo connection() const override
    {
        if (!isConnected)
            return {};
        return {QStringLiteral("/daten/kore.fdb"), QStringLiteral("SYSDBA"), QStringLiteral("geheim")};
    }
};

// others is the text the restore confirmation names as other programs using the database; while it
// is empty, no confirmation is shown.
class FakeClient : public ClientOpener {
public:
    QString others;
    void openClient() override {}
    QString otherProgramsText() override { return others; }
};

// Records each URL instead of opening it, so the help tests can compare the exact files.
class FakeDesktop : public DesktopOpener {
public:
    QList<QUrl> urls;
    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        return true;
    }
};

// Records each run instead of starting a process. loggedOutBefore is taken from the fake logon at
// the moment of the run, so logon must be set before any run; SetUp sets it.
class FakeRunner : public ProgramRunner {
public:
    struct Run {
        QString program;
        QStringList arguments;
        QByteArray input;
        bool loggedOutBefore;
    };
    QList<Run> runs;
    const FakeLogon* logon = nullptr;
    bool runAndWait(const QString& program, const QStringList& arguments, const QString&,
                    const QByteArray& input) override
    {
        runs.append({program, arguments, input, !logon->isConnected});
        return true;
    }
};

struct MainWindowKeywords : ::testing::Test {
    vamo::test::TempDir dir;
    FormRegistry registry;
    FakeLogon logon;
    FakeClient client;
    FakeDesktop desktop;
    FakeRunner runner;
    QList<MessageRequest> messages;
    // The message seam returns this for every message; it is mrYes unless a test switches it, as
    // the restore test does with mrNo.
    int answer = mrYes;
    std::unique_ptr<TFHaupt> window;
    QStringList savedSettings;

    // Resets the global settings keys and lists the window reads, registers TFKeywordForm and
    // routes messages into the list. It then builds and shows the window and delivers its first
    // posted logon, so every test starts connected with one entry in logon.requests.
    void SetUp() override
    {
        TFKeywordForm::refuseClose = false;
        runner.logon = &logon;
        TBasisDefs& defs = BasisDefs();
        savedSettings = defs.settings();
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        for (const char* name : {"Bedname", "BedPass", "Jahr", "Mandname", "Gruppe"})
            defs.SetValue(QString::fromLatin1(name), QString());
        defs.SetValue(QStringLiteral("Sprache"), QStringLiteral("DEU"));
        defs.SetValue(QStringLiteral("Zoom"), QStringLiteral("100"));
        for (const char* list : {"Menue", "Rechte", "Bediener", "Temp"})
            defs.List(QString::fromLatin1(list)).clear();
        registry.add(QStringLiteral("TFKeywordForm"), formFactory<TFKeywordForm>());
        setMessageSeam([this](const MessageRequest& r) {
            messages.append(r);
            return answer;
        });
        MainWindowSetup s;
        s.forms = &registry;
        s.logon = &logon;
        s.client = &client;
        s.desktop = &desktop;
        s.runner = &runner;
        s.dataRoot = dir.file(QStringLiteral("root"));
        s.programFolder = dir.file(QStringLiteral("prog"));
        s.pluginFolder = dir.file(QStringLiteral("prog/plugins"));
        s.settingsFile = dir.file(QStringLiteral("vamo.ini"));
        window = std::make_unique<TFHaupt>(s);
        // The autostart timer is pushed to 24 hours so it cannot fire while a test runs.
        window->autostartTimer()->setInterval(std::chrono::hours(24));
        window->show();
        window->ParseCommandLine({});
        // The logon is posted rather than run during construction; sending it here synchronously
        // yields the first request that the backup test counts as 1.
        QCoreApplication::sendPostedEvents(window.get(), WM_LOGON);
        QCoreApplication::sendPostedEvents(window.get(), WM_UPDATESYMBOLLEISTE);
    }
    void TearDown() override
    {
        TFKeywordForm::refuseClose = false;
        // The window is destroyed while the message seam is still in place; only then is the seam
        // removed.
        window.reset();
        setMessageSeam({});
        for (const QString& line : BasisDefs().settings())
            BasisDefs().SetValue(line.left(line.indexOf(u'=')), QString());
        for (const QString& line : savedSettings)
            BasisDefs().SetValue(line.left(line.indexOf(u'=')), line.mid(line.indexOf(u'=') + 1));
    }
    // Executes a keyword as a menu or button would: owner is the object the command acts on, and
    // zusatz is the extra text (the topic for Hilfe). The other arguments are left empty or zero.
    QString run(const QString& command, QObject* owner = nullptr, const QString& zusatz = {})
    {
        return BasisDefs().ExecuteCommand(owner, nullptr, nullptr, 0, command, 0, {}, {}, {}, {}, zusatz);
    }
    // Writes an owner-executable shell stub at prog/Backup. Its presence is what lets Backup and
    // Restore proceed, since without it both only show a message.
    QString backupProgram()
    {
        const QString file = dir.write(QStringLiteral("prog/Backup"), "#!/bin/sh\n");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return file;
    }
    // Hidden sub-windows are not counted, so a closed child that stays in the list does not count
    // as open.
    int openChildren() const
    {
        int n = 0;
        for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
            n += sub->isHidden() ? 0 : 1;
        return n;
    }
};

TEST_F(MainWindowKeywords, HelpOpensThePageOfTheTopicThroughTheDesktop)
{
    dir.write(QStringLiteral("root/Hilfe/VAMO_DEU/index.html"), "<html/>");
    dir.write(QStringLiteral("root/Hilfe/VAMO_DEU/Buchen.htm"), "<html/>");
    // Three runs give two URLs: the keyword matches regardless of case, the extra text picks the
    // topic page, and a missing topic opens nothing and shows no message.
    run(QStringLiteral("Hilfe"));
    run(QStringLiteral("hilfe"), nullptr, QStringLiteral("buchen"));
    run(QStringLiteral("Hilfe"), nullptr, QStringLiteral("fehlt"));
    ASSERT_EQ(desktop.urls.size(), 2);
    EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile(dir.file(QStringLiteral("root/Hilfe/VAMO_DEU/index.html"))));
    EXPECT_EQ(desktop.urls[1], QUrl::fromLocalFile(dir.file(QStringLiteral("root/Hilfe/VAMO_DEU/Buchen.htm"))));
    EXPECT_TRUE(messages.isEmpty());
}

// F1 anywhere: the help of the focused control (its own or a parent's HelpKeyword), else the program's book.
TEST_F(MainWindowKeywords, F1ShowsTheHelpOfTheFocusedControl)
{
    dir.write(QStringLiteral("root/Hilfe/VAMO_DEU/index.html"), "<html/>");
    dir.write(QStringLiteral("root/Hilfe/VAMO_DEU/Buchen.htm"), "<html/>");
    // F1 is an application-wide shortcut on this action, so it works whichever window has focus.
    auto* help = window->findChild<QAction*>(QStringLiteral("AppEvents1Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(help->shortcutContext(), Qt::ApplicationShortcut);
    // With no control focused, the trigger falls back to the program's index page.
    help->trigger();
    auto* panel = new QWidget(window.get());
    // The keyword sits on the parent panel, so the line edit must inherit it by walking up its
    // parents.
    panel->setProperty("HelpKeyword", QStringLiteral("Buchen"));
    auto* edit = new QLineEdit(panel);
    window->activateWindow();
    edit->setFocus();
    // Focus may not be granted in a headless run, so the second trigger, and the check of its URL
    // below, happen only when the edit really has focus.
    if (QApplication::focusWidget() == edit)
        help->trigger();
    ASSERT_GE(desktop.urls.size(), 1);
    EXPECT_EQ(desktop.urls[0], QUrl::fromLocalFile(dir.file(QStringLiteral("root/Hilfe/VAMO_DEU/index.html"))));
    if (desktop.urls.size() > 1) {
        EXPECT_EQ(desktop.urls[1], QUrl::fromLocalFile(dir.file(QStringLiteral("root/Hilfe/VAMO_DEU/Buchen.htm"))));
    }
}

TEST_F(MainWindowKeywords, BackupWithoutTheProgramOnlyTellsSo)
{
    // Without prog/Backup, each keyword shows one message and stops; no logout happens and no
    // program runs.
    run(QStringLiteral("Backup"));
    run(QStringLiteral("Restore"));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].key, QStringLiteral("HAUPT_1104"));
    EXPECT_EQ(messages[0].caption, QStringLiteral("Datensicherung"));
    EXPECT_EQ(messages[1].key, QStringLiteral("HAUPT_1128"));
    // The message names Backup.exe, whatever name the stub carries here.
    EXPECT_EQ(messages[1].text, QStringLiteral("Datei Backup.exe wurde nicht gefunden."));
    EXPECT_EQ(logon.logouts, 0);
    EXPECT_TRUE(runner.runs.isEmpty());
}

TEST_F(MainWindowKeywords, BackupLogsOutRunsTheProgramAndLogsOnAgain)
{
    const QString program = backupProgram();
    run(QStringLiteral("TFKeywordForm"));
    ASSERT_EQ(openChildren(), 1);
    run(QStringLiteral("Backup"));
    // The backup closes the open child before it logs out.
    EXPECT_EQ(openChildren(), 0);
    ASSERT_EQ(runner.runs.size(), 1);
    EXPECT_EQ(runner.runs[0].program, program);
    EXPECT_TRUE(runner.runs[0].loggedOutBefore);
    // Sprache=DEU and Zoom=100 come from the settings that SetUp wrote.
    EXPECT_EQ(runner.runs[0].arguments,
              (QStringList{QStringLiteral("START_BACKUP"), QStringLiteral("Sprache=DEU"), QStringLiteral("Zoom=100")}));
    // The connection's values were taken before the logout closed it.
    EXPECT_TRUE(runner.runs[0].input.contains("\r\nDatabaseName=/daten/kore.fdb\r\nDBUserName=SYSDBA\r\nDBPassword=geheim\r\n"));
    // Then the logon of a client change.
    ASSERT_EQ(logon.requests.size(), 1);
    // The logon after the backup is posted; delivering it gives the second request, which is a
    // client change: neither a first logon nor auto-submitted.
    QCoreApplication::sendPostedEvents(window.get(), WM_LOGON);
    ASSERT_EQ(logon.requests.size(), 2);
    EXPECT_FALSE(logon.requests[1].firstLogon);
    EXPECT_FALSE(logon.requests[1].autoSubmit);
    EXPECT_EQ(logon.requests[1].caption, QStringLiteral("Mandantenwechsel"));
}

TEST_F(MainWindowKeywords, RestoreStopsWhenAChildStaysOpenOrTheSharedDatabaseIsNotConfirmed)
{
    backupProgram();
    run(QStringLiteral("TFKeywordForm"));
    TFKeywordForm::refuseClose = true;
    // The child refuses to close, so the restore stops before logging out, and (as the message
    // count below shows) without a message.
    run(QStringLiteral("Restore"));
    EXPECT_EQ(logon.logouts, 0);
    TFKeywordForm::refuseClose = false;

    client.others = QStringLiteral("Finanzbuchhaltung");
    answer = mrNo;
    run(QStringLiteral("Restore"));
    // Only the confirmation counts here: the refused close above added no message.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].key, QStringLiteral("HAUPT_1801"));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Finanzbuchhaltung")));
    EXPECT_EQ(logon.logouts, 0);
    EXPECT_TRUE(runner.runs.isEmpty());

    // With the shared use confirmed, the restore runs with START_RESTORE, and its input begins
    // with Start=Restore.
    answer = mrYes;
    run(QStringLiteral("Restore"));
    ASSERT_EQ(runner.runs.size(), 1);
    EXPECT_EQ(runner.runs[0].arguments.value(0), QStringLiteral("START_RESTORE"));
    EXPECT_TRUE(runner.runs[0].input.startsWith("Start=Restore\r\n"));
}

// A restore replaces every table of the client: chosen from the menu it starts only where the menu line and the
// word "Restore" stand at level 0; at levels 1 to 3 its line is grey, and the run is refused with a message before
// anything is asked, closed or logged out, and the backup program never runs.
TEST_F(MainWindowKeywords, TheMenuStartsARestoreOnlyAtTheLevelThatMayDelete)
{
    backupProgram();
    struct Case {
        int lineLevel;
        int wordLevel; // the word's level in [RECHTE]
        bool starts;
    };
    // Only line level 0 together with word level 0 starts. Line levels 1 to 3 with word level 0,
    // and line level 0 with word level 2, are all refused.
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {2, 0, false}, {3, 0, false}, {0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.lineLevel << ", word " << c.wordLevel);
        // The recorders are reset for each case, so each case is judged on its own run.
        runner.runs.clear();
        messages.clear();
        logon.logouts = 0;
        TBasisDefs& defs = BasisDefs();
        // The menu list is rebuilt for each case: %1 takes the line's level in the restore entry,
        // and the [RECHTE] entry takes the word's level.
        defs.List(QStringLiteral("Menue")) = QStringList{
            QStringLiteral("[MENUE]"), QStringLiteral("1=0,\"&Firma\",\"||||\",,0,\"\",-1"),
            QStringLiteral("2=1,\"Datenrücksicherung\",\"Restore||||\",,%1,\"\",-1").arg(c.lineLevel),
            QStringLiteral("[RECHTE]"), QStringLiteral("Restore=%1").arg(c.wordLevel)};
        // LoadMenue rebuilds the menu bar from the Menue list just set, which is where the line's
        // enabled state is decided.
        window->LoadMenue();
        QAction* line = findMenuItemByCommand(window->menuBar(), QStringLiteral("Restore||||"), false);
        ASSERT_NE(line, nullptr);
        // Where the level does not allow the restore its line is grey; chosen all the same (as a path that forgot
        // to grey it would), the run refuses.
        EXPECT_EQ(line->isEnabled(), c.starts);
        // The line is forced enabled, so the refusal must come from the run's own check and not
        // just from the grey menu line.
        line->setEnabled(true);
        line->trigger();
        // The chosen menu line runs through a posted WM_RUNMENUITEM, which is delivered here
        // synchronously.
        QCoreApplication::sendPostedEvents(window.get(), WM_RUNMENUITEM);
        if (c.starts) {
            ASSERT_EQ(runner.runs.size(), 1);
            EXPECT_EQ(runner.runs[0].arguments.value(0), QStringLiteral("START_RESTORE"));
            EXPECT_EQ(logon.logouts, 1);
            // The restore logged out; delivering the posted logon lets the next case begin
            // connected again.
            QCoreApplication::sendPostedEvents(window.get(), WM_LOGON);
        } else {
            EXPECT_TRUE(runner.runs.isEmpty());
            EXPECT_EQ(logon.logouts, 0);
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].key, QStringLiteral("HAUPT_2604"));
            EXPECT_TRUE(messages[0].text.contains(QStringLiteral("Bedienerrechte"))) << messages[0].text.toStdString();
        }
    }
}

TEST_F(MainWindowKeywords, GridLayoutDialogsOfTheOwnerGrid)
{
    vamo::grid::TsGrid grid;
    // The grid keywords match regardless of case and act on the owner. With the window as owner
    // there is no grid, so only the first two runs produce messages.
    run(QStringLiteral("LOADDEFOPENDLG"), &grid);
    run(QStringLiteral("loaddefsavedlg"), &grid);
    run(QStringLiteral("LOADDEFOPENDLG"), window.get()); // no grid: nothing
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].key, QStringLiteral("SGRID_240"));
    EXPECT_EQ(messages[1].text, QStringLiteral("Grid.LoadDefs ist leer!"));
}

TEST_F(MainWindowKeywords, LanguageChangeRetranslatesOpenFormsAndRebuildsTheMenu)
{
    run(QStringLiteral("TFKeywordForm"));
    auto* form = qobject_cast<TFKeywordForm*>(window->mdiArea()->subWindowList().value(0)->widget());
    ASSERT_NE(form, nullptr);
    QString key;
    // Finds the language key the form gives to its caption 'Test', so that an English line can be
    // written for exactly that key.
    for (const QString& line : vamo::forms::formTexts(form))
        if (vamo::forms::languageText(line) == QLatin1String("Test"))
            key = vamo::forms::languageKey(line);
    ASSERT_FALSE(key.isEmpty());
    // The language file is written in Windows-1252 with a CRLF ending, under root/Sprachen, where
    // ExePath will point.
    dir.write(QStringLiteral("root/Sprachen/TFKeywordForm.ENG.txt"),
              vamo::codec::toWin1252(vamo::forms::languageLine(key, QStringLiteral("Test"), QStringLiteral("Trial")))
                  + "\r\n");
    const QString exePath = BasisDefs().GetValue(QStringLiteral("ExePath"));
    // ExePath is redirected only for the language command and restored right after it.
    BasisDefs().SetValue(QStringLiteral("ExePath"), dir.file(QStringLiteral("root/")));
    const int items = window->menuBar()->actions().size();
    BasisDefs().SetValue(QStringLiteral("Sprache"), QStringLiteral("ENG"));
    // Sprache is set to ENG first; the Sprache keyword then retranslates open forms, and the title
    // becomes "Trial". It also rebuilds the menu, which must keep the same number of top-level
    // entries.
    BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("Sprache"), 1);
    BasisDefs().SetValue(QStringLiteral("ExePath"), exePath);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Trial"));
    EXPECT_EQ(window->menuBar()->actions().size(), items);
}

} // namespace

#include "MainWindowKeywordsTest.moc"
