/*
 * The form of the cost posting journal: it wires its grids, combos and tabs to a shared
 * JournalFormParts and, once a database is open, to a JournalData over TA_Buchen. FormCreate
 * builds parts_ and hands it callbacks into this form. LoadData creates data_ only when a client
 * database is connected, and then sets loaded_, which FormShow and FormActivate need before they
 * do anything. Grid edits, cell colours and keys come in through cellCheck, decorateCell,
 * eventFilter and GR_BuchenKeyDown. BuildInfo refreshes the info pane after scrolls, stores and
 * cell edits, and names_ caches looked-up names until F5 or parts_ clears it.
 */
#include "postings/journal/TFKBuchen.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/FormWrite.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "postings/journal/JournalFormEvents.h"
#include "postings/journal/KeyRules.h"
#include "postings/journal/NewRowDefaults.h"
#include "shell/datamodule/ClosingDate.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/GridButton.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/ValueTexts.h"
#include "shell/ktools/Periods.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

// Q_INIT_RESOURCE has to be used outside any namespace, so this global helper registers the
// journal_designs resource; registerJournalForm calls it once.
static void initJournalDesigns() { Q_INIT_RESOURCE(journal_designs); }

namespace vamo::postings::journal {

using datamodule::DM_Vamo;
using datamodule::TDM_Vamo;
using grid::TColumnEh;
using grid::TsGrid;

namespace {

// Caption colour of the tabs whose flag in flags_ is set.
const QColor kTabGreen(0, 128, 0);
// Foreground colours of the amount and side cells; decorateCell picks one by the amount's sign and
// the side code.
const QColor kDebit(20, 34, 154);
const QColor kCredit(187, 19, 65);

// Compares a field name with a literal, ignoring case and blanks around the name, so column field
// names match in whatever case they are stored.
bool same(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
// Design mode is on when the BasisDefs value "Designmodus" is exactly "1"; while it is on, grids
// are not switched to the read-only look.
bool designMode() { return BasisDefs().GetValue(QStringLiteral("Designmodus")) == QStringLiteral("1"); }

} // namespace

TFKBuchen::~TFKBuchen() = default;

// Runs work through parts_->guarded, and drops it without effect while parts_ is not built yet;
// most event handlers of this form go through here.
template <class F>
void TFKBuchen::guarded(F&& work)
{
    if (parts_)
        parts_->guarded(std::forward<F>(work));
}

// Only FormShow is bound by name here; the other events are connected in wireEvents.
void TFKBuchen::registerHandlers(forms::HandlerTable& h)
{
    h.addNotify(QStringLiteral("FormShow"), [this](QObject*) { guarded([this] { FormShow(); }); });
}

// Each member pointer is tied to the designed component of the same name; FormCreate and every
// handler rely on these being set.
void TFKBuchen::bindFields(forms::ComponentBinder& b)
{
    b.bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(LA_Aktper, QStringLiteral("LA_Aktper"))
        .bind(CB_AkJAhr, QStringLiteral("CB_AkJAhr"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(TC_1, QStringLiteral("TC_1"))
        .bind(PC_1, QStringLiteral("PC_1"))
        .bind(TS_Buchen, QStringLiteral("TS_Buchen"))
        .bind(TS_Extern, QStringLiteral("TS_Extern"))
        .bind(GR_Buchen, QStringLiteral("GR_Buchen"))
        .bind(GR_Extern, QStringLiteral("GR_Extern"))
        .bind(PC_Infos, QStringLiteral("PC_Infos"))
        .bind(TS_Info, QStringLiteral("TS_Info"))
        .bind(TS_Saldo, QStringLiteral("TS_Saldo"))
        .bind(TS_Einstellungen, QStringLiteral("TS_Einstellungen"))
        .bind(sGrid1, QStringLiteral("sGrid1"))
        .bind(sGrid2, QStringLiteral("sGrid2"))
        .bind(ED_AktPeriode, QStringLiteral("ED_AktPeriode"))
        .bind(ED_BelegErf, QStringLiteral("ED_BelegErf"))
        .bind(TA_Buchen, QStringLiteral("TA_Buchen"))
        .bind(DS_Buchen, QStringLiteral("DS_Buchen"))
        .bind(TA_Extern, QStringLiteral("TA_Extern"))
        .bind(TA_Info, QStringLiteral("TA_Info"))
        .bind(PopupMenu1, QStringLiteral("PopupMenu1"))
        .bind(PopupMenu2, QStringLiteral("PopupMenu2"))
        .bind(StandardTabellenaufbauladen1, QStringLiteral("StandardTabellenaufbauladen1"))
        .bind(StandardTabellenaufbauladen2, QStringLiteral("StandardTabellenaufbauladen2"));
}

// --- creation

void TFKBuchen::FormCreate()
{
    // The tab widget's own QTabBar is searched for and may be null; wireEvents and paintTabs check
    // for that.
    tabBar_ = TC_1->findChild<QTabBar*>();
    // The widgets the shared journal parts work on; the tab bar found above stands in for TC_1
    // itself.
    JournalWidgets w;
    w.navBar = pNavBar1;
    w.yearOnly = CB_AkJAhr;
    w.filter = ED_Filter;
    w.tabs = tabBar_;
    w.pages = PC_1;
    w.postingsPage = TS_Buchen;
    w.summaryPage = TS_Extern;
    w.postings = GR_Buchen;
    w.summary = GR_Extern;
    w.period = ED_AktPeriode;
    w.table = TA_Buchen;
    w.summaryTable = TA_Extern;
    w.info = TA_Info;
    parts_ = std::make_unique<JournalFormParts>(*this, w);
    // Callbacks back into this form, so that parts_ can reach the tab mode, the summary, the name
    // cache and the tab colours after its own actions.
    parts_->applyTabMode = [this] { applyTabMode(); };
    parts_->fillSummary = [this] { fillSummary(); };
    parts_->forgetNames = [this] { names_.clear(); };
    parts_->computeTabFlags = [this] { computeTabFlags(); };
    // PC_1's own tabs are hidden: TC_1's tab bar chooses the tab, and PC_1 only switches between
    // the postings page and the summary page.
    PC_1->tabBar()->setVisible(false);
    PC_1->setCurrentWidget(TS_Buchen);
    if (!designMode())
        journal::showGridReadOnly(*GR_Extern, true);
    // The in-memory tables get their structure before any data is loaded into them.
    TA_Info->CreateTable();
    TA_Extern->CreateTable();
    // The first letter of each item is the document-number mode that ED_BelegErfChange passes to
    // setDocumentMode; FormShow matches the stored mode against these first letters.
    ED_BelegErf->SetItems({QStringLiteral("J - numerische Eingabe"), QStringLiteral("N - keine Eingabe"),
                           QStringLiteral("A - automatische Belegnummer"), QStringLiteral("L - alphanumerische Eingabe")});
    CB_AkJAhr->setChecked(true);
    wireEvents();
    // Without a connected database nothing is loaded: data_ stays null and loaded_ stays false, so
    // FormShow and FormActivate return at once.
    const bool clientOpen = BasisDefs().Database && BasisDefs().Database->Connected();
    if (clientOpen)
        guarded([this] { LoadData(); });
}

void TFKBuchen::wireEvents()
{
    if (tabBar_)
        connect(tabBar_, &QTabBar::currentChanged, this, [this] { guarded([this] { TC_1Change(); }); });
    connect(CB_AkJAhr, &QCheckBox::clicked, this, [this] { guarded([this] { CB_AkJAhrClick(); }); });
    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) { pNavBar1ButtonClick(sender, ok); };
    ED_AktPeriode->OnComboChange = [this](TsCustomEdit*) { guarded([this] { ED_AktPeriodeChange(); }); };
    ED_BelegErf->OnComboChange = [this](TsCustomEdit*) { guarded([this] { ED_BelegErfChange(); }); };
    connect(PC_Infos, &QTabWidget::currentChanged, this, [this] { guarded([this] { BuildInfo(); }); });
    // Typed cell values are checked and written by cellCheck; cell texts and colours come from
    // decorateCell.
    GR_Buchen->OnUpdateData = [this](TsGrid&, const TColumnEh& c, QString& text, QString& value, bool& useText,
                                     bool& handled) { cellCheck(c, text, value, useText, handled); };
    GR_Buchen->gridModel()->OnCellText = [this](const TColumnEh& c, QString& text, QColor& fg) {
        decorateCell(c, text, fg);
    };
    GR_Buchen->OnsEditShow = [this](TsGrid&, int, const TColumnEh& c, bool& enabled) {
        // The counter account is read-only on manual rows.
        if (same(c.FieldName, "gktnr") && TA_Buchen->Active() && !TA_Buchen->IsEmpty()
            && counterAccountReadOnly(TA_Buchen->FieldByName(QStringLiteral("herkunft")).AsString()))
            enabled = false;
    };
    GR_Buchen->OnEditButtonClick = [this](TsGrid&, const TColumnEh& c) { runLookup(c.FieldName); };
    connect(GR_Buchen, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { GR_BuchenDblClick(); }); });
    // Enter moves on to the next cell the way Tab does.
    GR_Buchen->EnterAsTab = true;
    // The filter on the grid passes its key presses to GR_BuchenKeyDown; the filter on the
    // viewport catches the cell editors as they are added.
    GR_Buchen->installEventFilter(this);
    GR_Buchen->viewport()->installEventFilter(this);
    // events_ is built on parts_ and the popup menus, so it is created last.
    events_ = std::make_unique<JournalFormEvents>(*this, *parts_,
                                                  JournalMenus{PopupMenu1, StandardTabellenaufbauladen1, PopupMenu2, StandardTabellenaufbauladen2});
}

void TFKBuchen::LoadData()
{
    TDM_Vamo& dm = DM_Vamo();
    // The table is given the database before JournalData is built over it.
    TA_Buchen->SetDatabase(&dm.database());
    data_ = std::make_unique<JournalData>(*TA_Buchen, dm, BasisDefs());
    parts_->setData(data_.get());
    // After a new row gets its defaults, the cursor goes to the start column; after a store, and
    // on every scroll, the info pane is rebuilt.
    data_->AfterDefaults = [this] { parts_->selectStartColumn(); };
    data_->AfterStore = [this] { BuildInfo(); };
    // When data_ asks for period 13, the combo is set to it and the change handler runs, just as
    // if the user had picked that period.
    data_->SwitchToPeriod13 = [this] {
        SelectPeriod(13);
        ED_AktPeriodeChange();
    };
    TA_Buchen->AfterScroll = [this](TDataSet&) { BuildInfo(); };
    // Tab flags, the year-only state and tab 0 are set, and the tab mode applied, before reopen;
    // the summary and the start column follow the reopen.
    computeTabFlags();
    data_->setYearOnly(CB_AkJAhr->isChecked());
    data_->setTab(0);
    applyTabMode();
    data_->reopen();
    fillSummary();
    parts_->selectStartColumn();
    // The origin pick list and the side column's items.
    for (TColumnEh& c : GR_Buchen->Columns())
        if (same(c.FieldName, "kzsh") && DM_Vamo().BasisSetting(QStringLiteral("KZSOLLHABEN")) == QStringLiteral("1"))
            c.PickList = {QStringLiteral("+"), QStringLiteral("-")};
    // ColumnsChanged makes the grid take up the pick list set on the side column.
    GR_Buchen->ColumnsChanged();
    // The period combo is filled here, before FormShow selects the current period in it.
    ktools::FillOpenPeriodCombo(dm, *ED_AktPeriode, 0);
    // loaded_ is set before the call below, because FormShow returns at once while it is false.
    loaded_ = true;
    events_->loadLayouts();
    FormShow();
}

// --- show and activation

void TFKBuchen::FormShow()
{
    if (!loaded_)
        return;
    // The summary page is shown only on tab 1 with no import opened (importNr 0); in every other
    // case the postings grid is shown.
    PC_1->setCurrentWidget(data_->tab() == 1 && data_->importNr() == 0 ? TS_Extern : TS_Buchen);
    PC_Infos->setCurrentWidget(TS_Info);
    SelectPeriod(data_->currentPeriod());
    showAktper();
    // Each item whose text starts with the stored mode is selected and applied; with the four
    // items from FormCreate, at most one matches a one-letter mode, and an empty mode selects
    // nothing.
    const QString mode = data_->documentMode();
    for (int i = 0; i < ED_BelegErf->Items().size(); ++i)
        if (!mode.isEmpty() && ED_BelegErf->Items()[i].startsWith(mode)) {
            ED_BelegErf->SelectItem(i);
            ED_BelegErfChange();
        }
    // The client's document-number mode is stored for every operator: past the level, not chosen.
    ED_BelegErf->setEnabled(table::formAllowsWrite(this, data::WriteKind::Edit));
    // The info pane is built for the row that is current after the mode change.
    BuildInfo();
}

void TFKBuchen::FormActivate()
{
    if (!loaded_)
        return;
    // On each activation the combo and the heading are set again from data_'s current period.
    SelectPeriod(data_->currentPeriod());
    showAktper();
}

void TFKBuchen::changeEvent(QEvent* e)
{
    TsForm::changeEvent(e);
    // Reacts only when the window gains activation, not when it loses it.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        guarded([this] { FormActivate(); });
}

// F5 anywhere in the form (the grids handle their own) reads the tab again.
void TFKBuchen::keyPressEvent(QKeyEvent* e)
{
    // Without data_, F5 is passed on to the base form like any other key.
    if (e->key() == Qt::Key_F5 && data_) {
        e->accept();
        guarded([this] {
            // Names are cleared first, so the rows read again show freshly looked-up names.
            names_.clear();
            ReloadTab();
            computeTabFlags();
        });
        return;
    }
    TsForm::keyPressEvent(e);
}

void TFKBuchen::showAktper()
{
    // The heading is built from the combo text and whether the year is closed; data_ may still be
    // null before loading, and then the year counts as open.
    LA_Aktper->setText(JournalData::currentPeriodHead(ED_AktPeriode->Text(), data_ && data_->yearClosed()));
}

void TFKBuchen::SelectPeriod(int period) { parts_->selectPeriod(period); }

// --- tabs

QString TFKBuchen::CurrentOrigin() const { return data_ ? data_->origin() : QStringLiteral("M"); }

void TFKBuchen::computeTabFlags()
{
    // flags_ holds one flag per tab; paintTabs colours each flagged tab green.
    flags_ = data_->tabFlags();
    paintTabs();
}

void TFKBuchen::paintTabs()
{
    if (!tabBar_)
        return;
    // The loop is bounded by both the bar's tab count and kTabCount, so a tab bar of any size
    // never reads past flags_.
    for (int i = 0; i < tabBar_->count() && i < kTabCount; ++i)
        tabBar_->setTabTextColor(i, flags_[size_t(i)] ? kTabGreen : palette().color(QPalette::WindowText));
}

void TFKBuchen::applyTabMode()
{
    // Only the manual tab is editable: there single cells are selected and every edit trigger is
    // on, while the other tabs select whole rows and allow no editing.
    const bool manual = data_->manualTab();
    GR_Buchen->setSelectionBehavior(manual ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    GR_Buchen->setEditTriggers(manual ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    if (!designMode())
        journal::showGridReadOnly(*GR_Buchen, !manual);
    // On the manual tab the origin pick list comes from the manual list in BasisDefs, on the
    // others from the full list.
    const QString list = manual ? QStringLiteral("K_BUCH.HERKUNFT.MANUELL") : QStringLiteral("K_BUCH.HERKUNFT");
    for (TColumnEh& c : GR_Buchen->Columns())
        if (same(c.FieldName, "herkunft")) {
            c.PickList = BasisDefs().List(list);
            QStringList keys;
            // KeyList gets the ComboCode of each pick line, in the same order, so a chosen line
            // can be stored as its code.
            for (const QString& line : c.PickList)
                keys << ktools::ComboCode(line);
            c.KeyList = keys;
        }
    GR_Buchen->ColumnsChanged();
    // The page is chosen by the same rule as in FormShow.
    PC_1->setCurrentWidget(data_->tab() == 1 && data_->importNr() == 0 ? TS_Extern : TS_Buchen);
}

void TFKBuchen::ReloadTab() { parts_->reloadTab(); }

// Switching the tab and ticking the year-only box both just read the tab again through parts_.
void TFKBuchen::TC_1Change() { ReloadTab(); }
void TFKBuchen::CB_AkJAhrClick() { ReloadTab(); }

// The import summary: one row per import number, read into memory.
void TFKBuchen::fillSummary()
{
    // The summary is rebuilt from nothing each time: closing and recreating the memory table drops
    // the old rows.
    TA_Extern->Close();
    TA_Extern->CreateTable();
    TA_Extern->Open();
    // Outside tab 1 the summary stays empty.
    if (data_->tab() != 1)
        return;
    // The filter's names and patterns are parallel lists; each name is bound to the pattern at the
    // same index as a parameter of the filter's where clause.
    QVariantMap params;
    for (int i = 0; i < data_->filter().names.size(); ++i)
        params.insert(data_->filter().names[i], data_->filter().patterns[i]);
    const auto rows = datamodule::selectRows(DM_Vamo().database(),
                                             summarySelect(data_->yearRange(), data_->filter().where), params);
    // One summary row per result row; ImportName runs one more query for each of them.
    for (const datamodule::SqlRow& r : rows) {
        TA_Extern->Append();
        const int nr = r.value(QStringLiteral("IMPORTNR")).toInt();
        TA_Extern->FieldByName(QStringLiteral("importnr")).SetAsInteger(nr);
        TA_Extern->FieldByName(QStringLiteral("importbez")).SetAsString(ImportName(nr));
        TA_Extern->FieldByName(QStringLiteral("soll")).SetAsFloat(r.value(QStringLiteral("SOLL")).toDouble());
        TA_Extern->FieldByName(QStringLiteral("haben")).SetAsFloat(r.value(QStringLiteral("HABEN")).toDouble());
        TA_Extern->FieldByName(QStringLiteral("saldo")).SetAsFloat(r.value(QStringLiteral("SALDO")).toDouble());
        TA_Extern->FieldByName(QStringLiteral("letztbuch")).SetAsDateTime(r.value(QStringLiteral("LETZTBUCH")).toDateTime());
        TA_Extern->Post();
    }
    // Leaves the cursor on the first summary row.
    TA_Extern->First();
}

QString TFKBuchen::ImportName(int importnr)
{
    // Numbers of 0 or below have no name, so no query is run for them.
    if (importnr <= 0)
        return {};
    const auto row = datamodule::selectFirst(DM_Vamo().database(), importNameSelect(), {{QStringLiteral("importnr"), importnr}});
    // The first column of the first row, trimmed; empty when no row or no value comes back.
    return row && !row->values.isEmpty() ? row->values.front().toString().trimmed() : QString();
}

void TFKBuchen::GR_ExternOpen() { parts_->openImport(); }

// --- settings tab

void TFKBuchen::ED_AktPeriodeChange()
{
    const int i = ED_AktPeriode->ItemIndex();
    // Nothing happens without data or while no item is selected.
    if (!data_ || i < 0 || i >= ED_AktPeriode->Items().size())
        return;
    const QString item = ED_AktPeriode->Items()[i];
    // The period is read from the first two characters of the item; for example, an item starting
    // "07" gives 7.
    const int period = sStrToInt(item.left(2).trimmed());
    // The period is stored only when it differs from AKTPER, so selecting the stored period again
    // writes nothing.
    if (period != sStrToInt(BasisDefs().GetValue(QStringLiteral("AKTPER"))))
        data_->setCurrentPeriod(period);
    // The heading takes the item's text, whether or not the period was stored.
    LA_Aktper->setText(JournalData::currentPeriodHead(item, data_->yearClosed()));
}

void TFKBuchen::ED_BelegErfChange()
{
    const int i = ED_BelegErf->ItemIndex();
    if (!data_ || i < 0 || i >= ED_BelegErf->Items().size())
        return;
    // The mode is the first letter of the item: "J", "N", "A" or "L" for the items set in
    // FormCreate.
    const QString mode = ED_BelegErf->Items()[i].left(1);
    data_->setDocumentMode(mode);
    // The mask length follows the size of the belegnr field, or 20 while the table is closed.
    const int size = TA_Buchen->Active() ? TA_Buchen->FieldByName(QStringLiteral("belegnr")).Size() : 20;
    for (TColumnEh& c : GR_Buchen->Columns())
        if (same(c.FieldName, "belegnr")) {
            // "N" and "A" make the column read-only; "J" gives a mask of '9' and "L" a mask of
            // 'a', repeated to the field size (size 6 under "J" gives "999999"); the other modes
            // get no mask.
            c.ReadOnly = mode == QStringLiteral("N") || mode == QStringLiteral("A");
            c.EditMask = mode == QStringLiteral("J")   ? sStringOfChar(u'9', size)
                         : mode == QStringLiteral("L") ? sStringOfChar(u'a', size)
                                                       : QString();
        }
    GR_Buchen->ColumnsChanged();
}

// --- rows

void TFKBuchen::SetPostingMonth()
{
    // Without data there is no row whose posting period could be set.
    if (data_)
        data_->setPostingMonth();
}

// Without data a row always counts as valid.
bool TFKBuchen::ValidateRow(bool withMessage) { return !data_ || data_->validateRow(withMessage); }

void TFKBuchen::GR_BuchenExit() { events_->leaveGrid(); }

// closeQuery is told whether the data was loaded.
bool TFKBuchen::FormCloseQuery() { return parts_->closeQuery(loaded_, true); }

void TFKBuchen::closeEvent(QCloseEvent* e)
{
    bool ok = true;
    // An abort while asking keeps the window open without a message; any other error of the
    // program is shown first and also keeps it open.
    try {
        ok = FormCloseQuery();
    } catch (const EAbort&) {
        ok = false;
    } catch (const EVamo& ex) {
        vamo::controls::showActionError(ex, QStringLiteral("!"), windowTitle());
        ok = false;
    }
    if (!ok) {
        e->ignore();
        return;
    }
    // Only an agreed close reaches the base form.
    TsForm::closeEvent(e);
}

void TFKBuchen::pNavBar1ButtonClick(QObject* sender, bool& ok) { parts_->navBarClick(sender, ok); }

// --- cell checks

CellCheckContext TFKBuchen::cellContext()
{
    CellCheckContext c;
    TDM_Vamo& dm = DM_Vamo();
    c.fiscalYear = dm.FiscalYear();
    // An AKTPER of 0 or below, empty included, counts as not set, and then data_'s current period
    // is used.
    c.aktper = sStrToInt(BasisDefs().GetValue(QStringLiteral("AKTPER")));
    if (c.aktper < 1)
        c.aktper = data_->currentPeriod();
    // The closing date is read from the database afresh for each cell check.
    c.abgerechBis = datamodule::RefreshClosingDate(dm.database(), BasisDefs());
    // Date fields are handed over as dd.MM.yyyy text, and null dates as empty text; every other
    // field as its string.
    c.rowField = [this](const QString& f) {
        TField& field = TA_Buchen->FieldByName(f);
        if (field.DataType() == ftDate || field.DataType() == ftDateTime)
            return field.IsNull() ? QString() : field.AsDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
        return field.AsString();
    };
    c.setRowField = [this](const QString& f, const QString& v) { TA_Buchen->FieldByName(f).SetAsString(v); };
    // These lookups capture dm by reference, so the data module must stay alive as long as the
    // context does.
    c.checkCostCentre = [&dm](const QString& n, const QString& d) { return dm.CheckCostCentre(n, d, false); };
    c.checkCostObject = [&dm](const QString& n, const QString& d) { return dm.CheckCostObject(n, d, false); };
    c.checkCostType = [&dm](const QString& n) { return dm.CheckCostType(n, false); };
    // The debit/credit code of a cost type, read from koart; empty when no row matches the number.
    c.costTypeSide = [&dm](const QString& n) {
        const auto row = datamodule::selectFirst(dm.database(), QStringLiteral("select KZSH from koart where koartnr = :koartnr"),
                                                 {{QStringLiteral("koartnr"), sStrToFloat(n)}});
        return row ? row->text(QStringLiteral("KZSH")) : QString();
    };
    c.openLookup = [this](const QString& f) { runLookup(f); };
    c.switchToPeriod13 = [this] {
        SelectPeriod(13);
        ED_AktPeriodeChange();
    };
    return c;
}

void TFKBuchen::cellCheck(const TColumnEh& column, QString& text, QString& value, bool& useText, bool& handled)
{
    // Only the manual tab checks cells; on other tabs handled stays untouched and the grid deals
    // with the value itself.
    if (!data_ || !data_->manualTab())
        return;
    // The row is put into edit mode first, so that checkCell's writes through setRowField land in
    // it.
    if (!rowInEdit(*TA_Buchen))
        TA_Buchen->Edit();
    CellEdit e{text, value, useText, handled};
    // A refused value ends the edit through Abort(), and nothing below runs.
    if (checkCell(column.FieldName, e, cellContext()) == CellResult::Refused)
        Abort();
    if (!e.handled) {
        // Written here, so that the posting period and the info see the new value.
        QString v = e.useText ? e.text : e.value;
        // When the text is not one of the column's keys, the value is stored instead, so a picked
        // line ends up stored as its key.
        if (!column.KeyList.isEmpty() && e.useText && !column.KeyList.contains(e.text))
            v = e.value;
        TA_Buchen->FieldByName(column.FieldName).SetText(v);
    }
    // handled is always set, so the grid never writes the cell a second time.
    handled = true;
    // The posting period and the info are updated at once from the value just written.
    SetPostingMonth();
    BuildInfo();
}

void TFKBuchen::runLookup(const QString& fieldName) { parts_->runLookup(fieldName); }

// --- display

QString TFKBuchen::LookupName(const QString& fieldName, const QString& value)
{
    // Blank values have no name and are not cached.
    if (value.trimmed().isEmpty())
        return {};
    const QString key = value.trimmed();
    // names_ caches by the trimmed value alone, not by field, so the same number under ktnr and
    // under gktnr shares one entry.
    auto it = names_.find(key);
    if (it == names_.end())
        it = names_.insert(key, lookupName(DM_Vamo().database(), fieldName, key));
    return *it;
}

void TFKBuchen::decorateCell(const TColumnEh& c, QString& text, QColor& fg)
{
    // Before loading, or while the table is closed, cells keep their plain text.
    if (!data_ || !TA_Buchen->Active())
        return;
    // A failing lookup or field access leaves the cell as far as it was decorated.
    try {
        // Account columns get the looked-up name appended to the number shown.
        if (same(c.FieldName, "ktnr") || same(c.FieldName, "gktnr")) {
            const QString name = LookupName(c.FieldName, TA_Buchen->FieldByName(c.FieldName).AsString());
            if (!name.isEmpty())
                text += QLatin1Char(' ') + name;
        } else if (same(c.FieldName, "koartnr")) {
            const double v = TA_Buchen->FieldByName(c.FieldName).AsFloat();
            // The cost type is shown with two decimals and the local decimal separator, then its
            // name, which is looked up with a '.' separator; for example, 4711 with a comma
            // separator shows "4711,00 <name>", while 0 shows nothing.
            const QString number = QString::number(v, 'f', 2).replace(u'.', BasisDefs().formats().DecimalSeparator);
            text = v <= 0.001 ? QString() : number + QLatin1Char(' ') + LookupName(c.FieldName, QString::number(v, 'f', 2));
        } else if (same(c.FieldName, "budatum") && TA_Buchen->FieldByName(c.FieldName).IsNull()) {
            const int monat = TA_Buchen->FieldByName(QStringLiteral("monat")).AsInteger();
            if (monat > 0)
                text = ktools::MonatToDateText(monat, true);
        } else if (same(c.FieldName, "betrag") || same(c.FieldName, "kzsh")) {
            // A non-negative amount not marked "H", or a negative amount marked "H", is drawn in
            // kDebit; every other pairing is drawn in kCredit.
            const bool notNegative = TA_Buchen->FieldByName(QStringLiteral("betrag")).AsFloat() >= 0;
            const bool credit = TA_Buchen->FieldByName(QStringLiteral("kzsh")).AsString() == QStringLiteral("H");
            fg = notNegative != credit ? kDebit : kCredit;
        }
    } catch (const EVamo&) {
    }
}

double TFKBuchen::SumAutoCosts(const QString& column, const QVariant& value, const QString& kind)
{
    // An empty journal sums to 0 without any query.
    if (TA_Buchen->IsEmpty())
        return 0;
    TDM_Vamo& dm = DM_Vamo();
    // The sums are limited to the fiscal year's first and last month.
    return sumAutoCosts(dm.database(), column, value, kind, dm.FiscalYearStartMonat(), dm.FiscalYearEndMonat());
}

void TFKBuchen::BuildInfo()
{
    // rebuilding_ stops a call made while a rebuild is running from starting another one.
    if (!data_ || !TA_Buchen->Active() || rebuilding_)
        return;
    rebuilding_ = true;
    InfoLines lines;
    try {
        // Only the visible info page is built; with no row, or on any other page, lines stays
        // empty.
        if (PC_Infos->currentWidget() == TS_Info && !TA_Buchen->IsEmpty()) {
            PostingInfo p;
            p.monat = TA_Buchen->FieldByName(QStringLiteral("monat")).AsInteger();
            p.herkunft = TA_Buchen->FieldByName(QStringLiteral("herkunft")).AsString();
            p.aenddatum = TA_Buchen->FieldByName(QStringLiteral("aenddatum")).AsString();
            p.aendbed = TA_Buchen->FieldByName(QStringLiteral("aendbed")).AsString();
            p.journalnr = TA_Buchen->FieldByName(QStringLiteral("journalnr")).AsString();
            p.butext = TA_Buchen->FieldByName(QStringLiteral("butext")).AsString();
            p.importnr = TA_Buchen->FieldByName(QStringLiteral("importnr")).AsInteger();
            // Only imported rows whose origin starts with "E" look up the import's name.
            if (p.importnr > 0 && p.herkunft.startsWith(u'E')) {
                // A cost posting comes from a definition of the record kind "K".
                const auto row = datamodule::selectFirst(DM_Vamo().database(), importInfoSelect(),
                                                         {{QStringLiteral("satzart"), QStringLiteral("K")},
                                                          {QStringLiteral("importnr"), p.importnr}});
                p.importName = row ? row->text(QStringLiteral("BEZEICHNUNG")) : QString();
                if (!row)
                    p.importName = QString(); // null: no name part
            }
            p.belegnr = TA_Buchen->FieldByName(QStringLiteral("belegnr")).AsString();
            p.belegart = TA_Buchen->FieldByName(QStringLiteral("belegart")).AsString();
            p.morvaperiode = TA_Buchen->FieldByName(QStringLiteral("morvaperiode")).AsInteger();
            p.gegenkto = TA_Buchen->FieldByName(QStringLiteral("gegenkto")).AsFloat();
            buildInfoLines(lines, p, DM_Vamo().FiscalYear());
        } else if (PC_Infos->currentWidget() == TS_Saldo && !TA_Buchen->IsEmpty()) {
            BalanceInput b;
            b.ktnr = TA_Buchen->FieldByName(QStringLiteral("ktnr")).AsString();
            b.koartnr = TA_Buchen->FieldByName(QStringLiteral("koartnr")).AsFloat();
            b.koartnrText = TA_Buchen->FieldByName(QStringLiteral("koartnr")).AsString();
            b.gktnr = TA_Buchen->FieldByName(QStringLiteral("gktnr")).AsString();
            b.herkunft = TA_Buchen->FieldByName(QStringLiteral("herkunft")).AsString();
            // Names come from this form's cache, and sums from SumAutoCosts.
            buildBalanceLines(
                lines, b, [this](const QString& f, const QString& v) { return LookupName(f, v); },
                [this](const QString& column, const QVariant& value, const QString& kind) {
                    return SumAutoCosts(column, value, kind);
                });
        }
    } catch (const EAbort&) {
    } catch (const EVamo& e) {
        // The info stays as far as it was built, and says why it ends there (a sum beyond what the database can
        // add up, say).
        addFailureLine(lines,
                       PC_Infos->currentWidget() == TS_Saldo
                           ? sTranslate(QStringLiteral("Die Salden können nicht berechnet werden:"), QStringLiteral("kbuchen_1602"))
                           : sTranslate(QStringLiteral("Die Angaben können nicht gelesen werden:"), QStringLiteral("kbuchen_1603")),
                       e.text());
    }
    // The pane is filled even after a failure, so it shows what was built and the failure line.
    parts_->fillInfo(lines, true);
    rebuilding_ = false;
}

// --- selection, sorting, drill-down, layouts

void TFKBuchen::ED_FilterExit() { parts_->filterExit(); }

void TFKBuchen::GR_BuchenTitleClick(int viewColumn) { events_->titleClick(viewColumn); }

void TFKBuchen::GR_BuchenDblClick()
{
    if (!data_ || TA_Buchen->IsEmpty())
        return;
    // The cost document extract is opened for this row's origin, account and cost type, limited to
    // its one posting period, and is given these as key=value lines.
    QStringList lines;
    const QString monat = TA_Buchen->FieldByName(QStringLiteral("monat")).AsString();
    lines << QStringLiteral("Herkunft=") + TA_Buchen->FieldByName(QStringLiteral("herkunft")).AsString()
          << QStringLiteral("ktnr=") + TA_Buchen->FieldByName(QStringLiteral("ktnr")).AsString()
          << QStringLiteral("koartnr=")
                 + QString::number(TA_Buchen->FieldByName(QStringLiteral("koartnr")).AsFloat(), 'g', 15)
          << QStringLiteral("vonmonat=") + monat << QStringLiteral("bismonat=") + monat
          << QStringLiteral("komplette_ilv=JA");
    BasisDefs().ExecuteCommand(this, this, nullptr, 0, QStringLiteral("TKostenBelegAuszug"), 1, lines.join(u'\n'));
}

void TFKBuchen::StandardTabellenaufbauladen1Click() { events_->loadDefaultLayout(true); }

void TFKBuchen::StandardTabellenaufbauladen2Click() { events_->loadDefaultLayout(false); }

// --- keys

int TFKBuchen::columnOf(const QString& fieldName) const { return parts_->columnOf(fieldName); }

QString TFKBuchen::selectedField() const { return parts_->selectedField(); }

void TFKBuchen::openDropDown()
{
    GR_Buchen->DropDown();
}

void TFKBuchen::copyFromSnapshot()
{
    // The snapshot's value is copied into the current cell first; then the cursor moves on by
    // f7Move.
    parts_->copySnapshotCell();
    // The shown columns in display order, with their read-only and visible state, from which
    // f7Move picks the next column.
    std::vector<ColumnInfo> columns;
    for (int i = 0; i < GR_Buchen->gridModel()->ColumnCountShown(); ++i) {
        const TColumnEh* c = GR_Buchen->ShownColumn(i);
        columns.push_back({c->FieldName, c->ReadOnly, c->Visible});
    }
    const F7Move move = f7Move(columns, GR_Buchen->SelectedIndex(),
                               TA_Buchen->FieldByName(QStringLiteral("herkunft")).AsString());
    GR_Buchen->SetSelectedIndex(move.column);
    // The last column reached: the key becomes the grid's own Enter, which moves on (and stores the row).
    if (move.becomesEnter)
        parts_->nextCell();
}

bool TFKBuchen::GR_BuchenKeyDown(int key, Qt::KeyboardModifiers mods)
{
    // Returning false leaves the key to the grid.
    if (!data_ || !TA_Buchen->Active())
        return false;
    // Keys common to all tabs are decided by parts_ first; any value it returns is the final
    // answer, handled or not.
    if (const std::optional<bool> handled = parts_->commonKey(key))
        return *handled;
    const bool manual = data_->manualTab();
    // An empty table with no row being added has no origin.
    const QString herkunft = TA_Buchen->IsEmpty() && !rowInEdit(*TA_Buchen)
                                 ? QString()
                                 : TA_Buchen->FieldByName(QStringLiteral("herkunft")).AsString();
    switch (key) {
    case Qt::Key_F7:
        // F7 copies from the snapshot only on the manual tab.
        if (!manual)
            return false;
        copyFromSnapshot();
        return true;
    case Qt::Key_F2:
    case Qt::Key_F4:
        // F2 and F4 share one rule; the first argument is true for F4.
        switch (functionKeyAction(key == Qt::Key_F4, manual, selectedField(), herkunft)) {
        case F2Action::DropDown:
            openDropDown();
            return true;
        case F2Action::Beep:
            QApplication::beep();
            return true;
        case F2Action::Lookup:
            runLookup(selectedField());
            return true;
        case F2Action::None:
            return false;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (!manual)
            return false;
        // The row's values are gathered so that enterAction can choose between a lookup, a
        // drop-down, the missing-amount message and moving on.
        EnterInput in;
        in.column = selectedField();
        in.editorVisible = GR_Buchen->EditorShown();
        in.koartnr = TA_Buchen->FieldByName(QStringLiteral("koartnr")).AsFloat();
        in.ktnr = TA_Buchen->FieldByName(QStringLiteral("ktnr")).AsString();
        in.kzsh = TA_Buchen->FieldByName(QStringLiteral("kzsh")).AsString();
        in.betragText = TA_Buchen->FieldByName(QStringLiteral("betrag")).AsString();
        in.herkunft = herkunft;
        in.gktnr = TA_Buchen->FieldByName(QStringLiteral("gktnr")).AsString();
        switch (enterAction(in)) {
        case EnterAction::Lookup:
            runLookup(in.column);
            return true;
        case EnterAction::DropDown:
            openDropDown();
            return true;
        case EnterAction::AmountMissing:
            sMessageDlg(QStringLiteral("!S"), QStringLiteral("Fehler"),
                        QStringLiteral("Bitte geben Sie eine Buchungsbetrag ein!"), QStringLiteral("kbuchen_1058"), {});
            return true;
        // Jumps to the last shown column, and then still moves on through enterAsTab below.
        case EnterAction::SkipToLast:
            GR_Buchen->SetSelectedIndex(GR_Buchen->gridModel()->ColumnCountShown() - 1);
            break;
        case EnterAction::Tab:
            break;
        }
        // Lookup, drop-down and the message return before this point; only SkipToLast and Tab
        // reach it.
        return parts_->enterAsTab(mods);
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // In a row being typed Tab goes on through its cells; otherwise to the next control of the form.
        if (!parts_->tabKey(key, mods))
            focusNextPrevChild(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true;
    default:
        return false;
    }
}

bool TFKBuchen::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == GR_Buchen->viewport() && e->type() == QEvent::ChildAdded) {
        // The cell editors of the account columns: K/T typing.
        if (auto* edit = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(e)->child()))
            edit->installEventFilter(this);
        // false lets the viewport deal with the new child as usual.
        return false;
    }
    // Only line edits whose parent is the grid's viewport, that is, the cell editors, are handled
    // here.
    if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && data_ && edit->parent() == GR_Buchen->viewport()) {
        const QString field = selectedField();
        const QString herkunft = rowInEdit(*TA_Buchen) || !TA_Buchen->IsEmpty()
                                     ? TA_Buchen->FieldByName(QStringLiteral("herkunft")).AsString()
                                     : QString();
        const bool account = same(field, "ktnr") || same(field, "gktnr");
        if (account && e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Only a single printable character is checked; control keys and longer input pass.
            if (k->text().size() == 1 && k->text()[0] >= u' ') {
                // No character means the key is refused with a beep; a different character is
                // inserted in place of the typed one, and the original key is dropped.
                const std::optional<QChar> c = accountKeyPress(k->text()[0], edit->cursorPosition(), edit->text());
                if (!c) {
                    QApplication::beep();
                    return true;
                }
                if (*c != k->text()[0]) {
                    edit->insert(QString(*c));
                    return true;
                }
            }
        } else if (account && e->type() == QEvent::KeyRelease && prefixRuleApplies(field, herkunft)) {
            if (const std::optional<PrefixFix> fix = accountPrefix(edit->text())) {
                edit->setText(fix->text);
                edit->setCursorPosition(fix->caret);
            }
        }
        return false;
    }
    // Key presses on the grid go to GR_BuchenKeyDown; keys it handles are kept from the grid.
    if (watched == GR_Buchen && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        bool handled = false;
        guarded([&] { handled = GR_BuchenKeyDown(k->key(), k->modifiers()); });
        return handled;
    }
    return TsForm::eventFilter(watched, e);
}

void registerJournalForm()
{
    // The static's initialiser runs only on the first call: it makes sure the control, grid and
    // table classes and the designs are registered before the form class is, and later calls do
    // nothing.
    static const bool done = [] {
        controls::ensureControlClasses();
        grid::ensureGridClasses();
        table::ensureTableClasses();
        initJournalDesigns();
        forms::registerFormClass(QStringLiteral("TFKBuchen"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFKBuchen>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings::journal
