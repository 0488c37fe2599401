/*
 * Drives an allocation form whose pages hold an editable calculation tree (TA_Ver in GR_Auswahl),
 * a run-selection tree (TA_ILV in GR_ILV), a run protocol and a history of archived protocols
 * (TA_Archiv). FormCreate builds services_ and tree_ and wires keys, clicks and cell hooks;
 * FormInit then fills the period combos, presets the range and calls Laden, which reloads through
 * tree_. Rows of the calculation tree get their children on demand: drawing an unloaded row queues
 * WM_ILV_LOADCHILDREN, which event turns into loadChildren. Run feeds the ticked rows to an IlvRun
 * per ticked kind, shows its growing protocol and archives it. Tree edits call the IlvTreeEdit
 * functions and then reloadAt to put the cursor back.
 */
#include "allocation/ilv/TFILVerrechnung.h"

#include "allocation/ilv/IlvDbServices.h"
#include "allocation/ilv/IlvHistory.h"
#include "allocation/ilv/IlvInputQuery.h"
#include "allocation/ilv/IlvTreeEdit.h"
#include "allocation/rows/AllocationRowStore.h"
#include "allocation/ilv/IlvTreeData.h"
#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/ErrorText.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/WaitCursor.h"
#include "framework/data/DataSetText.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "postings/ComboKeys.h"
#include "shell/datamodule/AllocationRowRead.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/PrintMemo.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <algorithm>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QShortcut>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

