/*
 * The program's main window: it fills empty slots of its setup with its own default services,
 * builds the MDI area, toolbar, F1 action and autostart timer, and then drives everything through
 * posted events. A logon event closes the children, logs out, logs on, opens the client, loads the
 * menu and starts the autostart timer. Loading the menu posts a toolbar update, so the toolbar is
 * rebuilt after the menu bar it looks items up in. Menu and toolbar clicks are posted too; their
 * handler acts on the command itself or hands a CommandRequest to the dispatcher. Shared state
 * lives in BasisDefs and DB_FIBPlus; the destructor removes the hooks and callbacks installed
 * there.
 */
#include "shell/main/TFHaupt.h"

#include "admin/menu/DefaultMenu.h"
#include "admin/menu/MenuLanguage.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/ErrorText.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsMemo.h"
#include "framework/db/PrivateServer.h"
#include "framework/db/TsDatabase.h"
#include "framework/designer/inspector/GridProperty.h"
#include "framework/designer/inspector/ObjectInspector.h"
#include "framework/forms/ComponentClass.h"
#include "framework/forms/LanguageFile.h"
#include "framework/forms/SystemMenu.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TableClasses.h"
#include "shell/design/GroupMasks.h"
#include "shell/design/MainDesign.h"
#include "shell/design/WindowSizes.h"
#include "shell/dispatch/LookupRouting.h"
#include "shell/dispatch/MenuCommand.h"
#include "shell/dispatch/Rights.h"
#include "shell/dispatch/SystemServices.h"
#include "shell/lookup/GridLookupService.h"
#include "shell/info/ProgInfo.h"
#include "shell/main/BackupStart.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/HelpLookup.h"
#include "shell/main/MenuWidgets.h"
#include "shell/main/ProgramForms.h"
#include "shell/main/ProgramFolders.h"
#include "shell/main/StartupSettings.h"
#include "shell/main/ToolbarImages.h"
#include "shell/plugin/PluginLibraries.h"
#include "shell/update/UpdateCheck.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QCoreApplication>
#include <QDir>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <functional>

namespace vamo::shell {

namespace {

// The group is compared regardless of case, so "admin" counts as well.
bool isAdmin() { return BasisDefs().GetValue(QStringLiteral("Gruppe")).compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0; }

QString progName() { return BasisDefs().GetValue(QStringLiteral("ProgName")); }

} // namespace

// Holds the default services for slots the setup leaves empty. setup_ then points into this
// object, so it must live as long as the window.
struct TFHaupt::OwnServices {
    std::unique_ptr<PluginLibraries> plugins;
    DesktopServicesOpener desktop;
    DetachedProcessStarter processes;
    GridLookupService lookups;
    WaitingProcessRunner runner;
    std::unique_ptr<TsDatabase> database;
    std::unique_ptr<ToolbarImages> toolbarImages;
};

TFHaupt::TFHaupt(MainWindowSetup setup) : setup_(std::move(setup)), own_(std::make_unique<OwnServices>())
{
    TBasisDefs& defs = BasisDefs();
    vamo::controls::ensureControlClasses();
    vamo::grid::ensureGridClasses();
    vamo::table::ensureTableClasses();
    // The program forms go into the global registry only when the caller supplied no registry of
    // its own.
    if (!setup_.forms) {
        registerProgramForms(formRegistry());
        setup_.forms = &formRegistry();
    }
    if (setup_.dataRoot.isEmpty())
        setup_.dataRoot = vamo::paths::dataRoot();
    if (setup_.programFolder.isEmpty())
        setup_.programFolder = vamo::paths::executableDir();
    if (setup_.pluginFolder.isEmpty())
        setup_.pluginFolder = vamo::paths::join(vamo::paths::executableDir(), QStringLiteral("plugins"));
    if (!setup_.plugins) {
        own_->plugins = std::make_unique<PluginLibraries>(setup_.pluginFolder);
        setup_.plugins = own_->plugins.get();
    }
    if (!setup_.desktop)
        setup_.desktop = &own_->desktop;
    if (!setup_.processes)
        setup_.processes = &own_->processes;
    if (!setup_.lookups)
        setup_.lookups = &own_->lookups;
    if (!setup_.runner)
        setup_.runner = &own_->runner;
    if (!setup_.database) {
        own_->database = std::make_unique<TsDatabase>();
        setup_.database = own_->database.get();
    }
    // The global database pointer is set before the dispatcher, design and logon code that read it
    // are created.
    DB_FIBPlus = setup_.database;
    // Without a given file, a per-user INI named after the program name is used. That name is read
    // from BasisDefs at this moment.
    settings_ = setup_.settingsFile.isEmpty()
        ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("BRQ"), progName())
        : std::make_unique<QSettings>(setup_.settingsFile, QSettings::IniFormat);

