/*
 * Tests drive the main window TFHaupt through its command dispatcher, its posted messages and its
 * menus. Fakes stand in for logon and client opening, and a message seam records each dialog
 * instead of showing it. BasisDefs() is shared by every test, so SetUp clears the values and lists
 * the window reads, resets the static flags of the test forms and registers two counting forms.
 * start() must run before any helper that touches window. Posted messages such as WM_LOGON and
 * WM_RUNMENUITEM are handed over only by deliver(), so each test chooses when a queued step runs.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsGrid.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/MenuWidgets.h"
#include "shell/main/TFHaupt.h"
#include "tests/TestSupport.h"
#include "tests/TestApplication.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QKeyEvent>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::shell;
using vamo::forms::TsForm;

namespace {

// The lines of the shipped menu file, trimmed; empty when it cannot be read.
QStringList shippedMenuLines()
{
    // The path is built from VAMO_SOURCE_DIR; when that variable is unset the path starts at the
    // filesystem root, open fails and the tests using the file stop at their non-empty assertion.
    QFile file(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Design/VAMO_Menue.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file is decoded as Windows-1252 and split at '\n' only; the trim below also removes a
    // trailing '\r', so the callers compare plain lines such as "[RECHTE]".
    QStringList menu = vamo::codec::fromWin1252(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : menu)
        line = line.trimmed();
    return menu;
}

// A small registered form: counts its instances, may refuse to close, and as a modal form answers its start
// value once it is shown.
class TFTestMain : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;
    // Shared by every instance and reset in SetUp; created is raised by countingFactory, not by
    // the constructor, so it counts factory calls for both test classes.
    inline static int created = 0;
    inline static bool refuseClose = false;
    inline static bool answerWhenShown = false;
    inline static int designWidth = 200;
    inline static int designHeight = 100;

    // With answerWhenShown set, the form closes itself right after its init, so a modal run
    // returns "answer:" plus the start value, e.g. "answer:ktnr=7" for start value "ktnr=7".
    void FormInit() override
    {
        TsForm::FormInit();
        if (answerWhenShown) {
            ReturnValue = QStringLiteral("answer:") + StartValue;
            close();
        }
    }

protected:
    // The design size comes from the static fields, so a test can ask for 3000 by 2000 and check
    // that the form is fitted to the area; the defaults give a 200 by 100 client area.
    QByteArray builtInDesign() const override
    {
        return QByteArray("object ") + formKey().toLatin1() + ": " + formKey().toLatin1()
            + "\n  ClientWidth = " + QByteArray::number(designWidth) + "\n  ClientHeight = " + QByteArray::number(designHeight)
            + "\n  Caption = 'Test'\nend\n";
    }
    // An ignored close event keeps the form open; tests use this to make CloseAllChildren fail and
    // to stop a client change.
    void closeEvent(QCloseEvent* e) override
    {
        if (refuseClose) {
            e->ignore();
            return;
        }
        TsForm::closeEvent(e);
    }
};

// Registered with the flags "0,1,0", whose second field sets closeAllFirst, so opening it first
// closes the other children; as a subclass it is still found by openForms().
class TFTestCloseAll : public TFTestMain {
    Q_OBJECT
public:
    using TFTestMain::TFTestMain;
};

// Counts before creating, so a request that only brings an open form to the front leaves the count
// unchanged.
template <class F>
FormFactory countingFactory()
{
    return [](QWidget* owner, const QString& mask) {
        ++TFTestMain::created;
        return TsForm::create<F>(owner, mask);
    };
}

// Records each request; a confirmed logon with connectOnOk sets Bedname, which then appears in the
// window title, and answer = false stands for a cancelled logon.
class FakeLogon : public LogonService {
public:
    bool answer = true;
    bool connectOnOk = true;
    bool isConnected = false;
    int logouts = 0;
    QList<LogonRequest> requests;

    bool logon(const LogonRequest& r) override
    {
        requests.append(r);
        if (answer && connectOnOk) {
            isConnected = true;
            BasisDefs().SetValue(QStringLiteral("Bedname"), r.operatorName);
        }
        return answer;
    }
    bool connected() const override { return isConnected; }
    void logout() override
    {
        ++logouts;
        isConnected = false;
    }
    ConnectionInfo connection() const override { return {}; }
};

// Each opening is counted; while failures is above zero an opening throws and counts it down,
// otherwise it sets Mandname, which the title shows as " - Muster GmbH".
class FakeClient : public ClientOpener {
public:
    int opened = 0;
    int failures = 0; // the next openings that fail
    void openClient() override
    {
        ++opened;
        if (failures > 0) {
            --failures;
            throw EVamo(QStringLiteral("Tabelle K_BASIS fehlt"));
        }
        BasisDefs().SetValue(QStringLiteral("Mandname"), QStringLiteral("Muster GmbH"));
    }
};

// After "=", the first field is the level (0 on the bar, 1 in its menu, 2 below the previous
// level-1 entry), then caption and command; the tests read the last fields as tag (4), shortcut
// and image index (3). Toolbar entries name a command word: "TFTestMain" takes the first menu item
// starting with it (the autostart item), "TFNothing" matches no item.
const QStringList kMenu{
    QStringLiteral("[MENUE]"),
    QStringLiteral("110=0,&Firma"),
    QStringLiteral("111=1,&Autostart"),
    QStringLiteral("112=2,Start-Test,\"TFTestMain|auto=1\""),
    QStringLiteral("120=1,Test,\"TFTestMain|ktnr=K100\",0,0,\"Ctrl+K\",3"),
    QStringLiteral("130=1,Gesperrt,TFTestCloseAll,0,4"),
    QStringLiteral("140=1,-"),
    QStringLiteral("150=1,Symbolleiste,Symbolleiste"),
    QStringLiteral("199=1,Ende,Exit"),
    QStringLiteral("[SYMBOLLEISTE]"),
    QStringLiteral("1=x,Test,TFTestMain,2"),
    QStringLiteral("2=x,-,,"),
    QStringLiteral("3=x,Nichts,TFNothing,1"),
};

// dir holds the data root, plugin folder and settings file; messages collects every dialog the
// seam receives.
struct MainWindowTest : ::testing::Test {
    vamo::test::TempDir dir;
    FormRegistry registry;
    FakeLogon logon;
    FakeClient client;
    std::vector<MessageRequest> messages;
    std::unique_ptr<TFHaupt> window;

    // SetUp clears state left by an earlier test in the shared BasisDefs and the static flags; the
    // seam answers mrOk to every dialog.
    void SetUp() override
    {
        TFTestMain::created = 0;
        TFTestMain::refuseClose = false;
        TFTestMain::answerWhenShown = false;
        TFTestMain::designWidth = 200;
        TFTestMain::designHeight = 100;
        TBasisDefs& defs = BasisDefs();
        for (const char* name : {"Bedname", "BedPass", "Jahr", "Mandname", "Gruppe", "Zoom"})
            defs.SetValue(QString::fromLatin1(name), QString());
        for (const char* list : {"Menue", "Rechte", "Bediener", "Temp"})
            defs.List(QString::fromLatin1(list)).clear();
        registry.add(QStringLiteral("TFTestMain"), countingFactory<TFTestMain>());
        registry.add(QStringLiteral("TFTestCloseAll"), QStringLiteral("0,1,0"), countingFactory<TFTestCloseAll>());
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return int(mrOk);
        });
    }
    // The window goes first, while the seam is still set, so dialogs raised during its destruction
    // are still recorded.
    void TearDown() override
    {
        window.reset();
        setMessageSeam({});
    }

    // With withLogon null the window never logs on, as the first test shows by its empty menu bar.
    MainWindowSetup setup(LogonService* withLogon)
    {
        MainWindowSetup s;
        s.forms = &registry;
        s.logon = withLogon;
        s.client = &client;
        s.dataRoot = dir.file(QStringLiteral("root"));
        s.pluginFolder = dir.file(QStringLiteral("plugins"));
        s.settingsFile = dir.file(QStringLiteral("vamo.ini"));
        return s;
    }
    // A second call replaces and destroys the previous window.
    TFHaupt& start(LogonService* withLogon = nullptr)
    {
        window = std::make_unique<TFHaupt>(setup(withLogon));
        // The tests run the autostart themselves; the timer must not fire on a slow machine.
        window->autostartTimer()->setInterval(std::chrono::hours(24));
        window->show();
        return *window;
    }
    // Runs a command with no sending or owning form; the result is a modal form's return value and
    // empty for a form opened as MDI child.
    QString run(const QString& command, quint8 modal = 0, const QString& start = {})
    {
        return BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, command, modal, start);
    }
    // Only shown frames count, so a frame of a closed form still in the list is left out;
    // TFTestCloseAll forms are included as a subclass.
    QList<TFTestMain*> openForms() const
    {
        QList<TFTestMain*> forms;
        for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
            if (auto* f = qobject_cast<TFTestMain*>(sub->widget()); f && !sub->isHidden())
                forms.append(f);
        return forms;
    }
    // Hands only the already posted events of one type to the window, at once, so a test can check
    // the state before and after that step.
    void deliver(QEvent::Type type) { QCoreApplication::sendPostedEvents(window.get(), type); }
    // Menue is set before the logon is delivered, and the toolbar message follows it, since the
    // toolbar entries refer to items of the menu that the logon builds.
    void logOn(const QStringList& menu)
    {
        BasisDefs().List(QStringLiteral("Menue")) = menu;
        window->ParseCommandLine({});
        deliver(WM_LOGON);
        deliver(WM_UPDATESYMBOLLEISTE);
    }
    QAction* item(const QString& command) { return findMenuItemByCommand(window->menuBar(), command, false); }
};

TEST_F(MainWindowTest, StartsEmptyWithTheFoldersAndInstallsTheDispatcher)
{
    // Constructing the window sets the title and Backup_Name, creates the data folders below dir
    // and installs OnExecuteCommand; destroying it at the end removes the dispatcher again.
    TFHaupt& w = start();
    EXPECT_FALSE(w.terminated());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("BRQ - Kostenrechnung"));
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Backup_Name")), QStringLiteral("VAARCHIV"));
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("root/Masken"))).isDir());
    EXPECT_TRUE(static_cast<bool>(BasisDefs().OnExecuteCommand));
    // Without a logon the window stays empty.
    w.ParseCommandLine({QStringLiteral("Bedname=ANNA")});
    deliver(WM_LOGON);
    EXPECT_TRUE(w.menuBar()->actions().isEmpty());
    // The operator comes from the command line argument even though no logon took place.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("BRQ - Kostenrechnung/ANNA"));
    window.reset();
    EXPECT_FALSE(static_cast<bool>(BasisDefs().OnExecuteCommand));
}

TEST_F(MainWindowTest, AFolderThatCannotBeCreatedEndsTheProgramWithAMessage)
{
    // A plain file where the data root belongs makes folder creation fail; the message names the
    // first folder, root/Bediener, and the variable VAMO_HOME.
    dir.write(QStringLiteral("root"), "a file where the data root belongs");
    TFHaupt& w = start();
    EXPECT_TRUE(w.terminated());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(dir.file(QStringLiteral("root/Bediener")))) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("VAMO_HOME")));
    w.ParseCommandLine({});
    deliver(WM_LOGON);
    EXPECT_TRUE(logon.requests.isEmpty());
}

TEST_F(MainWindowTest, OpensARegisteredFormAsMdiChildAndBringsItToTheFront)
{
    start();
    // The command word is matched regardless of case; of the '|' fields, the first becomes
    // StartValue, the second Default and the fifth Zusatz. The result is empty for a form that is
    // not modal.
    EXPECT_EQ(run(QStringLiteral("tftestmain|ktnr=K100|def|ret|fil|zus")), QString());
    ASSERT_EQ(openForms().size(), 1);
    TFTestMain* form = openForms().first();
    EXPECT_EQ(form->StartValue, QStringLiteral("ktnr=K100"));
    EXPECT_EQ(form->Zusatz, QStringLiteral("zus"));
    EXPECT_EQ(form->Default, QStringLiteral("def"));

    run(QStringLiteral("TFTestCloseAll")); // closes the first one first
    ASSERT_EQ(openForms().size(), 1);
    TFTestMain* closeAll = openForms().first();
    // The first TFTestMain was closed, so this opens a new one as second frame.
    run(QStringLiteral("TFTestMain|ktnr=K100"));
    ASSERT_EQ(openForms().size(), 2);
    TFTestMain* mainForm = openForms()[1];
    const auto subOf = [](QWidget* f) { return qobject_cast<QMdiSubWindow*>(f->parentWidget()); };
    window->mdiArea()->setActiveSubWindow(subOf(closeAll));
    const int before = TFTestMain::created;
    // An open form of the same class is brought to the front instead of a new one; its start value
    // stays "ktnr=K100" although K200 was asked for.
    run(QStringLiteral("TFTestMain|ktnr=K200"));
    EXPECT_EQ(TFTestMain::created, before);
    EXPECT_EQ(window->mdiArea()->activeSubWindow(), subOf(mainForm));
    EXPECT_EQ(mainForm->StartValue, QStringLiteral("ktnr=K100"));
    // Asked for by another form (its owner), the open instance comes to the front as well.
    window->mdiArea()->setActiveSubWindow(subOf(closeAll));
    BasisDefs().ExecuteCommand(closeAll, closeAll, nullptr, 0, QStringLiteral("TFTestMain|ktnr=K300"), 0);
    EXPECT_EQ(TFTestMain::created, before);
    EXPECT_EQ(window->mdiArea()->activeSubWindow(), subOf(mainForm));
    run(QStringLiteral("TFNothing|x")); // names nothing registered
    EXPECT_EQ(openForms().size(), 2);
}

// The grid's find dialog asks the main window to zoom it to the setting Zoom (WM_SCALEFORM); a window gone
// meanwhile is left alone.
TEST_F(MainWindowTest, ScaleFormZoomsTheAskingWindow)
{
    // Zoom 150 scales the form by 3/2, e.g. a width of 200 becomes 300; the second event points to
    // a form already deleted and must have no effect.
    start();
    std::unique_ptr<TFTestMain> form(TsForm::create<TFTestMain>(nullptr));
    const int width = form->width();
    BasisDefs().SetValue(QStringLiteral("Zoom"), QStringLiteral("150"));
    vamo::grid::TScaleFormEvent scale(form.get());
    QCoreApplication::sendEvent(window.get(), &scale);
    EXPECT_EQ(form->width(), width * 3 / 2);
    QWidget* gone = form.get();
    form.reset();
    vamo::grid::TScaleFormEvent late(gone);
    QCoreApplication::sendEvent(window.get(), &late);
    BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
}

TEST_F(MainWindowTest, CloseAllFirstIsRefusedWhileAChildStaysOpen)
{
    start();
    // With a child refusing to close, the close-all form is not created at all, and
    // CloseAllChildren reports false until the child agrees.
    run(QStringLiteral("TFTestMain"));
    TFTestMain::refuseClose = true;
    const int before = TFTestMain::created;
    run(QStringLiteral("TFTestCloseAll"));
    EXPECT_EQ(TFTestMain::created, before);
    EXPECT_EQ(openForms().size(), 1);
    EXPECT_FALSE(window->CloseAllChildren());
    TFTestMain::refuseClose = false;
    EXPECT_TRUE(window->CloseAllChildren());
}

TEST_F(MainWindowTest, ModalFormGivesItsReturnValue)
{
    start();
    TFTestMain::answerWhenShown = true;
    // Modal 1 with start value "ktnr=7": FormInit closes the form at once and the run returns its
    // ReturnValue, leaving no frame behind.
    EXPECT_EQ(run(QStringLiteral("TFTestMain"), 1, QStringLiteral("ktnr=7")), QStringLiteral("answer:ktnr=7"));
    EXPECT_TRUE(openForms().isEmpty());
}

TEST_F(MainWindowTest, MenuFromTheDefinitionTextWithToolbar)
{
    start(&logon);
    logOn(kMenu);
    const QList<QAction*> bar = window->menuBar()->actions();
    // Only the level-0 line reaches the bar; index 3 of its menu is the "-" line after Autostart,
    // Test and Gesperrt.
    ASSERT_EQ(bar.size(), 1);
    EXPECT_EQ(bar[0]->text(), QStringLiteral("&Firma"));
    QAction* test = item(QStringLiteral("TFTestMain|ktnr=K100"));
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->text(), QStringLiteral("Test"));
    EXPECT_EQ(test->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_EQ(test->property("ImageIndex").toInt(), 3);
    QAction* locked = item(QStringLiteral("TFTestCloseAll"));
    ASSERT_NE(locked, nullptr);
    // The item carrying tag 4 is built disabled.
    EXPECT_FALSE(locked->isEnabled());
    EXPECT_EQ(tagOf(locked), 4);
    EXPECT_TRUE(bar[0]->menu()->actions()[3]->isSeparator());
    QAction* toggle = item(QStringLiteral("Symbolleiste"));
    ASSERT_NE(toggle, nullptr);
    // The toolbar is shown at start, so its toggle item is checked.
    EXPECT_TRUE(toggle->isChecked());

    const QList<QAction*> buttons = window->toolBar()->actions();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->objectName(), QStringLiteral("RUNTIME_ToolButton0"));
    // The first item of the command word; its picture shows, its caption is the tooltip.
    EXPECT_EQ(hintOf(buttons[0]), QStringLiteral("TFTestMain|auto=1"));
    EXPECT_EQ(buttons[0]->toolTip(), QStringLiteral("Start-Test"));
    EXPECT_FALSE(buttons[0]->icon().isNull());
    auto* shown = qobject_cast<QToolButton*>(window->toolBar()->widgetForAction(buttons[0]));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_FALSE(buttons[0]->text().contains(u'|'));
    EXPECT_TRUE(buttons[1]->isSeparator());
    EXPECT_EQ(buttons[2]->toolTip(), QStringLiteral("Nichts"));
    // A toolbar button only posts WM_RUNMENUITEM; the form opens when that message is delivered,
    // and the button without a menu item opens nothing.
    buttons[0]->trigger();
    deliver(WM_RUNMENUITEM);
    EXPECT_EQ(openForms().size(), 1);
    buttons[2]->trigger(); // no menu item: nothing
    deliver(WM_RUNMENUITEM);
    EXPECT_EQ(openForms().size(), 1);

    // Hiding the toolbar is stored for the operator as "0" under SYMBOLLEISTE in the Bediener
    // list.
    toggle->trigger();
    deliver(WM_RUNMENUITEM);
    EXPECT_TRUE(window->toolBar()->isHidden());
    EXPECT_EQ(BasisDefs().GetListValue(QStringLiteral("Bediener"), QStringLiteral("SYMBOLLEISTE")), QStringLiteral("0"));
}

TEST_F(MainWindowTest, DefaultMenuWhenTheGroupHasNone)
{
    start(&logon);
    BasisDefs().SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
    // An empty menu list with group ADMIN gives the default menu of three bar entries and a filled
    // Rechte list.
    logOn({});
    QStringList captions;
    for (QAction* a : window->menuBar()->actions())
        captions.append(a->text());
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Firma"), QStringLiteral("&Zusatz"), QStringLiteral("&?")}));
    QAction* rights = item(QStringLiteral("TRechte"));
    ASSERT_NE(rights, nullptr);
    EXPECT_TRUE(rights->isEnabled());
    EXPECT_NE(item(QStringLiteral("zqReporter4.dll")), nullptr);
    EXPECT_FALSE(BasisDefs().List(QStringLiteral("Rechte")).isEmpty());
}

TEST_F(MainWindowTest, MenuItemCommandRunsByValueWithItsTag)
{
    start(&logon);
    logOn(kMenu);
    QAction* test = item(QStringLiteral("TFTestMain|ktnr=K100"));
    ASSERT_NE(test, nullptr);
    test->trigger();
    EXPECT_TRUE(openForms().isEmpty()); // runs only once the message arrives
    window->LoadMenue(); // the item is gone; the command travels by value
    deliver(WM_RUNMENUITEM);
    ASSERT_EQ(openForms().size(), 1);
    EXPECT_EQ(openForms().first()->StartValue, QStringLiteral("ktnr=K100"));
    // Recht stays 0 because the item that started the form carries tag 0.
    EXPECT_EQ(openForms().first()->Recht, 0);

    // The item's Tag raises the rights check: level 4 refuses with the rights message.
    window->Menueclick(item(QStringLiteral("TFTestCloseAll")));
    deliver(WM_RUNMENUITEM);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, QStringLiteral("HAUPT_237"));
    EXPECT_EQ(openForms().size(), 1);
    // The same command sent by a form is not raised by any item.
    run(QStringLiteral("TFTestCloseAll"));
    EXPECT_EQ(openForms().size(), 1);
    EXPECT_EQ(qobject_cast<TFTestCloseAll*>(openForms().first()) != nullptr, true);
}

TEST_F(MainWindowTest, AdminOnlyWordsAreRefusedForOtherGroups)
{
    start();
    // The refusal does not come from the registered flags, which are all zero here; the group is
    // compared regardless of case, so "admin" passes.
    registry.add(QStringLiteral("TSystemdaten"), QStringLiteral("0,0,0"), countingFactory<TFTestMain>());
    BasisDefs().SetValue(QStringLiteral("Gruppe"), QStringLiteral("BUCHHALTUNG"));
    run(QStringLiteral("TSystemdaten"));
    EXPECT_EQ(TFTestMain::created, 0);
    ASSERT_EQ(messages.size(), 1u);
    BasisDefs().SetValue(QStringLiteral("Gruppe"), QStringLiteral("admin"));
    run(QStringLiteral("TSystemdaten"));
    EXPECT_EQ(TFTestMain::created, 1);
}

TEST_F(MainWindowTest, AutostartRunsItsItemsOnceAfterTheLogon)
{
    start(&logon);
    logOn(kMenu);
    // The logon starts the autostart timer; calling its slot directly runs the level-2 item below
    // Autostart once and stops the timer.
    EXPECT_TRUE(window->autostartTimer()->isActive());
    window->TI_AutostartTimer();
    EXPECT_FALSE(window->autostartTimer()->isActive());
    ASSERT_EQ(openForms().size(), 1);
    EXPECT_EQ(openForms().first()->StartValue, QStringLiteral("auto=1"));
}

TEST_F(MainWindowTest, EndToEndLogonMenuFormAndClose)
{
    TFHaupt& w = start(&logon);
    BasisDefs().List(QStringLiteral("Menue")) = kMenu;
    // Operator and password given on the command line make the first logon request prefilled and
    // submitted automatically.
    w.ParseCommandLine({QStringLiteral("Bedname=ANNA"), QStringLiteral("Passwort=geheim")});
    deliver(WM_LOGON);
    ASSERT_EQ(logon.requests.size(), 1);
    EXPECT_TRUE(logon.requests[0].firstLogon);
    EXPECT_TRUE(logon.requests[0].autoSubmit);
    EXPECT_EQ(logon.requests[0].operatorName, QStringLiteral("ANNA"));
    EXPECT_EQ(logon.requests[0].password, QStringLiteral("geheim"));
    EXPECT_EQ(client.opened, 1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("BRQ - Kostenrechnung/ANNA - Muster GmbH"));
    ASSERT_FALSE(w.menuBar()->actions().isEmpty());

    item(QStringLiteral("TFTestMain|ktnr=K100"))->trigger();
    deliver(WM_RUNMENUITEM);
    ASSERT_EQ(openForms().size(), 1);

    // A client change: not the first logon, no automatic submit; a refusing child stops it.
    TFTestMain::refuseClose = true;
    // TAnmeldung must close every child first; while one refuses, no logon request is made.
    w.WMMenuCommand({QStringLiteral("TAnmeldung"), 0, nullptr});
    deliver(WM_LOGON);
    EXPECT_EQ(logon.requests.size(), 1);
    TFTestMain::refuseClose = false;
    w.WMMenuCommand({QStringLiteral("TAnmeldung"), 0, nullptr});
    deliver(WM_LOGON);
    ASSERT_EQ(logon.requests.size(), 2);
    EXPECT_FALSE(logon.requests[1].firstLogon);
    EXPECT_FALSE(logon.requests[1].autoSubmit);
    EXPECT_FALSE(logon.requests[1].caption.isEmpty());
    // The accepted client change logs the operator out once and closes every child before asking
    // again.
    EXPECT_EQ(logon.logouts, 1);
    EXPECT_TRUE(openForms().isEmpty());

    run(QStringLiteral("TFTestMain"));
    // Exit hides the window, closes the children and logs out a second time.
    w.WMMenuCommand({QStringLiteral("Exit"), 0, nullptr});
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(openForms().isEmpty());
    EXPECT_EQ(logon.logouts, 2);
    // Destroying the window writes the last operator to the settings file under "BRQ/" plus
    // ProgName plus "/Bedname".
    window.reset();
    QSettings s(dir.file(QStringLiteral("vamo.ini")), QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("BRQ/") + BasisDefs().GetValue(QStringLiteral("ProgName")) + QStringLiteral("/Bedname")).toString(),
              QStringLiteral("ANNA"));
}

// An error while the client opens is shown; the operator is logged out and the logon comes again, and the program
// goes on with the next client.
TEST_F(MainWindowTest, AClientThatFailsToOpenLeadsBackToTheLogon)
{
    // Holds the action error the failing opening raises, so that one expected text is counted
    // rather than reported.
    const vamo::test::ExpectedActionErrors expectedFailures;
    TFHaupt& w = start(&logon);
    client.failures = 1;
    BasisDefs().List(QStringLiteral("Menue")) = kMenu;
    w.ParseCommandLine({});
    deliver(WM_LOGON);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("Tabelle K_BASIS fehlt"));
    EXPECT_EQ(logon.logouts, 1);
    EXPECT_TRUE(w.isVisible());
    deliver(WM_LOGON); // the logon shown again (when not already with the first delivery)
    ASSERT_EQ(logon.requests.size(), 2);
    EXPECT_EQ(client.opened, 2);
    EXPECT_TRUE(logon.connected());
    EXPECT_FALSE(w.menuBar()->actions().isEmpty());
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

TEST_F(MainWindowTest, CancelledLogonClosesTheWindow)
{
    TFHaupt& w = start(&logon);
    logon.answer = false;
    w.ParseCommandLine({});
    deliver(WM_LOGON);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.menuBar()->actions().isEmpty());
}

#include "MainWindowTest.moc"

QMdiSubWindow* frameOf(QWidget* form) { return qobject_cast<QMdiSubWindow*>(form->parentWidget()); }

// A form opens at the size of its design (not collapsed to its title bar), whole in the main window's area; a
// design larger than the area is made to fit.
TEST_F(MainWindowTest, AFormOpensAtItsDesignSizeWholeInTheArea)
{
    start();
    // Events are processed so that the MDI area has its final size before its viewport rectangle
    // is read.
    window->resize(900, 700);
    QCoreApplication::processEvents();
    const QRect area = window->mdiArea()->viewport()->rect();
    run(QStringLiteral("TFTestMain"));
    ASSERT_EQ(openForms().size(), 1);
    TFTestMain* form = openForms().first();
    EXPECT_EQ(form->size(), QSize(200, 100));
    EXPECT_TRUE(area.contains(frameOf(form)->geometry())) << frameOf(form)->x() << "," << frameOf(form)->y();

    // A 3000 by 2000 design does not fit; the frame is shrunk into the area but keeps more than
    // half of each side.
    TFTestMain::designWidth = 3000;
    TFTestMain::designHeight = 2000;
    run(QStringLiteral("TFTestCloseAll"));
    ASSERT_EQ(openForms().size(), 1);
    QMdiSubWindow* big = frameOf(openForms().first());
    EXPECT_TRUE(area.contains(big->geometry())) << big->width() << "x" << big->height();
    EXPECT_GT(big->width(), area.width() / 2);
    EXPECT_GT(big->height(), area.height() / 2);
}

// A form that closes itself (Esc on a form without tab stops) takes its maximised frame along, and the main
// window's title no longer names it.
TEST_F(MainWindowTest, AFormClosingItselfTakesItsMaximisedFrameAlong)
{
    start();
    const QString title = window->windowTitle();
    run(QStringLiteral("TFTestMain"));
    ASSERT_EQ(openForms().size(), 1);
    TFTestMain* form = openForms().first();
    QPointer<QMdiSubWindow> frame = frameOf(form);
    // The frame is maximised before Esc so the test covers closing a maximised frame.
    frame->showMaximized();
    QCoreApplication::processEvents();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(form, &esc);
    // Several rounds of events and deferred deletions give the close and the frame's removal time
    // to complete.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(frame.isNull() || frame->isHidden());
    EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(window->windowTitle(), title);
}

// Pointing at an entry of the shipped menu shows no command text in the status bar ("TFKBuchen||||" is the
// program's, not the user's). A user's way through the menu: a click opens a menu of the bar, the mouse goes over
// its entries, the right arrow opens a submenu and the left arrow closes it again.
TEST_F(MainWindowTest, PointingAtAMenuEntryShowsNoCommandText)
{
    // Uses the shipped menu with group ADMIN so the entries tested below are present in the menu
    // bar.
    const QStringList menu = shippedMenuLines();
    ASSERT_FALSE(menu.isEmpty());
    BasisDefs().SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
    start(&logon);
    logOn(menu);
    QStatusBar* status = window->statusBar();
    QStringList pointedAt;
    // Moves the mouse onto the entry and checks the status bar: empty or the caption without '&',
    // never text with '|'.
    const auto pointAt = [&](QMenu* m, QAction* a) {
        QTest::mouseMove(m, m->actionGeometry(a).center());
        QCoreApplication::processEvents();
        const QString caption = a->text().remove(QLatin1Char('&'));
        pointedAt.append(caption);
        const QString shown = status->currentMessage();
        EXPECT_FALSE(shown.contains(u'|')) << caption.toStdString() << ": " << shown.toStdString();
        EXPECT_TRUE(shown.isEmpty() || shown == caption) << caption.toStdString() << ": " << shown.toStdString();
    };
    // Recursive walk: the right arrow opens the submenu of the entry just pointed at and the left
    // arrow must close it again before the next entry.
    std::function<void(QMenu*)> pointAtEntries = [&](QMenu* m) {
        ASSERT_TRUE(m->isVisible());
        for (QAction* a : m->actions()) {
            if (a->isSeparator() || !a->isVisible())
                continue;
            pointAt(m, a);
            if (!a->menu())
                continue;
            QTest::keyClick(m, Qt::Key_Right);
            pointAtEntries(a->menu());
            QTest::keyClick(a->menu(), Qt::Key_Left);
            ASSERT_FALSE(a->menu()->isVisible()) << a->text().toStdString();
        }
    };
    QMenuBar* bar = window->menuBar();
    for (QAction* top : bar->actions()) {
        if (!top->menu())
            continue;
        // A click on the bar opens each top menu in turn, and it is hidden again before the next
        // one.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QCoreApplication::processEvents();
        pointAtEntries(top->menu());
        top->menu()->hide();
        QCoreApplication::processEvents();
    }
    // Every entry of the file was pointed at.
    const qsizetype end = menu.indexOf(QStringLiteral("[RECHTE]"));
    for (auto line = menu.cbegin() + 1; line != (end < 0 ? menu.cend() : menu.cbegin() + end); ++line) {
        const QStringList fields = line->section(u'=', 1).split(u',');
        if (fields.size() < 2 || fields[0] == QLatin1String("0"))
            continue;
        const QString caption = QString(fields[1]).remove(u'"').remove(u'&');
        if (caption != QLatin1String("-")) {
            EXPECT_TRUE(pointedAt.contains(caption)) << caption.toStdString();
        }
    }
}

// The shipped menu's lines that start programs not installed here, and its help line without help pages, say
// so instead of doing nothing.
TEST_F(MainWindowTest, ShippedMenuLinesOfMissingProgramsSaySo)
{
    const QStringList menu = shippedMenuLines();
    ASSERT_FALSE(menu.isEmpty());
    BasisDefs().SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
    start(&logon);
    logOn(menu);
    const struct {
        const char* caption;
        const char* named;
    } cases[] = {{"Übersetzungstool", "BRQSprache.exe"}, {"Datenbankmanager", "zqmanager.exe"},
                 {"Taschenrechner", "Calc.exe"},         {"WordPad", "Wordpad.exe"},
                 {"Hilfethemen", ".chm"}};
    for (const auto& c : cases) {
        QAction* action = nullptr;
        // All actions below the menu bar are searched, so nested entries count; with several equal
        // captions the last one found is used.
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->text().remove(QLatin1Char('&')) == QString::fromUtf8(c.caption))
                action = a;
        ASSERT_NE(action, nullptr) << c.caption;
        messages.clear();
        // Each entry must lead to exactly one message that names its program or the help file
        // suffix, checked regardless of case.
        action->trigger();
        deliver(WM_RUNMENUITEM);
        ASSERT_EQ(messages.size(), 1u) << c.caption;
        EXPECT_TRUE(messages[0].text.contains(QString::fromUtf8(c.named), Qt::CaseInsensitive))
            << c.caption << ": " << messages[0].text.toStdString();
    }
}

} // namespace