namespace vamo::allocation {

namespace {

// The tick column of the run tree; the cell hook and the click filter both compare column names to
// it case-insensitively.
const QString kRunColumn = QStringLiteral("kzberech");

// Operator name passed to every tree load and to each run.
QString operatorName() { return BasisDefs().GetValue(QStringLiteral("BEDNAME")); }

// The fiscal period of a period label ("04 (04.2025)"): its first two characters as a number; 0 for none.
int periodOfLabel(const QString& label) { return label.left(2).trimmed().toInt(); }

// Selects the first entry whose period is `period`; the combo stays as it is when none is.
void selectPeriod(TsEdit& combo, int period)
{
    // Only the leading two characters count, so a label without a leading number reads as period
    // 0.
    const QStringList items = combo.Items();
    for (int i = 0; i < items.size(); ++i)
        if (periodOfLabel(items[i]) == period) {
            combo.SelectItem(i);
            return;
        }
}

// Returns an empty string both for a missing field and for a blank value, so callers cannot tell
// the two apart.
QString fieldText(TDataSet& ds, const char* name)
{
    TField* f = ds.FindField(QLatin1String(name));
    return f ? f->AsString().trimmed() : QString();
}

} // namespace

// Control, table and grid classes are registered before the form's components are bound.
TFILVerrechnung::TFILVerrechnung(QWidget* owner) : TsForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TFILVerrechnung::~TFILVerrechnung() = default;

// Each named handler runs its method through controls::runGuarded rather than calling it bare.
void TFILVerrechnung::registerHandlers(forms::HandlerTable& h)
{
    const auto add = [&h](const char* name, std::function<void()> fn) {
        h.addNotify(QLatin1String(name), [fn = std::move(fn)](QObject*) { controls::runGuarded(fn); });
    };
    add("A_StartExecute", [this] { A_StartExecute(); });
    add("A_ZurueckExecute", [this] { A_ZurueckExecute(); });
    add("A_AbbrechenExecute", [this] { A_AbbrechenExecute(); });
    add("DRUCKERClick", [this] { DRUCKERClick(); });
}

// Ties each member pointer to the component of the same object name; every later method relies on
// these pointers.
void TFILVerrechnung::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(SB_Vorgabe, QStringLiteral("SB_Vorgabe"))
        .bind(SB_Oben, QStringLiteral("SB_Oben"))
        .bind(SB_Unten, QStringLiteral("SB_Unten"))
        .bind(DRUCKER, QStringLiteral("DRUCKER"))
        .bind(PC_Einstell, QStringLiteral("PC_Einstell"))
        .bind(TS_Strukturen, QStringLiteral("TS_Strukturen"))
        .bind(TS_ILV, QStringLiteral("TS_ILV"))
        .bind(TS_Protokoll, QStringLiteral("TS_Protokoll"))
        .bind(TS_Historie, QStringLiteral("TS_Historie"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(GR_ILV, QStringLiteral("GR_ILV"))
        .bind(GR_Doku, QStringLiteral("GR_Doku"))
        .bind(NV_Anlagen, QStringLiteral("NV_Anlagen"))
        .bind(ED_Von, QStringLiteral("ED_Von"))
        .bind(ED_Bis, QStringLiteral("ED_Bis"))
        .bind(ED_VonPeriode, QStringLiteral("ED_VonPeriode"))
        .bind(ED_BisPeriode, QStringLiteral("ED_BisPeriode"))
        .bind(CH_Ist, QStringLiteral("CH_Ist"))
        .bind(CH_Plan, QStringLiteral("CH_Plan"))
        .bind(CH_Aplan, QStringLiteral("CH_Aplan"))
        .bind(CH_Stat, QStringLiteral("CH_Stat"))
        .bind(BT_Start, QStringLiteral("BT_Start"))
        .bind(BT_Zurueck, QStringLiteral("BT_Zurueck"))
        .bind(BT_Abbrechen, QStringLiteral("BT_Abbrechen"))
        .bind(ME_Prot, QStringLiteral("ME_Prot"))
        .bind(PBar1, QStringLiteral("PBar1"))
        .bind(TA_Ver, QStringLiteral("TA_Ver"))
        .bind(DS_Ver, QStringLiteral("DS_Ver"))
        .bind(TA_ILV, QStringLiteral("TA_ILV"))
        .bind(DS_ILV, QStringLiteral("DS_ILV"))
        .bind(TA_Archiv, QStringLiteral("TA_Archiv"))
        .bind(DS_Archiv, QStringLiteral("DS_Archiv"));
}

// services_ must exist before tree_, which keeps a reference to it; both tables get their fields
// before tree mode is switched on.
void TFILVerrechnung::FormCreate()
{
    PC_Einstell->setCurrentIndex(0);
    services_ = std::make_unique<IlvDbServices>(datamodule::DM_Vamo());
    tree_ = std::make_unique<IlvTreeData>(*services_, *TA_Ver, *TA_ILV);
    defineIlvFields(*TA_Ver);
    defineIlvFields(*TA_ILV);
    TA_Ver->SetTreeMode(true);
    TA_ILV->SetTreeMode(true);

    // The history of the archived protocols.
    const QString history = readIlvHistory(datamodule::DM_Vamo().database());
    // read is left false for an empty history and otherwise takes runGuarded's result; when it is
    // false the archive is rebuilt as an empty table with the attachment fields.
    bool read = false;
    if (!history.isEmpty())
        read = controls::runGuarded([&] { TextToMemTable(*TA_Archiv, history); });
    if (!read) {
        TA_Archiv->Close();
        datamodule::TDM_Vamo::DefineAttachmentFields(TA_Archiv->FieldDefs());
        TA_Archiv->CreateTable();
    }
    if (!TA_Archiv->Active())
        TA_Archiv->Open();
    // The cursor starts on the last archive row.
    TA_Archiv->Last();

    ME_Prot->setLineWrapMode(QTextEdit::NoWrap);
    PBar1->setValue(0);

    // The navigation bar's INSERT and DELETE edit the tree; the bar's own handling is cancelled.
    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) {
        // Button names are compared upper-cased, so "Insert" and "INSERT" both reach the tree
        // actions.
        if (!sender)
            return;
        const QString word = sender->objectName().toUpper();
        if (word == QLatin1String("INSERT") || word == QLatin1String("DELETE")) {
            ok = false;
            (word == QLatin1String("INSERT") ? InsertKnot : DeleteKnot)->trigger();
        }
    };
    // Creates the tree actions and TA_Temp; the key and menu handlers below only dereference the
    // actions when they fire.
    createTreeActions();
    // The FILE button opens the attachment of the current archive row instead of the bar's own
    // action.
    NV_Anlagen->OnButtonClick = [this](QObject* sender, bool& ok) {
        if (sender && sender->objectName().compare(QLatin1String("FILE"), Qt::CaseInsensitive) == 0) {
            ok = false;
            controls::runGuarded([this] { datamodule::DM_Vamo().ShowAttachment(*TA_Archiv, this, nullptr); });
        }
    };

    // F5 reloads on both tree pages, wherever the focus is on them (after a run it is still on the button that
    // started it).
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    // With this context the shortcut fires while any child of the form has focus, not only the
    // form itself.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] {
        // Ignored during a run (running_) and on the protocol and history pages.
        if (!running_ && (PC_Einstell->currentWidget() == TS_Strukturen || PC_Einstell->currentWidget() == TS_ILV))
            controls::runGuarded([this] { Laden(); });
    });
    // The tree's keys edit it; the run selection ticks with Enter and Space, Tab leaves the grid.
    GR_Auswahl->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers) {
        // Insert, Enter, Delete and F2 map to the tree actions; any other key returns before key
        // is zeroed, so the grid handles it as usual.
        QAction* action = nullptr;
        switch (key) {
        case Qt::Key_Insert:
            action = InsertKnot;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            action = UpdateKnot;
            break;
        case Qt::Key_Delete:
            action = DeleteKnot;
            break;
        case Qt::Key_F2:
            action = Umbenennen;
            break;
        default:
            return;
        }
        // Zeroing the key keeps the grid from handling a key the action already took.
        key = 0;
        action->trigger();
    };
    // Lets eventFilter turn a double-click in the tree into UpdateKnot.
    GR_Auswahl->viewport()->installEventFilter(this);
    // Enter and Space toggle the current run row; Tab moves focus forward and Backtab backward
    // instead of moving inside the grid.
    GR_ILV->OnKeyDown = [this](grid::TsGrid&, int& key, Qt::KeyboardModifiers) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            key = 0;
            controls::runGuarded([this] { AuswahlSetzen(); });
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            focusNextPrevChild(key == Qt::Key_Tab);
            key = 0;
            break;
        default:
            break;
        }
    };
    // Clicks on the tick column and double-clicks in the history go through eventFilter.
    GR_ILV->viewport()->installEventFilter(this);
    GR_Doku->viewport()->installEventFilter(this);

    // The tick column shows a box; a row of the calculation tree drawn without its children asks for them.
    GR_ILV->gridModel()->OnCellText = [](const grid::TColumnEh& column, QString& text, QColor&) {
        // A trimmed value of "1" draws a ticked box; anything else, blank included, draws an empty
        // one.
        if (column.FieldName.compare(kRunColumn, Qt::CaseInsensitive) == 0)
            text = text.trimmed() == QLatin1String("1") ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
    };
    // Reads TA_Ver's current record: a row with a keyval that is not marked loaded stores its
    // owner in pendingOwner_. childrenPosted_ lets just one WM_ILV_LOADCHILDREN wait in the queue,
    // and later rows overwrite pendingOwner_, so the last unloaded row seen before the event is
    // handled is the one loaded.
    GR_Auswahl->gridModel()->OnCellText = [this](const grid::TColumnEh&, QString&, QColor&) {
        if (fieldText(*TA_Ver, "loaded") == QLatin1String("1") || fieldText(*TA_Ver, "keyval").isEmpty())
            return;
        pendingOwner_ = fieldText(*TA_Ver, "owner");
        if (!childrenPosted_) {
            childrenPosted_ = true;
            QCoreApplication::postEvent(this, new QEvent(WM_ILV_LOADCHILDREN));
        }
    };
    // Only a change that names no single field re-evaluates the buttons; edits of one field leave
    // them alone.
    DS_Ver->OnDataChange = [this](TDataSource&, TField* field) {
        if (!field)
            updateButtons();
    };

    // Key presses on the four period combos reach ED_ComboKeyDown through eventFilter.
    for (TsEdit* combo : {ED_Von, ED_Bis, ED_VonPeriode, ED_BisPeriode})
        combo->installEventFilter(this);
    // Outside a run the button closes the form; during a run closeEvent turns a close into the
    // cancel question.
    BT_Abbrechen->setEnabled(true);
    updateButtons();
}