    setObjectName(QStringLiteral("FHaupt"));
    mdiArea_ = new QMdiArea(this);
    setCentralWidget(mdiArea_);
    TB_Haupt = addToolBar(QStringLiteral("TB_Haupt"));
    TB_Haupt->setObjectName(QStringLiteral("TB_Haupt"));
    // F1 anywhere in the program: the help of the control with the focus (AppEvents1Help).
    auto* help = new QAction(this);
    help->setObjectName(QStringLiteral("AppEvents1Help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    // An application-wide shortcut, so F1 also works while a dialog or another top-level window
    // has the focus.
    help->setShortcutContext(Qt::ApplicationShortcut);
    connect(help, &QAction::triggered, this, [this] { ShowHelp(helpTopicOf(QApplication::focusWidget())); });
    addAction(help);
    TI_Autostart = new QTimer(this);
    TI_Autostart->setObjectName(QStringLiteral("TI_Autostart"));
    // The timer fires only once per start in effect, because its handler stops it first.
    TI_Autostart->setInterval(1000);
    connect(TI_Autostart, &QTimer::timeout, this, &TFHaupt::TI_AutostartTimer);

    // The component classes that masks and the designer stream are registered on first use.
    forms::componentClasses();

    opener_ = std::make_unique<MdiFormOpener>(
        this, mdiArea_, *setup_.forms, [this](const QString& name) { return GetMaske(name); });
    DispatchServices services{this, opener_.get(), setup_.lookups, setup_.plugins, setup_.desktop, setup_.processes};
    dispatcher_ = std::make_unique<CommandDispatcher>(defs, services, setup_.pluginFolder);
    defs.Database = DB_FIBPlus;
    // Every command request raised through BasisDefs is routed through ExecuteCommand below, which
    // catches EVamo errors.
    defs.OnExecuteCommand = [this](const CommandRequest& request, QString& result) { ExecuteCommand(request, result); };

    // A folder that cannot be created ends the program (the main returns before the event loop runs).
    if (const auto failed = ensureProgramFolders(setup_.dataRoot))
        terminate(*failed);
    // Sets Progtitle before the first caption is built below.
    RegisterForms();
    design::MainDesignSetup look{this, mdiArea_, setup_.dataRoot, {setup_.dataRoot, vamo::paths::shippedDir()},
                                 [this] { return CloseAllChildren(); }, [this] { SetCaption(); }};
    design_ = std::make_unique<design::MainDesign>(std::move(look));
    LoadDesignTxt();
    design_->PM_ONClick(nullptr);
    // The last operator name is restored from the settings file here and written back in the
    // destructor.
    defs.SetValue(QStringLiteral("Bedname"), ReadRegistryValue(*settings_, progName(), QStringLiteral("Bedname")));
    createLiveUpdate();
    SetCaption();
    ShowInfoLabel();
    // Every base form: its bounds restored on the first show and saved when it goes; its mask stored for the group.
    forms::FormHooks& hooks = forms::TsForm::hooks();
    hooks.FormShowHook = [this](forms::TsForm* f) { RestoreWindowSize(f); };
    hooks.FormDestroyHook = [this](forms::TsForm* f) { SaveWindowSize(f); };
    hooks.MaskChangedHook = [this](forms::TsForm* f) { FormSaveGruppe(f); };
}

TFHaupt::~TFHaupt()
{
    delete FInspector.data(); // lets go of FDesigner while it still exists
    forms::FormHooks& hooks = forms::TsForm::hooks();
    hooks.FormShowHook = nullptr;
    hooks.FormDestroyHook = nullptr;
    hooks.MaskChangedHook = nullptr;
    BasisDefs().OnExecuteCommand = nullptr;
    // The shared pointer is cleared only while it still points at this window's database, not at
    // one set by someone else.
    if (BasisDefs().Database == DB_FIBPlus)
        BasisDefs().Database = nullptr;
    WriteRegistryValue(*settings_, progName(), QStringLiteral("Bedname"), BasisDefs().GetValue(QStringLiteral("Bedname")));
    // The MDI children go first, while the dispatcher they may call still exists.
    delete mdiArea_;
}

void TFHaupt::terminate(const QString& folder)
{
    terminated_ = true;
    sMessageDlg(QStringLiteral("!O"), BasisDefs().GetValue(QStringLiteral("ProgTitle")), folderFailureText(),
                FolderFailureKey, {QDir::toNativeSeparators(folder)});
}

void TFHaupt::RegisterForms()
{
    BasisDefs().SetValue(QStringLiteral("Progtitle"), ApplicationTitle);
    BasisDefs().SetValue(QStringLiteral("Backup_Name"), QStringLiteral("VAARCHIV"));
}

void TFHaupt::ParseCommandLine(const QStringList& arguments)
{
    const LogonParameters p = vamo::shell::ParseCommandLine(BasisDefs(), arguments);
    // Posted rather than called, so the logon runs once the event loop handles it. The two
    // parameters tell it whether a name and password came from the command line.
    QCoreApplication::postEvent(this, new LogonEvent(p.wParam, p.lParam));
}

bool TFHaupt::CloseAllChildren()
{
    // Closing everything (logout, exit, zoom) ends designing first: only the operator's own close of the designed
    // form is taken as "end designing".
    SetDesignMode(nullptr, false);
    // Returns false when a child refuses to close; every caller then stops what it was doing.
    return opener_->closeAllChildren();
}

void TFHaupt::Logout()
{
    // Does nothing without a logon service or an open connection.
    if (!setup_.logon || !setup_.logon->connected())
        return;
    // The window's bounds are saved before the logout closes the connection.
    SaveWindowSize(this);
    try {
        setup_.logon->logout();
    } catch (const std::exception&) {
        sMessageDlg(QStringLiteral("!O"), BasisDefs().GetValue(QStringLiteral("ProgTitle")),
                    QStringLiteral("Fehler beim Logout/Abmelden"), QStringLiteral("haupt_554"), {});
    }
}

void TFHaupt::SetCaption() { setWindowTitle(captionText(BasisDefs())); }

void TFHaupt::LoadDesignTxt()
{
    design_->LoadDesignTxt();
    // The toolbar pictures follow the design's ImageList.
    own_->toolbarImages.reset();
    // The toolbar is rebuilt here only when it already has buttons. Before the first menu load,
    // the update posted by LoadMenue builds it.
    if (!TB_Haupt->actions().isEmpty())
        UpdateSymbolleiste();
}

void TFHaupt::LoadMandantColor() { design_->LoadMandantColor(); }

void TFHaupt::ShowInfoLabel() { design_->ShowInfoLabel(DB_FIBPlus); }

void TFHaupt::RestoreWindowSize(QWidget* form) { design::RestoreWindowSize(form, {DB_FIBPlus, this}); }

void TFHaupt::SaveWindowSize(QWidget* form) { design::SaveWindowSize(form, {DB_FIBPlus, this}); }

QString TFHaupt::GetMaske(const QString& name) { return design::GetMaske(DB_FIBPlus, name); }

void TFHaupt::FormSaveGruppe(QWidget* form) { design::FormSaveGruppe(DB_FIBPlus, form); }

QString TFHaupt::designFile() { return design_->designFile(); }

bool TFHaupt::event(QEvent* e)
{
    // Cast to int because the program's own event numbers lie outside the QEvent::Type enum.
    switch (int(e->type())) {
    case WM_LOGON:
        WMLogon(static_cast<LogonEvent&>(*e));
        return true;
    case WM_RUNMENUITEM:
        WMMenuCommand(static_cast<RunMenuItemEvent&>(*e).item);
        return true;
    case WM_UPDATESYMBOLLEISTE:
        UpdateSymbolleiste();
        return true;
    case grid::WM_SCALEFORM:
        WMScaleForm(static_cast<grid::TScaleFormEvent&>(*e).form);
        return true;
    case forms::WM_DESIGNMODE: {
        const auto& d = static_cast<forms::DesignModeEvent&>(*e);
        // A wParam of 0 switches design mode on for the form; any other value switches it off.
        SetDesignMode(d.form, d.wParam == 0);
        return true;
    }
    default:
        return QMainWindow::event(e);
    }
}

void TFHaupt::WMLogon(const LogonEvent& e)
{
    if (terminated_ || !CloseAllChildren())
        return;
    Logout();
    if (!setup_.logon) {
        SetCaption();
        return;
    }
    TBasisDefs& defs = BasisDefs();
    LogonRequest request;
    request.owner = this;
    request.firstLogon = firstLogon_;
    // Only later logons are captioned as a company change; the first one keeps the dialog's
    // default caption.
    if (!firstLogon_)
        request.caption = sTranslate(QStringLiteral("Mandantenwechsel"), QStringLiteral("Haupt_711"));
    request.operatorName = defs.GetValue(QStringLiteral("Bedname"));
    request.password = defs.GetValue(QStringLiteral("BedPass"));
    // Automatic submission happens only on the first logon, and only when a password came from the
    // command line (lParam 1).
    request.autoSubmit = firstLogon_ && e.lParam == 1;
    // A cancelled or failed logon, or one that leaves no connection, closes the main window.
    if (!setup_.logon->logon(request)) {
        close();
        return;
    }
    if (!setup_.logon->connected()) {
        close();
        return;
    }
    QCoreApplication::processEvents();
    // Captured before firstLogon_ is cleared, so the live update read and the window size restore
    // happen once, after the first logon.
    const bool first = firstLogon_;
    if (first)
        LeseLiveUpdate();
    firstLogon_ = false;
    // When the client cannot be opened, a new logon has already been posted, and the menu, timer
    // and caption steps are skipped.
    if (setup_.client && !OpenClientOrLogOnAgain())
        return;
    LoadMandantColor();
    ShowInfoLabel();
    if (first)
        RestoreWindowSize(this);
    LoadMenue();
    // After one second the Autostart menu entries run.
    TI_Autostart->start();
    SetCaption();
}

bool TFHaupt::OpenClientOrLogOnAgain()
{
    // A client that cannot be opened (a missing table, a failed reorganisation, a lost connection) must not end
    // the program: the error is shown, the operator logged out and the logon shown again.
    try {
        setup_.client->openClient();
        return true;
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!O"), BasisDefs().GetValue(QStringLiteral("ProgTitle")),
                                        errorText(e));
    }
    Logout();
    SetCaption();
    // This is posted after firstLogon_ is already false, so it shows the company-change logon
    // without automatic submission.
    QCoreApplication::postEvent(this, new LogonEvent(0, 0));
    return false;
}

void TFHaupt::closeEvent(QCloseEvent* e)
{
    if (!CloseAllChildren()) {
        e->ignore();
        return;
    }
    // A running update check is cancelled; the window goes on without it after 1000 ms.
    if (updateCheck_)
        updateCheck_->stop(1000);
    // The connection data is read before Logout, so the database server can still be stopped with
    // that user name and password.
    const ConnectionInfo c = connection();
    Logout();
    if (setup_.logon)
        StopDatabaseServer(c.userName, c.password);
    QMainWindow::closeEvent(e);
}

void TFHaupt::buildMenu()
{
    TBasisDefs& defs = BasisDefs();
    menu::MenuLanguage language;
    const QString sprache = defs.GetValue(QStringLiteral("Sprache"));
    if (const auto name = menu::menuLanguageFileName(progName(), sprache)) {
        if (const auto file = vamo::paths::lookup({setup_.dataRoot, vamo::paths::shippedDir()},
                                                  QStringLiteral("Sprachen/") + *name))
            language = menu::MenuLanguage::load(*file);
    }
    // Only the MENUE section is used, filtered by admin status; the lines are kept in menuLines_.
    menuLines_ = menu::effectiveMenuLines(menu::sectionLines(defs.List(QStringLiteral("Menue")), QStringLiteral("MENUE")),
                                          isAdmin());
    QList<menu::MenuItemDef> items =
        menu::buildMenuItems(menuLines_, defs.List(QStringLiteral("Rechte")), isAdmin(), language);
    // The line of a run that its level does not allow (a restore below level 0) is grey, as the run refuses.
    const std::function<void(QList<menu::MenuItemDef>&)> greyRuns = [&](QList<menu::MenuItemDef>& list) {
        for (menu::MenuItemDef& item : list) {
            // Walks the whole tree, so entries at any depth are greyed. Entries already disabled
            // stay disabled.
            if (item.enabled && !levelAllowsCommandRun(item.commandWord(), item.tag))
                item.enabled = false;
            greyRuns(item.children);
        }
    };
    greyRuns(items);
    buildMenuBar(menuBar(), items, [this](QAction* a) { Menueclick(a); });
}

void TFHaupt::LoadMenue()
{
    TBasisDefs& defs = BasisDefs();
    // The rights list is cleared and reloaded before each build, so rights from an earlier
    // operator do not carry over.
    defs.List(QStringLiteral("Rechte")).clear();
    GetRecht(defs, QString(), setup_.pluginFolder);
    buildMenu();
    // If no menu entry results, the default lines are appended to the stored Menue list, and the
    // rights and the menu are built once more.
    if (menuBar()->actions().isEmpty()) {
        defs.List(QStringLiteral("Menue")).append(menu::defaultMenuLines());
        defs.List(QStringLiteral("Rechte")).clear();
        GetRecht(defs, QString(), setup_.pluginFolder);
        buildMenu();
    }
    // Posted so the toolbar is rebuilt after this call returns, against the finished menu bar.
    QCoreApplication::postEvent(this, new QEvent(WM_UPDATESYMBOLLEISTE));
}

QIcon TFHaupt::toolbarIcon(int index) const
{
    return own_->toolbarImages ? own_->toolbarImages->icon(index) : QIcon();
}

QString TFHaupt::toolbarStripName() const
{
    // The design's ImageList, by default <ProgName>_ImageList.bmp; a bare name lies in the Design folder.
    const QString strip = BasisDefs().GetListValue(QStringLiteral("Design"), QStringLiteral("ImageList"));
    // A program name "ABC" with no ImageList entry gives "ABC_ImageList.bmp".
    return strip.isEmpty() ? progName() + QStringLiteral("_ImageList.bmp") : strip;
}

QString TFHaupt::toolbarStripFile() const
{
    const QString strip = toolbarStripName();
    // A bare file name points into the data root's Design folder; anything else is read as a
    // stored path.
    return vamo::paths::isSafeFileName(strip)
        ? vamo::paths::withSlash(setup_.dataRoot) + QStringLiteral("Design/") + strip
        : vamo::paths::fromStored(strip);
}

ToolbarImages& TFHaupt::toolbarImages()
{
    if (!own_->toolbarImages) {
        const QString strip = toolbarStripName();
        // The data root is searched before the shipped folder. Nothing found gives an empty path,
        // and the strip has no pictures then.
        const QString file = vamo::paths::isSafeFileName(strip)
            ? vamo::paths::lookup({setup_.dataRoot, vamo::paths::shippedDir()}, QStringLiteral("Design/") + strip)
                  .value_or(QString())
            : vamo::paths::fromStored(strip);
        own_->toolbarImages = std::make_unique<ToolbarImages>(file);
    }
    return *own_->toolbarImages;
}

void TFHaupt::UpdateSymbolleiste()
{
    TBasisDefs& defs = BasisDefs();
    // Loads the images before the lambda below takes their raw pointer. That pointer is used only
    // while buildToolBar runs.
    toolbarImages();
    buildToolBar(TB_Haupt, menu::sectionLines(defs.List(QStringLiteral("Menue")), QStringLiteral("SYMBOLLEISTE")),
                 menuBar(), [this](QAction* a) { Menueclick(a); },
                 [images = own_->toolbarImages.get()](int index) { return images->icon(index); });
    // Only an exact "0" hides the toolbar; a missing or empty setting shows it.
    const bool shown = defs.GetListValue(QStringLiteral("Bediener"), QStringLiteral("SYMBOLLEISTE")) != QLatin1String("0");
    TB_Haupt->setVisible(shown);
    // The SYMBOLLEISTE entry is found by command word and gets a check mark matching the toolbar.
    if (QAction* item = findMenuItemByCommand(menuBar(), QStringLiteral("SYMBOLLEISTE"), true)) {
        item->setCheckable(true);
        item->setChecked(shown);
    }
}

void TFHaupt::ExecuteCommand(const CommandRequest& request, QString& result)
{
    try {
        dispatcher_->ExecuteCommand(request, result);
    } catch (const EVamo& e) {
        // On an EVamo error the result is emptied and the error shown; other exception types pass
        // on to the caller.
        result.clear();
        vamo::controls::showActionError(e, QStringLiteral("!O"), BasisDefs().GetValue(QStringLiteral("ProgTitle")));
    }
}

std::optional<EditorSource> TFHaupt::editorSource(QObject* owner)
{
    const auto* memo = qobject_cast<TsMemo*>(owner);
    if (!memo)
        return std::nullopt;
    // Only a TsMemo owner yields editor content. The flag reports whether its value is rich text.
    return EditorSource{true, memo->Value().isRtf(), memo->EditorContent()};
}

void TFHaupt::applyEditorContent(QObject* owner, const QByteArray& content)
{
    if (auto* memo = qobject_cast<TsMemo*>(owner))
        memo->ApplyEditorContent(content);
}

void TFHaupt::Menueclick(QAction* item)
{
    // Posted so the click handler returns before the command runs. MenuItemRef::of keeps the
    // item's data for that later moment.
    QCoreApplication::postEvent(this, new RunMenuItemEvent(MenuItemRef::of(item)));
}

void TFHaupt::WMMenuCommand(const MenuItemRef& item)
{
    // The menu tag applies while this command runs. The scope guard clears it on every return
    // path, including exceptions.
    dispatcher_->setExecutingMenuTag(item.tag);
    const auto forget = qScopeGuard([this] { dispatcher_->setExecutingMenuTag(std::nullopt); });
    const MenuCommandAction action = menuCommandAction(item.command);
    QString result;
    CommandRequest request;
    switch (action.kind) {
    case MenuCommandAction::CallPlugin:
        request.Owner = this;
        request.Name = action.word;
        // Plugin calls from the menu run modally, with this window as owner and the start value
        // from the menu line.
        request.Modal = 1;
        request.Start = action.start;
        ExecuteCommand(request, result);
        return;
    case MenuCommandAction::Exit:
        close();
        return;
    case MenuCommandAction::Logon:
        // Wparam 1 with lParam 0: a new logon without automatic submission.
        QCoreApplication::postEvent(this, new LogonEvent(1, 0));
        return;
    case MenuCommandAction::ToggleToolbar: {
        // The toolbar's own state decides (a checkable item may already have toggled itself when clicked).
        const bool shown = TB_Haupt->isHidden();
        TB_Haupt->setVisible(shown);
        if (item.item) {
            item.item->setCheckable(true);
            item.item->setChecked(shown);
        }
        // Stored as "1" or "0" and read back by UpdateSymbolleiste on the next toolbar build.
        BasisDefs().SetListValue(QStringLiteral("Bediener"), QStringLiteral("SYMBOLLEISTE"),
                                 shown ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    }
    case MenuCommandAction::Dispatch:
        // Every other command goes to the dispatcher with its full text and without an owner.
        request.Name = item.command;
        ExecuteCommand(request, result);
        return;
    }
}

void TFHaupt::TI_AutostartTimer()
{
    // Stopped first so the items run only once. They run directly, in menu order, not through
    // posted events.
    TI_Autostart->stop();
    for (QAction* a : autostartItems(menuBar()))
        WMMenuCommand(MenuItemRef::of(a));
}

void TFHaupt::runKeyword(const KeywordCall& call)
{
    // A run that writes starts only where the level of its command allows the kind of write it does.
    if (!levelAllowsKeyword(call.keyword, call.level)) {
        // This message speaks of the restore whatever keyword was refused.
        sMessageDlg(QStringLiteral("!O"), QStringLiteral("Datenrücksicherung"),
                    QStringLiteral("Die Rücksicherung ersetzt alle Daten des Mandanten.\\nSie darf aufgrund der "
                                   "eingestellten Bedienerrechte nicht gestartet werden."),
                    QStringLiteral("haupt_2604"), {});
        return;
    }
    switch (call.keyword) {
    case Keyword::LoadMenue:
        LoadMenue();
        return;
    case Keyword::Sprache:
        ChangeLanguage(call.flag);
        return;
    case Keyword::Hilfe:
        ShowHelp(call.text);
        return;
    case Keyword::Backup:
        Datensicherung();
        return;
    case Keyword::Restore:
        RueckSicherung();
        return;
    case Keyword::ProgInfo:
        info::ShowProgramInfo(BasisDefs(), setup_.database);
        return;
    case Keyword::LiveUpdate:
        LiveUpdate();
        return;
    case Keyword::LoadDefOpenDlg:
        LoadDefOpenDialog(call.owner);
        return;
    case Keyword::LoadDefSaveDlg:
        LoadDefSaveDialog(call.owner);
        return;
    case Keyword::SkinData:
        // The text holds the window's id as a decimal number; an id with no window is ignored.
        if (QWidget* window = QWidget::find(WId(call.text.toULongLong())))
            design_->applySkin(window);
        return;
    case Keyword::SkinDesign:
        design_->setSkinOn(call.flag);
        return;
    case Keyword::GridDesigner:
        designer::openGridDesigner(this, call.owner);
        return;
    default:
        return;
    }
}

void TFHaupt::ChangeLanguage(bool rebuildMenu)
{
    TBasisDefs& defs = BasisDefs();
    // A program name "ABC" with Sprache "EN" gives "ABC.EN.TXT" in the data root's Sprachen
    // folder. The file is set only when the name passes the file name check.
    const QString name = progName() + QLatin1Char('.') + defs.GetValue(QStringLiteral("Sprache")) + QStringLiteral(".TXT");
    if (vamo::paths::isSafeFileName(name))
        defs.SetLanguageFile(vamo::paths::join(vamo::paths::join(setup_.dataRoot, QStringLiteral("Sprachen")), name));
    // Every open form: base forms by their mask, other windows by their class.
    QList<QWidget*> windows = QApplication::topLevelWidgets();
    // MDI children are not top-level widgets, so they are added to the list separately.
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
        if (sub->widget())
            windows.append(sub->widget());
    for (QWidget* w : windows) {
        if (auto* form = qobject_cast<forms::TsForm*>(w))
            forms::LoadFormLanguage(form, form->maskFile());
        else if (w == this || (qobject_cast<QDialog*>(w) && w->isVisible()))
            forms::ApplyLanguageFile(w, QString());
    }
    // The menu is rebuilt only when asked and only when one already exists, so a language change
    // before logon builds no menu.
    if (rebuildMenu && !menuBar()->actions().isEmpty())
        LoadMenue();
}

void TFHaupt::WMScaleForm(QWidget* form)
{
    // The window may have gone while the message waited.
    if (!form || !QApplication::allWidgets().contains(form))
        return;
    const int zoom = BasisDefs().GetInt(QStringLiteral("Zoom"));
    // A zoom of 125 scales the controls by 125/100. A zoom of 0 or 100 leaves them as they are,
    // but the language is applied in every case.
    if (zoom > 0 && zoom != 100)
        forms::ScaleControls(form, zoom, 100);
    forms::ApplyLanguageFile(form, QString());
}

QString TFHaupt::helpTopicOf(const QWidget* control)
{
    // Walks from the focused control up through its parents; the first non-empty HelpKeyword wins,
    // and none gives an empty topic.
    for (const QWidget* w = control; w; w = w->parentWidget()) {
        const QString keyword = w->property("HelpKeyword").toString();
        if (!keyword.isEmpty())
            return keyword;
    }
    return {};
}

void TFHaupt::ShowHelp(const QString& topic)
{
    HelpRequest request;
    // The active MDI child and the active top-level window each contribute their own HelpFile. The
    // program's .chm is named as the last choice.
    if (QMdiSubWindow* child = mdiArea_->activeSubWindow(); child && child->widget())
        request.childHelpFile = child->widget()->property("HelpFile").toString();
    if (QWidget* active = QApplication::activeWindow())
        request.formHelpFile = active->property("HelpFile").toString();
    request.programHelpFile = progName() + QStringLiteral(".chm");
    request.sprache = BasisDefs().GetValue(QStringLiteral("Sprache"));
    request.topic = topic;
    if (const auto page = helpTarget(request, {setup_.dataRoot, vamo::paths::shippedDir()}))
        setup_.desktop->openUrl(QUrl::fromLocalFile(*page));
    else if (topic.trimmed().isEmpty()) // the contents asked for ("Hilfethemen"): say that there are none
        sMessageDlg(QStringLiteral("!O"), BasisDefs().GetValue(QStringLiteral("ProgTitle")),
                    QStringLiteral("Die Hilfe \"%s\" wurde nicht gefunden."), QStringLiteral("haupt_2603"),
                    {request.programHelpFile});
}

TFHaupt* TFHaupt::find()
{
    // Returns the first main window among the top-level widgets, or null when none exists.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<TFHaupt*>(w))
            return main;
    return nullptr;
}

void TFHaupt::Datensicherung() { startBackupProgram(false); }

void TFHaupt::RueckSicherung() { startBackupProgram(true); }

void TFHaupt::startBackupProgram(bool restore)
{
    TBasisDefs& defs = BasisDefs();
    const auto program = findBackupProgram(setup_.programFolder);
    if (!program) {
        sMessageDlg(QStringLiteral("!O"), restore ? QStringLiteral("Datenrücksicherung") : QStringLiteral("Datensicherung"),
                    QStringLiteral("Datei Backup.exe wurde nicht gefunden."),
                    restore ? QStringLiteral("haupt_1128") : QStringLiteral("haupt_1104"), {});
        return;
    }
    if (setup_.client) {
        const QString others = setup_.client->otherProgramsText();
        if (!others.isEmpty()) {
            const QString text = restore
                ? QStringLiteral("Achtung:\\nDurch diese Rücksicherung  wird nicht nur die Kostenrechnung \\n"
                                 "überschrieben sondern auch die Daten folgender Programme:\\n%s\\n\\n"
                                 "Wollen Sie wirklich die Rücksicherung durchführen?")
                : QStringLiteral("Achtung:\\nWollen Sie die gemeinsame Datenbank (Kostenrechnung,  %s) in eine "
                                 "gemeinsame Archivdatei sichern?\\n");
            // The backup or restore goes on only when the operator answers yes.
            if (sMessageDlg(QStringLiteral("!J_N"), defs.GetValue(QStringLiteral("ProgTitle")), text,
                            restore ? QStringLiteral("haupt_1801") : QStringLiteral("haupt_1761"), {others})
                != mrYes)
                return;
        }
    }
    if (!CloseAllChildren())
        return;
    // The connection's values go to the backup program after the logout has closed it.
    const ConnectionInfo c = connection();
    const BackupKind kind = restore ? BackupKind::Restore : BackupKind::Backup;
    Logout();
    // The window stays disabled while the backup program runs and this call waits for it.
    setEnabled(false);
    setup_.runner->runAndWait(*program, backupArguments(kind, defs, designFile()), setup_.programFolder,
                              backupParameterBlock(kind, defs, c));
    setEnabled(true);
    // The logout above closed the connection, so a new logon is posted once the backup program has
    // finished.
    QCoreApplication::postEvent(this, new LogonEvent(1, restore ? 0 : 1));
}

void TFHaupt::LoadDefOpenDialog(QObject* grid)
{
    if (auto* g = qobject_cast<grid::TsGrid*>(grid))
        g->LoadDefOpenDialog();
}

void TFHaupt::LoadDefSaveDialog(QObject* grid)
{
    if (auto* g = qobject_cast<grid::TsGrid*>(grid))
        g->LoadDefSaveDialog();
}

void TFHaupt::showMessage(const QString& style, const QString& caption, const QString& text, const QString& key,
                          const QVariantList& args)
{
    sMessageDlg(style, caption, text, key, args);
}

// Passes this window as the fallback when looking up the parent for a plugin.
void* TFHaupt::pluginParent(QObject* owner) { return pluginParentOf(owner, this); }

// Without a logon service the connection data is empty.
ConnectionInfo TFHaupt::connection() { return setup_.logon ? setup_.logon->connection() : ConnectionInfo{}; }

} // namespace vamo::shell
