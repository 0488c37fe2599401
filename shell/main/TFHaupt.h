#pragma once
// TFHaupt: the main window. An MDI parent with the main menu and the toolbar, visible and empty until the
// first logon; it creates the program subfolders, installs the command dispatcher as the command handler of
// the settings object, runs the logon cycle on WM_LOGON, builds menu, rights list and toolbar after every
// logon, runs the menu items' commands on WM_RUNMENUITEM and the autostart items once after a logon.
#include "shell/dispatch/CommandDispatcher.h"
#include "shell/main/LogonService.h"
#include "shell/main/MainMessages.h"
#include "shell/main/MdiFormOpener.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class QLabel;
class QMdiArea;
class TsDatabase;
class QSettings;
class QTimer;
class QToolBar;

namespace vamo::design {
class MainDesign;
}

namespace vamo::update {
class UpdateCheck;
}

namespace vamo::designer {
class FormDesigner;
class TObjectinspector;
}

namespace vamo::shell {

class FormRegistry;
class ToolbarImages;
class ProgramRunner;

// What the main window is built with; empty parts take the program's own.
struct MainWindowSetup {
    FormRegistry* forms = nullptr;   // the program's form registry
    LogonService* logon = nullptr;   // none: no logon, the window stays empty
    ClientOpener* client = nullptr;  // none: the client needs no opening
    TsDatabase* database = nullptr;  // the client connection (DB_FIBPlus); none: the window's own
    QString dataRoot;                // the data root
    QString programFolder;           // the folder of the executable (the backup program)
    QString pluginFolder;            // "plugins" beside the executable
    QString settingsFile;            // the user's settings file
    PluginCaller* plugins = nullptr;
    DesktopOpener* desktop = nullptr;
    ProcessStarter* processes = nullptr;
    LookupService* lookups = nullptr;
    ProgramRunner* runner = nullptr; // runs the backup program and waits for it
};

inline const QString ApplicationTitle = QStringLiteral("BRQ - Kostenrechnung");

class TFHaupt : public QMainWindow, private DispatchHost {
    Q_OBJECT
public:
    explicit TFHaupt(MainWindowSetup setup = {});
    ~TFHaupt() override;

    // The program's main window among the top-level widgets; nullptr when there is none (a form opened alone).
    static TFHaupt* find();

    // True when start-up failed (a program subfolder could not be created): the program ends.
    bool terminated() const { return terminated_; }

    // Puts the arguments into the list "Temp" and posts WM_LOGON.
    void ParseCommandLine(const QStringList& arguments);
    bool CloseAllChildren();
    void Logout();
    void SetCaption();
    // The design file applied to the main window (colour, logo, title, toolbar pictures, zoom); a first start
    // writes it with the defaults.
    void LoadDesignTxt();
    // The operator's highlight colours and the client's desktop colour and logo (after a logon).
    void LoadMandantColor();
    // The information label: version, and while connected the server line.
    void ShowInfoLabel();
    // The operator's window sizes (USERTABLE.BILDSCHIRM): restored on a form's first show, saved when it goes.
    void RestoreWindowSize(QWidget* form);
    void SaveWindowSize(QWidget* form);
    // The group's mask of a form (MENUES.MASKEN), and storing a form's mask after the designer saved it.
    QString GetMaske(const QString& name);
    void FormSaveGruppe(QWidget* form);
    // The run-time designer (WM_DESIGNMODE): on designs the form (only while the setting "Designer" is not "0"),
    // off ends designing. The designer is created on the first switch-on.
    void SetDesignMode(QWidget* form, bool on);
    designer::FormDesigner* formDesigner() const { return FDesigner; }
    designer::TObjectinspector* objectInspector() const;
    // Look and feel: the desktop's context menu PM_Design, skin and zoom.
    design::MainDesign& lookAndFeel() { return *design_; }
    // Rebuilds the rights list and the menu (the default menu when the group's is empty), then the toolbar.
    void LoadMenue();
    void UpdateSymbolleiste();

    // The dispatcher; failures of a form's design are shown, not thrown.
    void ExecuteCommand(const CommandRequest& request, QString& result);
    // OnClick of menu items and toolbar buttons: posts WM_RUNMENUITEM.
    void Menueclick(QAction* item);
    // The handler of WM_RUNMENUITEM.
    void WMMenuCommand(const MenuItemRef& item);
    // The autostart timer: runs the items of the submenu "Autostart" once.
    void TI_AutostartTimer();