// Combo filling, range preset and first load run under one runGuarded, so a failure there does not
// stop the rest of the setup.
void TFILVerrechnung::FormInit()
{
    TsForm::FormInit();
    controls::runGuarded([this] {
        WaitCursor wait;
        datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
        for (TsEdit* combo : {ED_Von, ED_Bis, ED_VonPeriode, ED_BisPeriode})
            ktools::FillOpenPeriodComboReadOnOpening(dm, *combo, 3);
        presetRange();
        Laden();
        if (TA_ILV->Active() && !TA_ILV->IsEmpty()) {
            TA_ILV->First();
            TA_ILV->SetTreeNodeExpanded(true);
        }
    });
    // Connected only after presetRange and the first Laden, so the selections made during setup
    // cannot set off a second reload.
    for (TsEdit* combo : {ED_Von, ED_Bis})
        connect(combo, &TsCustomEdit::comboChange, this, [this] { controls::runGuarded([this] { Laden(); }); });
    shown_ = true;
    updateButtons();
    // The runs the level does not allow are grey.
    BT_Start->setEnabled(table::formAllowsWrite(this, runKind(true)));
    BT_Zurueck->setEnabled(table::formAllowsWrite(this, runKind(false)));
}

// A booking run needs insert rights and a reset needs delete rights; the same mapping greys the
// buttons and checks Run.
data::WriteKind TFILVerrechnung::runKind(bool booking)
{
    return booking ? data::WriteKind::Insert : data::WriteKind::Delete;
}

// The run range from the client setting ILVGRUNDLAGE (empty counts as "A"): "A" from the first open period to the
// current period, "J" and "N" the current period alone; the tree's range takes the same entries.
void TFILVerrechnung::presetRange()
{
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    QString basis = dm.BasisSetting(QStringLiteral("ILVGRUNDLAGE")).trimmed().toUpper();
    // Values other than "A", "J" and "N" leave the period combos as filled.
    if (basis.isEmpty())
        basis = QStringLiteral("A");
    // AKTPER holds the current period; a non-numeric value gives whatever sStrToInt returns for
    // it.
    const int current = sStrToInt(dm.BasisSetting(QStringLiteral("AKTPER")));
    if (basis == QLatin1String("A")) {
        selectPeriod(*ED_VonPeriode, dm.FirstOpenPeriod());
        selectPeriod(*ED_BisPeriode, current);
    } else if (basis == QLatin1String("J") || basis == QLatin1String("N")) {
        selectPeriod(*ED_VonPeriode, current);
        selectPeriod(*ED_BisPeriode, current);
    }
    // ED_Von and ED_Bis follow by index, so their entries have to line up with those of the period
    // combos.
    ED_Von->SelectItem(ED_VonPeriode->ItemIndex());
    ED_Bis->SelectItem(ED_BisPeriode->ItemIndex());
}

// Rebuilds the trees for the months of ED_Von to ED_Bis and returns to the row with the keyval
// that was current before.
void TFILVerrechnung::Laden()
{
    WaitCursor wait;
    QString keyval;
    if (TA_Ver->Active() && !TA_Ver->IsEmpty())
        keyval = fieldText(*TA_Ver, "keyval");
    // Resetting both flags makes a load event queued for the old tree find no owner, so
    // loadChildren returns without work.
    childrenPosted_ = false;
    pendingOwner_.clear();
    tree_->load(ktools::PeriodComboMonat(*ED_Von), ktools::PeriodComboMonat(*ED_Bis), operatorName());
    if (!keyval.isEmpty()) {
        // The first row with the remembered keyval is shown again, with all its ancestors expanded.
        TA_Ver->SetTreeMode(false);
        if (TA_Ver->Locate(QStringLiteral("keyval"), keyval)) {
            TA_Ver->TreeExpandParents();
            TA_Ver->SetTreeNodeExpanded(true);
        }
        TA_Ver->SetTreeMode(true);
        TA_Ver->Locate(QStringLiteral("keyval"), keyval);
    }
    updateButtons();
}

// "&Öffnen" on levels 3 and deeper, "Oben" and "Unten" on levels 1 and 3.
void TFILVerrechnung::updateButtons()
{
    // Level is TreeNodeLevel + 1: a calculation row is 1, its kind rows 2, their assignment rows
    // 3; with no row every button is grey.
    const bool row = TA_Ver && TA_Ver->Active() && !TA_Ver->IsEmpty() && TA_Ver->TreeMode();
    const int level = row ? TA_Ver->TreeNodeLevel() + 1 : 0;
    SB_Vorgabe->setEnabled(level >= 3);
    // Moving a row changes the tree: grey where the form's level forbids a change.
    const bool mayMove = (level == 1 || level == 3) && table::formAllowsWrite(this, data::WriteKind::Edit);
    SB_Oben->setEnabled(mayMove);
    SB_Unten->setEnabled(mayMove);
}

// Toggles the run row under the cursor and writes the whole selection back to TA_ILV.
void TFILVerrechnung::AuswahlSetzen()
{
    if (!TA_ILV->Active() || TA_ILV->IsEmpty())
        return;
    // The row is found by owner in a fresh copy of all rows; only the first match is toggled.
    const QString owner = fieldText(*TA_ILV, "owner");
    std::vector<IlvRow> rows = readIlvRows(*TA_ILV);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].owner == owner) {
            toggleSelection(rows, int(i));
            break;
        }
    writeIlvSelection(*TA_ILV, rows);
    // The cursor goes back to the toggled owner after writing the selection, then the grid
    // repaints the boxes.
    TA_ILV->Locate(QStringLiteral("owner"), owner);
    GR_ILV->viewport()->update();
}

