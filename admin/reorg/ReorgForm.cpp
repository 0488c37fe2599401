/*
 * Connects the reorganisation window to its TReorg engine. Handlers named in the design call the
 * members below. FormCreate routes the engine's protocol and progress callbacks into the memo and
 * the progress bar, and the destructor takes them away again. Each run (check, correction,
 * default-data import, deletions) lives in a RunScope that marks the form busy and restores the
 * buttons afterwards, and most handlers run inside guarded, so an EVamo becomes an error dialog.
 * The write kinds allowed at the form's level decide which runs may start, and closing during a
 * run asks whether to cancel and frees the form only after the run has left the stack.
 */
#include "admin/reorg/ReorgForm.h"
#include "admin/reorg/ReorgProgress.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/forms/Component.h"
#include "framework/forms/FileDialogs.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/table/FormWrite.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QAbstractButton>
#include <QAction>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

// Outside any namespace, as the resource initialiser requires.
static void initReorgDesigns() { Q_INIT_RESOURCE(reorg_designs); }

namespace vamo::reorg {
namespace {

// Current date and time in the program's short date and long time formats, separated by one blank;
// used for the BEGINN and ENDE lines of the protocol.
QString stamp()
{
    const Formats& f = BasisDefs().formats();
    return QDateTime::currentDateTime().toString(f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat);
}

// Replaces the list's entries with one user-checkable item per name, each starting checked, so
// every file takes part until the user unchecks it; each item is created with the list as its
// parent.
void fillChecked(QListWidget* list, const QStringList& names)
{
    list->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

// Names of the checked items in list order; an empty list, or one with nothing checked, gives an
// empty list.
QStringList checkedNames(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            names << list->item(i)->text();
    return names;
}

// A chosen file names its folder; a folder stays as it is.
QString folderOf(const QString& chosen)
{
    // QFileInfo reports isDir only for an existing folder, so anything else yields its absolute
    // parent path; for example a chosen file /x/meta/a.xml gives /x/meta.
    const QFileInfo info(chosen);
    return info.isDir() ? chosen : info.absolutePath();
}

void setDialogText(QObject* dialog, const char* property, const QString& value)
{
    // Sets a design property of the file dialog component, such as InitialDir or FileName, through
    // the framework's component properties.
    forms::setComponentProperty(dialog, QLatin1String(property), forms::StreamValue(value));
}

} // namespace

// While a run goes on: the form is busy, the bar shows, the start buttons are off; all of it is restored on
// leaving (also by an exception). A form closed meanwhile is freed only afterwards.
class TReorgForm::RunScope {
public:
    explicit RunScope(TReorgForm* form) : form_(form)
    {
        form_->busy_ = true;
        form_->PB_Anz->setVisible(true);
        form_->BT_Start->setEnabled(false);
        form_->BT_Korrektur->setEnabled(false);
    }
    // Runs on every way out of the run, exceptions included, since the scope lives on the stack.
    // BT_Korrektur is not touched here, so the state runCheck gave it survives the end of the run.
    ~RunScope()
    {
        // Resets the progress through the engine, which reaches the bar through windowProgress
        // while that callback is set.
        form_->reorg_.SetProgress(0, 0);
        form_->busy_ = false;
        form_->BT_Start->setEnabled(true);
        form_->PB_Anz->setVisible(false);
        // deleteLater only posts the deletion, so the handler that owns this scope still returns
        // through a live form.
        if (form_->deleteAfterRun_)
            form_->deleteLater();
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    TReorgForm* form_;
};

// The callbacks capture this and write into RE_Prot and PB_Anz; clearing them first means nothing
// the engine does from here on reaches the form being destroyed.
TReorgForm::~TReorgForm()
{
    reorg_.WindowProtocol = nullptr;
    reorg_.WindowProgress = nullptr;
}

// Maps each handler name of the design to a member, ignoring the sender. The four delete entries
// call DeleteAll with a growing set of flags: triggers, then procedures, functions and indices in
// turn.
void TReorgForm::registerHandlers(forms::HandlerTable& h)
{
    const auto add = [&h](const char* name, std::function<void()> fn) {
        h.addNotify(QLatin1String(name), [fn = std::move(fn)](QObject*) { fn(); });
    };
    add("FormShow", [this] { FormShow(); });
    add("BT_StartClick", [this] { BT_StartClick(); });
    add("BT_KorrekturClick", [this] { BT_KorrekturClick(); });
    add("BT_EndeClick", [this] { BT_EndeClick(); });
    add("MetaVerzeichnis", [this] { MetaVerzeichnis(); });
    add("Importverzeichnis", [this] { Importverzeichnis(); });
    add("Importeinfuegen", [this] { Importeinfuegen(); });
    add("Metadatenspeichern", [this] { Metadatenspeichern(); });
    add("Datenbankpfadsetzen1Click", [this] { Datenbankpfadsetzen1Click(); });
    add("LschenTrigger1Click", [this] { DeleteAll(true, false, false, false); });
    add("LschenTriggerProceduren1Click", [this] { DeleteAll(true, true, false, false); });
    add("LschenTriggerProcedurenFunctions1Click", [this] { DeleteAll(true, true, true, false); });
    add("LschenTriggerProcedurenFunctionsIndizees1Click", [this] { DeleteAll(true, true, true, true); });
}

void TReorgForm::bindFields(forms::ComponentBinder& b)
{
    // Each pointer member is bound to the design component of the same name.
    b.bind(PC_Reorg, QStringLiteral("PC_Reorg"))
        .bind(TS_Reorg, QStringLiteral("TS_Reorg"))
        .bind(LB_Metadaten, QStringLiteral("LB_Metadaten"))
        .bind(LB_XMLTabelle, QStringLiteral("LB_XMLTabelle"))
        .bind(RE_Prot, QStringLiteral("RE_Prot"))
        .bind(PB_Anz, QStringLiteral("PB_Anz"))
        .bind(BT_Start, QStringLiteral("BT_Start"))
        .bind(BT_Korrektur, QStringLiteral("BT_Korrektur"))
        .bind(BT_Ende, QStringLiteral("BT_Ende"))
        .bind(MetaDialog, QStringLiteral("MetaDialog"))
        .bind(VorgabeDialog, QStringLiteral("VorgabeDialog"))
        .bind(SaveDialog1, QStringLiteral("SaveDialog1"))
        .bind(OpenDialog, QStringLiteral("OpenDialog"));
}

void TReorgForm::FormCreate()
{
    // The one page shows without its tab.
    PC_Reorg->setCurrentWidget(TS_Reorg);
    PC_Reorg->tabBar()->setVisible(false);
    LB_Metadaten->clear();
    // The correction button stays off until a check enables it, and the bar shows only during a
    // run.
    BT_Korrektur->setEnabled(false);
    PB_Anz->setVisible(false);
    // The level argument is ignored: every protocol line goes into the memo whatever its level.
    reorg_.WindowProtocol = [this](const QString& text, int) { RE_Prot->append(text); };
    reorg_.WindowProgress = [this](int position, int maximum) { windowProgress(position, maximum); };
}

void TReorgForm::windowProgress(int position, int maximum)
{
    ShowReorgProgress(*PB_Anz, position, maximum);
}

void TReorgForm::LoadMetaFileList()
{
    reorg_.LoadMetaFileList();
    // The engine reloads its MetaFiles first; the widget then shows them all checked. Unchecking
    // changes the engine's list only when takeCheckedFiles copies it back.
    fillChecked(LB_Metadaten, reorg_.MetaFiles);
}

void TReorgForm::LoadXmlFileList()
{
    reorg_.LoadXmlFileList();
    fillChecked(LB_XMLTabelle, reorg_.XmlFiles);
}

void TReorgForm::takeCheckedFiles()
{
    // Overwrites the engine's lists with the checked subset, so unchecked files stay out of them
    // until the lists are loaded again from their folders.
    reorg_.MetaFiles = checkedNames(LB_Metadaten);
    reorg_.XmlFiles = checkedNames(LB_XMLTabelle);
}

template <class F>
void TReorgForm::guarded(F&& work)
{
    // Only EVamo is caught; any other exception leaves the handler. A RunScope inside work is
    // destroyed during unwinding, before the dialog shows, so the buttons and the bar are already
    // restored.
    try {
        work();
    } catch (const EVamo& e) {
        vamo::controls::showActionError(e, QStringLiteral("!"), QStringLiteral("Reorganisation"));
    }
}

bool TReorgForm::mayRun(data::WriteKind kind) const { return table::formAllowsWrite(this, kind); }

void TReorgForm::requireRun(data::WriteKind kind)
{
    // When the program has a database, the framework check runs against it. Without one, only the
    // form's level is asked, and refuseWrite is called when that level does not allow the kind.
    TsDatabase* program = BasisDefs().Database;
    if (program)
        table::requireFormWrite(this, kind, *program);
    else if (!mayRun(kind))
        data::refuseWrite(this, kind);
}

void TReorgForm::greyRuns()
{
    // Looks the optional controls up by object name and skips any the design lacks. BT_Korrektur
    // is only switched off here, never on: only a check enables it.
    const bool defaultData = mayRun(defaultDataKind);
    const bool correction = mayRun(correctionKind);
    if (auto* insert = findChild<QAbstractButton*>(QStringLiteral("SB_Einfuegen")))
        insert->setEnabled(defaultData);
    if (auto* insert = findChild<QAction*>(QStringLiteral("Vorgabedateneinfgen1")))
        insert->setEnabled(defaultData);
    for (const char* name : {"LschenTrigger1", "LschenTriggerProceduren1", "LschenTriggerProcedurenFunctions1",
                             "LschenTriggerProcedurenFunctionsIndizees1"})
        if (auto* drop = findChild<QAction*>(QLatin1String(name)))
            drop->setEnabled(correction);
    if (!correction)
        BT_Korrektur->setEnabled(false);
}

void TReorgForm::FormShow()
{
    greyRuns();
    QCoreApplication::processEvents();
    setDialogText(VorgabeDialog, "InitialDir", reorg_.ImportPfad);
    setDialogText(MetaDialog, "InitialDir", reorg_.MetaPfad);
    setDialogText(SaveDialog1, "InitialDir", reorg_.MetaPfad);
    setWindowTitle(QStringLiteral("Reorg <") + reorg_.DatabaseName + QLatin1Char('>'));
    // A show during a run leaves the lists and their check marks as they are; reloading would
    // check every entry again.
    if (busy_)
        return;
    LoadMetaFileList();
    LoadXmlFileList();
}

bool TReorgForm::runCheck()
{
    PC_Reorg->setCurrentWidget(TS_Reorg);
    RunScope scope(this);
    takeCheckedFiles();
    // The check reads the file lists just copied from the widgets. The scope stays alive until the
    // return, so the button update below happens while the form is still busy.
    const bool result = reorg_.Check();
    // Differences allow a correction only with nobody else attached; default data to write always do. Either way
    // only at the level that may delete: the correction changes the structure of the tables.
    BT_Korrektur->setEnabled(mayRun(correctionKind)
                             && (reorg_.DefaultDataPending() || (result && reorg_.CorrectionPossible())));
    return result;
}

bool TReorgForm::Check()
{
    // While busy this returns false, the same answer as a check after which no correction may run.
    if (busy_)
        return false;
    RE_Prot->clear();
    return runCheck();
}

void TReorgForm::BT_StartClick()
{
    // A second click during a run is ignored.
    if (busy_)
        return;
    guarded([this] {
        // If the check throws, the ENDE line is left out and the error shows as a dialog. The
        // check's result is not used here; it only decides BT_Korrektur.
        RE_Prot->clear();
        AddProtocol(QStringLiteral("BEGINN <") + stamp() + QLatin1Char('>'), 1);
        AddProtocol(QString(), 1);
        runCheck();
        AddProtocol(QString(), 1);
        AddProtocol(QStringLiteral("ENDE <") + stamp() + QLatin1Char('>'), 1);
    });
}

void TReorgForm::Correct()
{
    if (busy_)
        return;
    // The permission check and every early return below come before the RunScope, so a refused or
    // abandoned correction never marks the form busy. Correct itself catches nothing;
    // BT_KorrekturClick wraps it in guarded.
    requireRun(correctionKind);
    // Switched off before anything else, so each correction needs a new check before the button is
    // enabled again.
    BT_Korrektur->setEnabled(false);
    RE_Prot->clear();
    // A failed connection ends the correction here without a protocol line of the form's own.
    if (!reorg_.Connect())
        return;
    const int others = reorg_.OtherAttachments();
    // Any other attachment stops the correction: four protocol lines go out at level 10 and
    // nothing is changed.
    if (others > 0) {
        AddProtocol(QString(), 10);
        AddProtocol(sTranslateFmt(QStringLiteral("ACHTUNG: %d weitere(r) Benutzer in der Datenbank"),
                                  QStringLiteral("sReorg_2063"), {others}),
                    10);
        AddProtocol(sTranslate(QStringLiteral("KEINE REOERGANISATION MÖGLICH !!!!!!"), QStringLiteral("sReorg_2064")), 10);
        AddProtocol(QString(), 10);
        return;
    }
    RunScope scope(this);
    // Reset so that a cancel asked for in an earlier run does not stop this one.
    reorg_.CancelRequested = false;
    reorg_.XmlFiles = checkedNames(LB_XMLTabelle);
    reorg_.RunTodo();
    reorg_.ImportDefaultData();
}

void TReorgForm::BT_KorrekturClick()
{
    guarded([this] { Correct(); });
}

void TReorgForm::BT_EndeClick() { close(); }

void TReorgForm::closeEvent(QCloseEvent* e)
{
    // The question is asked only while a run goes on. Answering Yes sets CancelRequested, and the
    // close is passed to TsForm whatever the answer.
    if (busy_ || reorg_.Running) {
        if (sMessageDlg(QStringLiteral("?J_N"), QStringLiteral("Reorganisation"), QStringLiteral("Verarbeitung abbrechen?"),
                        QStringLiteral("sreorg_402"), {})
            == mrYes)
            reorg_.CancelRequested = true;
    }
    TsForm::closeEvent(e);
    // The run still on the stack uses this form: an MDI child is freed when the run has ended.
    if (busy_ && testAttribute(Qt::WA_DeleteOnClose)) {
        // Otherwise Qt would delete the form as soon as it closes; with deleteAfterRun_ set,
        // RunScope's destructor calls deleteLater instead.
        setAttribute(Qt::WA_DeleteOnClose, false);
        deleteAfterRun_ = true;
    }
}

int TReorgForm::WMReorgRunning(int wParam)
{
    // Only a wParam of 1 is handled; anything else answers 0 without touching the run. Example:
    // wParam 1 with no run going on answers 0 after processing pending events.
    if (wParam != 1)
        return 0;
    const bool running = reorg_.Running || busy_;
    if (running)
        reorg_.CancelRequested = true;
    QCoreApplication::processEvents();
    return running ? 1 : 0;
}

void TReorgForm::MetaVerzeichnis()
{
    // Nothing happens while busy or when the dialog is cancelled. The chosen folder replaces
    // MetaPfad, and the list is reloaded with every entry checked again.
    if (busy_ || !forms::ExecuteFileDialog(MetaDialog, this))
        return;
    reorg_.MetaPfad = folderOf(forms::fileDialogRequest(MetaDialog).fileName);
    LoadMetaFileList();
}

void TReorgForm::Importverzeichnis()
{
    // Same as MetaVerzeichnis, for the default-data folder and the XML list.
    if (busy_ || !forms::ExecuteFileDialog(VorgabeDialog, this))
        return;
    reorg_.ImportPfad = folderOf(forms::fileDialogRequest(VorgabeDialog).fileName);
    LoadXmlFileList();
}

void TReorgForm::Importeinfuegen()
{
    if (busy_)
        return;
    guarded([this] {
        // Permission is asked before the scope exists, so a refused import never marks the form
        // busy; only the checked XML files are imported.
        requireRun(defaultDataKind);
        RunScope scope(this);
        reorg_.CancelRequested = false;
        reorg_.XmlFiles = checkedNames(LB_XMLTabelle);
        reorg_.ImportDefaultData();
    });
}

void TReorgForm::Metadatenspeichern()
{
    if (busy_)
        return;
    // Clears the proposed file name so the dialog does not offer the previous one. A cancelled
    // dialog writes nothing, and without a RunScope busy_ stays false while the file is written.
    setDialogText(SaveDialog1, "FileName", QString());
    if (!forms::ExecuteFileDialog(SaveDialog1, this))
        return;
    guarded([this] { reorg_.WriteMetaFile(forms::fileDialogRequest(SaveDialog1).fileName); });
}

void TReorgForm::Datenbankpfadsetzen1Click()
{
    if (busy_ || !forms::ExecuteFileDialog(OpenDialog, this))
        return;
    // The chosen file name becomes the database name as it stands; no connection is opened here.
    reorg_.DatabaseName = forms::fileDialogRequest(OpenDialog).fileName;
    // What the last check found belongs to the other database.
    BT_Korrektur->setEnabled(false);
    setWindowTitle(sTranslateFmt(QStringLiteral("Reorg <%s>"), QStringLiteral("sReorg_2567"), {reorg_.DatabaseName}));
}

void TReorgForm::DeleteAll(bool triggers, bool procedures, bool functions, bool indices)
{
    if (busy_)
        return;
    // The lambda captures the flags by reference, which holds because guarded calls it before
    // returning.
    guarded([&] {
        requireRun(correctionKind);
        RunScope scope(this);
        reorg_.DeleteAll(triggers, procedures, functions, indices);
    });
}

void registerReorgForm()
{
    // The function-local static runs the lambda only on the first call; later calls do nothing.
    // The resource holding the built-in design is initialised before the form class is registered
    // as TReorg, and the factory builds a TReorgForm for an owner and a mask name.
    static const bool done = [] {
        initReorgDesigns();
        forms::registerFormClass(QStringLiteral("TReorg"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TReorgForm>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::reorg