    // The help page of a topic (empty: the contents) opened through the desktop; nothing when there is none.
    void ShowHelp(const QString& topic);
    // Data backup and restore through the backup program; the logon follows.
    void Datensicherung();
    void RueckSicherung();
    // The live update: download of the signed update program, close, start.
    void LiveUpdate();
    // The update check at the first logon, its end and the desktop's link and text from the version file.
    void LeseLiveUpdate();
    void BRQLive_Prog();
    void AnzeigeLiveText();
    void LA_LinkMouseDown(Qt::MouseButton button);
    update::UpdateCheck* updateCheck() const { return updateCheck_; }
    QLabel* liveLink() const { return LA_Link; }
    QLabel* liveText() const { return LA_LiveText; }
    // The layout dialogs of a grid.
    void LoadDefOpenDialog(QObject* grid);
    void LoadDefSaveDialog(QObject* grid);
    // Loads the program language file of the setting "Sprache", retranslates the open forms and, when asked,
    // rebuilds menu and toolbar.
    void ChangeLanguage(bool rebuildMenu);

    QMdiArea* mdiArea() const { return mdiArea_; }
    QToolBar* toolBar() const { return TB_Haupt; }
    // A picture of the toolbar image list (a null icon for -1, a blank place or an index beyond the list).
    QIcon toolbarIcon(int index) const;
    // The toolbar image list (read on first use), and the strip file its added pictures are written to.
    ToolbarImages& toolbarImages();
    QString toolbarStripFile() const;
    QTimer* autostartTimer() const { return TI_Autostart; }
    MdiFormOpener& formOpener() { return *opener_; }
    CommandDispatcher& dispatcher() { return *dispatcher_; }
    const QStringList& menuLines() const { return menuLines_; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void WMLogon(const LogonEvent& e);
    // The grid's find dialog asks to be zoomed and translated (WM_SCALEFORM).
    void WMScaleForm(QWidget* form);
    // The help topic of a control: its own or its nearest parent's HelpKeyword.
    static QString helpTopicOf(const QWidget* control);
    // Opens the client; on failure shows the error, logs out, posts a new logon and answers false.
    bool OpenClientOrLogOnAgain();
    void RegisterForms();
    void buildMenu();
    void terminate(const QString& folder);
    void startBackupProgram(bool restore);
    QString toolbarStripName() const;
    void createLiveUpdate();
    // The property inspector beside the designer: attached on switch-on, hidden on switch-off.
    void designInspector(bool on, QWidget* form);
    // After designing ended (switch-off, or closing the designed form): the form's system menu comes back.
    void designEnded();

    // DispatchHost
    void runKeyword(const KeywordCall& call) override;
    void showMessage(const QString& style, const QString& caption, const QString& text, const QString& key,
                     const QVariantList& args) override;
    void* pluginParent(QObject* owner) override;
    ConnectionInfo connection() override;
    QString designFile() override;
    // The memo whose F4 called the text editor: its content goes to the editor, the reply becomes its content.
    std::optional<EditorSource> editorSource(QObject* owner) override;
    void applyEditorContent(QObject* owner, const QByteArray& content) override;

    struct OwnServices;
    MainWindowSetup setup_;
    std::unique_ptr<OwnServices> own_;
    TsDatabase* DB_FIBPlus = nullptr;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<MdiFormOpener> opener_;
    std::unique_ptr<CommandDispatcher> dispatcher_;
    std::unique_ptr<design::MainDesign> design_;
    QMdiArea* mdiArea_ = nullptr;
    QToolBar* TB_Haupt = nullptr;
    QTimer* TI_Autostart = nullptr;
    QLabel* LA_Link = nullptr;
    QLabel* LA_LiveText = nullptr;
    update::UpdateCheck* updateCheck_ = nullptr;
    designer::FormDesigner* FDesigner = nullptr;
    QPointer<designer::TObjectinspector> FInspector; // no owner: deleted with the main window
    QPointer<QWidget> designedForm_;
    QStringList menuLines_;
    bool firstLogon_ = true;
    bool terminated_ = false;
};

} // namespace vamo::shell