// Handles the queued load of tree children; every other event goes to TsForm.
bool TFILVerrechnung::event(QEvent* e)
{
    if (e->type() == WM_ILV_LOADCHILDREN) {
        // Cleared before loading so rows drawn during or after this load can queue the next one.
        childrenPosted_ = false;
        controls::runGuarded([this] { loadChildren(); });
        return true;
    }
    return TsForm::event(e);
}

// Loads the children of pendingOwner_ while the page control is disabled; an empty owner or closed
// table does nothing.
void TFILVerrechnung::loadChildren()
{
    const QString owner = pendingOwner_;
    if (owner.isEmpty() || !TA_Ver->Active())
        return;
    WaitCursor wait;
    const bool enabled = PC_Einstell->isEnabled();
    PC_Einstell->setEnabled(false);
    const QString current = TA_Ver->IsEmpty() ? QString() : fieldText(*TA_Ver, "owner");
    // Restore's destructor puts back the former current row and the page control's former enabled
    // state, also when loadChildren throws.
    struct Restore {
        TFILVerrechnung* form;
        QString current;
        bool enabled;
        ~Restore()
        {
            if (!current.isEmpty())
                form->TA_Ver->Locate(QStringLiteral("owner"), current);
            form->PC_Einstell->setEnabled(enabled);
        }
    } restore{this, current, enabled};
    tree_->loadChildren(owner, ktools::PeriodComboMonat(*ED_Von), ktools::PeriodComboMonat(*ED_Bis), operatorName());
}

// The run's range comes from the period combos, not from ED_Von/ED_Bis; both ends go through the
// fiscal year settings into months and dates, with the fiscal year's start month.
IlvRunRange TFILVerrechnung::runRange() const
{
    const ktools::FiscalYearSettings fy = datamodule::DM_Vamo().FiscalYear();
    const int von = periodOfLabel(ED_VonPeriode->Text());
    const int bis = periodOfLabel(ED_BisPeriode->Text());
    return {ktools::FiscalPeriodToMonat(fy, von), ktools::FiscalPeriodToMonat(fy, bis),
            ktools::FiscalPeriodDate(fy, von, false), ktools::FiscalPeriodDate(fy, bis, true), fy.startMonth()};
}

// Appends only the lines past protocolShown_, so repeated calls with the growing run.protocol add
// each line once; protocol_ keeps the full list for archiving.
void TFILVerrechnung::showProtocol(const QStringList& lines)
{
    for (; protocolShown_ < lines.size(); ++protocolShown_)
        ME_Prot->append(lines[protocolShown_]);
    protocol_ = lines;
}

void TFILVerrechnung::Run(bool booking)
{
    // No run without rows in the run tree.
    if (!TA_ILV->Active() || TA_ILV->IsEmpty())
        return;
    // The run books the allocation postings anew: the level must let the form insert. A reset removes the
    // postings the allocation booked: the level must let it delete.
    table::requireFormWrite(this, runKind(booking), datamodule::DM_Vamo().database());
    WaitCursor wait;
    running_ = true;
    cancel_ = false;
    BT_Abbrechen->setEnabled(true);
    PC_Einstell->setCurrentWidget(TS_Protokoll);
    // The pages cannot be changed during the run; the cancel button on the protocol page stays usable.
    PC_Einstell->tabBar()->setEnabled(false);
    ME_Prot->clear();
    // The counters restart so the new run's protocol is shown from its first line.
    protocolShown_ = 0;
    protocol_.clear();
    keywords_.clear();
    subject_.clear();
    bool overall = true;
    try {
        // The run works on a copy of the run rows read at its start; ticks changed later do not
        // reach it.
        IlvRun run(*services_, readIlvRows(*TA_ILV), runRange(), booking, operatorName());
        // cancel_ is set by closeEvent when the operator confirms cancelling.
        run.cancelled = [this] { return cancel_; };
        run.progress = [this, &run](int position, int maximum) {
            // A negative maximum is clamped to 0 for the bar's range.
            PBar1->setRange(0, std::max(0, maximum));
            PBar1->setValue(position);
            showProtocol(run.protocol);
        };
        run.onError = [this, &run](const QString& message) {
            showProtocol(run.protocol);
            sMessageDlg(QStringLiteral("!O"), QStringLiteral("Fehler"),
                        QStringLiteral("Fehler in der ILV!\\nFehler(2):\\n%s"), QStringLiteral("ILV_371"), {message});
        };
        const std::pair<QCheckBox*, const char*> kinds[] = {
            {CH_Ist, "IST"}, {CH_Plan, "PLAN"}, {CH_Aplan, "APLAN"}, {CH_Stat, "STAT"}};
        // Kinds run in the order IST, PLAN, APLAN, STAT; after the first kind that returns false
        // the rest are skipped. Example: IST and PLAN ticked, IST returns false: PLAN is not run
        // and the message asks to heed the notes.
        for (const auto& [box, kind] : kinds)
            if (box->isChecked() && overall) {
                overall = run.runKind(QLatin1String(kind));
                showProtocol(run.protocol);
            }
        subject_ = QStringLiteral("%1 - %2").arg(ED_VonPeriode->Text(), ED_BisPeriode->Text());
        // Keywords read "Buchen " or "Zurücksetzen ", the period range, a space and the run's
        // keyword entries separated by ", ".
        keywords_ = (booking ? QStringLiteral("Buchen ") : QStringLiteral("Zurücksetzen ")) + subject_ +
                    QLatin1Char(' ') + run.keywordEntries.join(QStringLiteral(", "));
        sMessageDlg(QStringLiteral("!o"), windowTitle(),
                    overall ? QStringLiteral("Verrechnung erfolgreich durchgeführt.") : QStringLiteral("Hinweise beachten!"),
                    overall ? QStringLiteral("ILV_406") : QStringLiteral("ILV_568"), {});
        PBar1->setValue(0);
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!O"), QStringLiteral("Fehler"),
                                        QStringLiteral("Fehler in der ILV!\\nFehler(1):\\n%s"),
                                        QStringLiteral("ILV_411"), {errorText(e)});
    }
    // Archived after a finished, stopped or failed run; if the run threw before subject_ was set,
    // the entry carries an empty subject and keywords.
    archiveProtocol();
    PC_Einstell->tabBar()->setEnabled(true);
    BT_Abbrechen->setEnabled(false);
    running_ = false;
}

// The protocol becomes a text document of the archive; the list of archived protocols is stored in BRQDEF.
void TFILVerrechnung::archiveProtocol()
{
    try {
        // The reference names the run's date and time in the German form, whatever the machine's locale.
        const QDateTime now = QDateTime::currentDateTime();
        const QString bed = BasisDefs().GetValue(QStringLiteral("BedName"));
        // Example reference: "ILV|" + date and time + "|" + the BedName value.
        const QString reference = QStringLiteral("ILV|") + now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) +
                                  QLatin1Char('|') + bed;
        // ArchiveText adds the protocol to TA_Archiv before the table is turned into text, so the
        // stored history includes the new entry.
        datamodule::DM_Vamo().ArchiveText(this, *TA_Archiv, reference, subject_, keywords_, protocol_);
        // FormCreate reads this text back into TA_Archiv.
        writeIlvHistory(datamodule::DM_Vamo().database(), DataSetToText(*TA_Archiv));
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!O"), QStringLiteral("Fehler"),
                                        QStringLiteral("Archiv-Fehler!\\n%s"), QStringLiteral("ILV_479"),
                                        {errorText(e)});
    }
}

// Closing runs closeEvent, which during a run asks whether to cancel instead of closing.
void TFILVerrechnung::A_AbbrechenExecute() { close(); }

// --- Editing the tree

namespace {

// The kind of a tree row by the first character of its parent.
enum class NodeKind { None, Calculation, Assignment, KindRow };

// The parent is trimmed and its first character upper-cased: "0" marks a calculation row, "a" or
// "U" an assignment row, "C12" a kind row; blank or other characters give None.
NodeKind nodeKind(const QString& parent)
{
    const QString p = parent.trimmed();
    if (p.isEmpty())
        return NodeKind::None;
    const QChar c = p.at(0).toUpper();
    if (c == QLatin1Char('0'))
        return NodeKind::Calculation;
    if (QStringLiteral("ARUVZ").contains(c))
        return NodeKind::Assignment;
    // The kind rows hang below the calculations, whose owners begin with "C".
    if (c == QLatin1Char('C') || c == QLatin1Char('K'))
        return NodeKind::KindRow;
    return NodeKind::None;
}

// The row owner is trimmed before comparing; callers pass an owner already trimmed by fieldText.
// -1 when none matches.
int indexOfOwnerRow(const std::vector<IlvRow>& rows, const QString& owner)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].owner.trimmed() == owner)
            return int(i);
    return -1;
}

// The assignment row of a keyval: the first row carrying it.
int firstOfKeyval(const std::vector<IlvRow>& rows, const QString& keyval)
{
    // -1 when no row carries the keyval.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].keyval.trimmed() == keyval)
            return int(i);
    return -1;
}

// True when any row's trimmed parent equals the owner.
bool hasChildren(const std::vector<IlvRow>& rows, const QString& owner)
{
    return std::any_of(rows.begin(), rows.end(), [&](const IlvRow& r) { return r.parent.trimmed() == owner; });
}

// The database the tree edits and permission checks use, reached through TA_SQL.
TsDatabase& database() { return *datamodule::DM_Vamo().TA_SQL.GetDatabase(); }

// The first open fiscal period as a month; deletions use it to refuse scopes with postings in open
// months.
int firstOpenMonat()
{
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    return ktools::FiscalPeriodToMonat(dm.FiscalYear(), dm.FirstOpenPeriod());
}

// Runs a change of the tree; a scope with postings to reset first is named in a message.
template <class F>
void scopeChange(QWidget* form, F&& change)
{
    // Only EAllocationScopeBooked is caught and shown; any other exception goes on to the caller's
    // runGuarded.
    try {
        change();
    } catch (const EAllocationScopeBooked& e) {
        vamo::controls::showActionError(e, QStringLiteral("!O"), form->windowTitle());
    }
}

} // namespace

void TFILVerrechnung::createTreeActions()
{
    // Each action runs its method through runGuarded; actions without a key sequence get no
    // shortcut.
    const auto make = [this](QAction*& action, const char* name, const QString& text, const QKeySequence& key,
                             std::function<void()> fn) {
        action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetShortcut); // the tree's keys run them
        }
        connect(action, &QAction::triggered, this, [fn = std::move(fn)] { controls::runGuarded(fn); });
    };
    make(InsertKnot, "InsertKnot", QStringLiteral("&Einfügen"), QKeySequence(Qt::Key_Insert), [this] { InsertKnotExecute(); });
    make(UpdateKnot, "UpdateKnot", QStringLiteral("&Öffnen"), QKeySequence(Qt::Key_Return), [this] { UpdateKnotExecute(); });
    make(DeleteKnot, "DeleteKnot", QStringLiteral("&Löschen"), QKeySequence(Qt::Key_Delete), [this] { DeleteKnotExecute(); });
    make(Umbenennen, "Umbenennen", QStringLiteral("Umbenennen"), QKeySequence(Qt::Key_F2), [this] { UmbenennenExecute(); });
    make(EinsNachOben, "EinsNachOben", QStringLiteral("Oben"), {}, [this] { Move(true); });
    make(EInsNachUnten, "EInsNachUnten", QStringLiteral("Unten"), {}, [this] { Move(false); });

    PM_Auswahl = new QMenu(this);
    PM_Auswahl->setObjectName(QStringLiteral("PM_Auswahl"));
    // Menu entries trigger the same actions, so the same checks apply as for keys and buttons.
    const auto item = [this](const QString& text, QAction* action) {
        QAction* entry = PM_Auswahl->addAction(text);
        connect(entry, &QAction::triggered, action, &QAction::trigger);
    };
    item(QStringLiteral("&Einfügen"), InsertKnot);
    item(QStringLiteral("&Ändern"), UpdateKnot);
    item(QStringLiteral("&Löschen"), DeleteKnot);
    // The menu opens at the clicked point, mapped from viewport to screen coordinates.
    GR_Auswahl->viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GR_Auswahl->viewport(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PM_Auswahl->popup(GR_Auswahl->viewport()->mapToGlobal(at)); });

    // The toolbar buttons trigger the open and move actions, so their enabled state comes from
    // updateButtons.
    connect(SB_Vorgabe, &QToolButton::clicked, UpdateKnot, &QAction::trigger);
    connect(SB_Oben, &QToolButton::clicked, EinsNachOben, &QAction::trigger);
    connect(SB_Unten, &QToolButton::clicked, EInsNachUnten, &QAction::trigger);

    // Holds the single assignment row that UpdateKnotExecute reads and hands to the row editor.
    TA_Temp = new TMemTable(this);
    TA_Temp->setObjectName(QStringLiteral("TA_Temp"));
}

// Reloads the tree and makes the row whose field holds the value current, its ancestors expanded.
void TFILVerrechnung::reloadAt(const QString& field, const QString& value)
{
    Laden();
    // With an empty value or a closed table only the reload happens.
    if (value.isEmpty() || !TA_Ver->Active())
        return;
    TA_Ver->SetTreeMode(false);
    const bool found = TA_Ver->Locate(field, value);
    if (found)
        TA_Ver->TreeExpandParents();
    TA_Ver->SetTreeMode(true);
    if (found)
        TA_Ver->Locate(field, value);
    updateButtons();
}

// name comes in with the caller's text (empty for a new calculation, the current name for a
// rename) and leaves trimmed; a cancelled dialog, a blank name or one over kCalculationNameLength
// characters returns false. Example: 31 characters get the message and false.
bool TFILVerrechnung::newCalculationName(const QString& caption, const QString& captionKey, const QString& promptKey,
                                         QString& name)
{
    if (!sInputQuery(this, caption, captionKey, QStringLiteral("Name der neuen Kalkulation"), promptKey, name))
        return false;
    name = name.trimmed();
    if (name.isEmpty())
        return false;
    if (name.size() > kCalculationNameLength) {
        sMessageDlg(QStringLiteral("!O"), windowTitle(), QStringLiteral("Der Name darf höchstens %s Zeichen lang sein."),
                    QString(), {QString::number(kCalculationNameLength)});
        return false;
    }
    return true;
}

void TFILVerrechnung::InsertKnotExecute()
{
    // The tree's changes are the form's own statements: its level governs them before anything is asked.
    table::requireFormWrite(this, data::WriteKind::Insert, database());
    const bool rows = TA_Ver->Active() && !TA_Ver->IsEmpty();
    const QString parent = rows ? fieldText(*TA_Ver, "parent") : QString();
    // No rows, or a calculation row current: a new calculation. Any other row adds an assignment
    // row through the editor.
    if (!rows || parent.isEmpty() || parent == QLatin1String("0")) {
        QString name;
        if (!newCalculationName(QStringLiteral("Neuanlage"), QStringLiteral("ILV_542"), QStringLiteral("ILV_543"), name))
            return;
        const int number = insertCalculation(database(), name);
        // Calculation owners are "C" + number, so the new calculation becomes current.
        reloadAt(QStringLiteral("owner"), QStringLiteral("C") + QString::number(number));
        return;
    }
    const QString owner = fieldText(*TA_Ver, "owner");
    if (owner.isEmpty())
        return;
    // KzVerrech is the owner's first character and KalkNr the row's kalknr, in CRLF-separated
    // key=value lines.
    const QString start = QStringLiteral("StartArt=Insert\r\nKzVerrech=%1\r\nKalkNr=%2")
                              .arg(QString(owner.at(0)), fieldText(*TA_Ver, "kalknr"));
    const QString result = BasisDefs().ExecuteCommand(this, GR_Auswahl, TA_Ver, 0,
                                                      QStringLiteral("ShowAllocationRowEditor"), 1, start);
    // A positive number from the editor, say 57, reloads at keyval "verrtabnr=57"; anything else
    // reloads at the row where the insert started.
    const std::optional<int> number = verrtabnrOf(result.trimmed());
    if (number && *number > 0)
        reloadAt(QStringLiteral("keyval"), QStringLiteral("verrtabnr=") + QString::number(*number));
    else
        reloadAt(QStringLiteral("owner"), owner);
}

void TFILVerrechnung::UpdateKnotExecute()
{
    // Calculation rows open the rename dialog, assignment rows the row editor; kind rows and
    // unknown rows do nothing.
    if (!TA_Ver->Active() || TA_Ver->IsEmpty())
        return;
    switch (nodeKind(fieldText(*TA_Ver, "parent"))) {
    case NodeKind::Calculation:
        UmbenennenExecute();
        return;
    case NodeKind::Assignment:
        break;
    default:
        return;
    }
    const QString keyval = fieldText(*TA_Ver, "keyval");
    const std::optional<int> verrtabnr = verrtabnrOf(keyval);
    if (!verrtabnr)
        return;
    // Rows are read before reloadAt rebuilds TA_Ver, and the row is copied so it outlives the
    // reload.
    const std::vector<IlvRow> rows = readIlvRows(*TA_Ver);
    const int first = firstOfKeyval(rows, keyval);
    if (first < 0)
        return;
    const IlvRow row = rows[size_t(first)];
    reloadAt(QStringLiteral("keyval"), keyval); // the assignment row itself becomes current
    // The editor gets the stored row from TA_Temp, not the tree's row.
    datamodule::ReadAllocationRow(datamodule::DM_Vamo().TA_SQL, *TA_Temp, row.kalknr, *verrtabnr);
    const QString start = QStringLiteral("StartArt=Update\r\nKzVerrech=%1\r\nKalkNr=%2")
                              .arg(row.owner.trimmed().left(1), QString::number(row.kalknr));
    const QString result = BasisDefs().ExecuteCommand(this, GR_Auswahl, TA_Temp, 0,
                                                      QStringLiteral("ShowAllocationRowEditor"), 1, start);
    const std::optional<int> saved = verrtabnrOf(result.trimmed());
    // Only a saved row (number 1 or more) reloads; a cancelled editor leaves the tree as it is.
    if (saved && *saved >= 1)
        reloadAt(QStringLiteral("keyval"), keyval);
}

void TFILVerrechnung::DeleteKnotExecute()
{
    if (!TA_Ver->Active() || TA_Ver->IsEmpty())
        return;
    // Checked after the emptiness test and before any question.
    table::requireFormWrite(this, data::WriteKind::Delete, database());
    const QString owner = fieldText(*TA_Ver, "owner");
    const QString parent = fieldText(*TA_Ver, "parent");
    const std::vector<IlvRow> rows = readIlvRows(*TA_Ver);
    QString current = owner;
    // Reload's destructor reloads at current on every exit, returns and exceptions included; it
    // holds a reference, so later changes to current count. runGuarded keeps a failing reload from
    // throwing out of the destructor.
    struct Reload {
        TFILVerrechnung* form;
        QString& owner;
        ~Reload() { controls::runGuarded([this] { form->reloadAt(QStringLiteral("owner"), owner); }); }
    } reload{this, current};
    switch (nodeKind(parent)) {
    case NodeKind::Calculation: {
        const int kalknr = fieldText(*TA_Ver, "kalknr").toInt();
        bool filled = false;
        // Only a kind row that has children of its own blocks the deletion; empty kind rows below
        // the calculation do not.
        for (const IlvRow& r : rows)
            if (r.parent.trimmed() == owner && hasChildren(rows, r.owner.trimmed()))
                filled = true;
        if (filled) {
            sMessageDlg(QStringLiteral("!O"), windowTitle(), QStringLiteral("Knoten nicht leer"), QStringLiteral("ILV_624"), {});
            return;
        }
        if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Wollen Sie den Knoten \"%s\" wirklich löschen?"),
                        QStringLiteral("ILV_627"), {fieldText(*TA_Ver, "funktion")})
            != mrYes)
            return;
        scopeChange(this, [&] { deleteCalculation(database(), kalknr, firstOpenMonat()); });
        // Cleared whether the deletion went through or was refused, so the reload leaves no row
        // selected.
        current.clear();
        return;
    }
    case NodeKind::Assignment: {
        const QString keyval = fieldText(*TA_Ver, "keyval");
        const std::optional<int> verrtabnr = verrtabnrOf(keyval);
        const int first = firstOfKeyval(rows, keyval);
        if (!verrtabnr || first < 0)
            return;
        const IlvRow& row = rows[size_t(first)];
        // Before the question the owner is current, so a refusal reloads at the row itself.
        current = row.owner.trimmed();
        if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("Wollen Sie den Knoten \"%s\" wirklich löschen?"),
                        QStringLiteral("ILV_608"), {row.funktion})
            != mrYes)
            return;
        scopeChange(this, [&] { deleteAssignment(database(), row.kalknr, *verrtabnr, firstOpenMonat()); });
        // After the deletion, or its refusal, the kind row above becomes current.
        current = row.parent.trimmed();
        return;
    }
    case NodeKind::KindRow:
        // Kind rows are never deleted; only a non-empty one gets a message.
        if (hasChildren(rows, owner))
            sMessageDlg(QStringLiteral("!O"), windowTitle(), QStringLiteral("Knoten nicht leer"), QStringLiteral("ILV_616"), {});
        return;
    case NodeKind::None:
        return;
    }
}

void TFILVerrechnung::UmbenennenExecute()
{
    const bool rows = TA_Ver->Active() && !TA_Ver->IsEmpty();
    // On a non-empty tree only calculation rows are renamed; on an empty tree the dialog still
    // opens but nothing is written, since kalknr stays 0.
    if (rows && nodeKind(fieldText(*TA_Ver, "parent")) != NodeKind::Calculation)
        return;
    table::requireFormWrite(this, data::WriteKind::Edit, database());
    const int kalknr = rows ? fieldText(*TA_Ver, "kalknr").toInt() : 0;
    const QString owner = rows ? fieldText(*TA_Ver, "owner") : QString();
    QString name = rows ? fieldText(*TA_Ver, "funktion") : QString();
    if (!newCalculationName(QStringLiteral("Umbenennen"), QStringLiteral("ILV_855"), QStringLiteral("ILV_856"), name))
        return;
    if (kalknr <= 0)
        return;
    renameCalculation(database(), kalknr, name);
    reloadAt(QStringLiteral("owner"), owner);
}

void TFILVerrechnung::Move(bool up)
{
    if (!TA_Ver->Active() || TA_Ver->IsEmpty())
        return;
    table::requireFormWrite(this, data::WriteKind::Edit, database());
    // Only calculation rows (level 1) and assignment rows (level 3) move.
    const int level = TA_Ver->TreeNodeLevel() + 1;
    if (level != 1 && level != 3) {
        sMessageDlg(QStringLiteral("!s"), windowTitle(), QStringLiteral("Kann nicht verschoben werden!"),
                    QStringLiteral("ILV_753"), {});
        return;
    }
    const QString owner = fieldText(*TA_Ver, "owner");
    const QString parent = fieldText(*TA_Ver, "parent");
    const std::vector<IlvRow> rows = readIlvRows(*TA_Ver);
    // The neighbours of the row: the rows of its level below the same parent, in tree order.
    std::vector<int> siblings;
    // Level 1 takes every level-1 row; level 3 takes the level-3 rows below the same parent, in
    // tree order.
    for (size_t i = 0; i < rows.size(); ++i)
        if (ilvLevel(rows, int(i)) == level && (level == 1 || rows[i].parent.trimmed() == parent))
            siblings.push_back(int(i));
    const int self = indexOfOwnerRow(rows, owner);
    const auto at = std::find(siblings.begin(), siblings.end(), self);
    int neighbour = -1;
    // The row at either end gets no neighbour, so it falls to the refusal below.
    if (at != siblings.end()) {
        if (up && at != siblings.begin())
            neighbour = *(at - 1);
        else if (!up && at + 1 != siblings.end())
            neighbour = *(at + 1);
    }
    // A calculation moves only past another calculation; an assignment only when its parent is an
    // assignment scope.
    const bool fits = neighbour >= 0 && (level == 3 ? nodeKind(parent) == NodeKind::Assignment
                                                    : nodeKind(parent) == NodeKind::Calculation
                                                          && nodeKind(rows[size_t(neighbour)].parent) == NodeKind::Calculation);
    if (!fits) {
        sMessageDlg(QStringLiteral("!s"), windowTitle(), up ? QStringLiteral("Höher geht nicht!") : QStringLiteral("Tiefer geht nicht!"),
                    up ? QStringLiteral("ILV_1113") : QStringLiteral("ILV_1115"), {});
        return;
    }
    const IlvRow& other = rows[size_t(neighbour)];
    if (level == 1) {
        const int moved = fieldText(*TA_Ver, "kalknr").toInt();
        // The numbers are exchanged, so the moved calculation now carries the neighbour's number.
        // Example: C3 moved up past C2 is afterwards C2, and the reload lands on it.
        swapCalculations(database(), moved, other.kalknr);
        reloadAt(QStringLiteral("owner"), QStringLiteral("C") + QString::number(other.kalknr));
        return;
    }
    const std::optional<int> mine = verrtabnrOf(fieldText(*TA_Ver, "keyval"));
    const std::optional<int> theirs = verrtabnrOf(other.keyval.trimmed());
    if (!mine || !theirs)
        return;
    // Every column but VERRTABNR and the creation columns is exchanged, so the moved content now
    // sits under the neighbour's keyval, which the reload follows.
    swapAssignments(database(), *mine, *theirs);
    reloadAt(QStringLiteral("keyval"), other.keyval.trimmed());
}

void TFILVerrechnung::closeEvent(QCloseEvent* e)
{
    // During a run the close is refused; a Yes only sets cancel_, which the run polls through its
    // cancelled callback.
    if (running_) {
        e->ignore();
        if (sMessageDlg(QStringLiteral("?J_N"), windowTitle(), QStringLiteral("ILV wirklich abbrechen?"),
                        QStringLiteral("kilv_198"), {}) == mrYes)
            cancel_ = true;
        return;
    }
    // Both trees are closed before the base close.
    TA_Ver->Close();
    TA_ILV->Close();
    TsForm::closeEvent(e);
}

void TFILVerrechnung::DRUCKERClick()
{
    // On the protocol page the protocol text is printed with the client and operator in the title.
    if (PC_Einstell->currentWidget() == TS_Protokoll) {
        const QString title = windowTitle() + QStringLiteral(": ") + BasisDefs().GetValue(QStringLiteral("Mandname")) +
                              QStringLiteral(" (") + BasisDefs().GetValue(QStringLiteral("BedName")) + QLatin1Char(')');
        ktools::PrintMemo(datamodule::DM_Vamo(), title, *ME_Prot, 1, 1.6, 1.0, 1.0, 1.2);
        return;
    }
    // The cursor goes back to its bookmark after the rows are turned into text, when the bookmark
    // is still valid.
    const TBookmark mark = TA_Ver->Bookmark();
    const QString rows = DataSetToText(*TA_Ver);
    if (TA_Ver->BookmarkValid(mark))
        TA_Ver->GotoBookmark(mark);
    // The masked rows go in as MEMSET_ILV, beside the report name pattern, in CRLF-separated
    // lines.
    const QString start = QStringLiteral("Reportname=KILV*.fr4\r\nMEMSET_ILV=") + sMaskSpecial(rows, true) +
                          QStringLiteral("\r\n");
    BasisDefs().ExecuteCommand(this, DRUCKER, nullptr, 0, QStringLiteral("zqReporter4.dll"), 1, start);
}

bool TFILVerrechnung::eventFilter(QObject* watched, QEvent* e)
{
    // A key the combo handler reports as taken is consumed here.
    if (e->type() == QEvent::KeyPress)
        for (TsEdit* combo : {ED_Von, ED_Bis, ED_VonPeriode, ED_BisPeriode})
            if (watched == combo && postings::ED_ComboKeyDown(*combo, static_cast<QKeyEvent*>(e)->key()))
                return true;
    if (watched == GR_ILV->viewport() && e->type() == QEvent::MouseButtonPress) {
        // A click on the tick box ticks the row and goes no further.
        const QModelIndex index = GR_ILV->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        // The view column is mapped to its grid column before the field name is compared.
        const grid::TColumnEh* column = index.isValid() ? GR_ILV->ShownColumn(index.column()) : nullptr;
        if (column && column->FieldName.compare(kRunColumn, Qt::CaseInsensitive) == 0) {
            // The cursor moves to the clicked row first, since AuswahlSetzen toggles the current
            // record.
            GR_ILV->gridModel()->MoveToRow(index.row());
            controls::runGuarded([this] { AuswahlSetzen(); });
            return true;
        }
    }
    // A double-click on a row makes it current; one outside the rows opens the row already
    // current.
    if (watched == GR_Auswahl->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        const QModelIndex index = GR_Auswahl->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (index.isValid())
            GR_Auswahl->gridModel()->MoveToRow(index.row());
        UpdateKnot->trigger();
        return true;
    }
    if (watched == GR_Doku->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        // Opens the attachment of the current history row.
        controls::runGuarded([this] { datamodule::DM_Vamo().ShowAttachment(*TA_Archiv, this, nullptr); });
        return true;
    }
    return TsForm::eventFilter(watched, e);
}

} // namespace vamo::allocation
