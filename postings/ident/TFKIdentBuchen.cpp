/*
 * Implements the window of the ident quantity journal. It binds the designed widgets and hands
 * them to journal::JournalFormParts and to journal::JournalData configured by identJournalConfig.
 * It supplies the ident-specific parts through callbacks: tab mode, import summary, the name cache
 * and the tab flags. FormCreate creates parts_ before anything else runs, and LoadData creates
 * data_; until LoadData sets loaded_, FormShow does nothing. Committed cells go through cellCheck
 * to checkIdentCell with services that read the datamodule. Drawing, the info and balance pane,
 * and the key and keystroke rules all read the current TA_Buchen row.
 */
#include "postings/ident/TFKIdentBuchen.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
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
#include "shell/ktools/Periods.h"
#include "shell/ktools/ValueTexts.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

// Q_INIT_RESOURCE is called from a function at global scope because the macro cannot be used
// inside a namespace.
static void initIdentDesigns() { Q_INIT_RESOURCE(ident_designs); }

namespace vamo::postings::ident {

using datamodule::DM_Vamo;
using datamodule::TDM_Vamo;
using grid::TColumnEh;
using grid::TsGrid;

namespace {

// Colour of a tab title whose flag from tabFlags is set.
const QColor kTabGreen(0, 128, 0);
// True in insert or edit state only.
bool editing(const TDataSet& ds) { return ds.State() == dsInsert || ds.State() == dsEdit; }
bool same(const QString& a, const char* b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
// With Designmodus "1", the grids are not forced read-only, so the designer can work on them.
bool designMode() { return BasisDefs().GetValue(QStringLiteral("Designmodus")) == QStringLiteral("1"); }

} // namespace

TFKIdentBuchen::~TFKIdentBuchen() = default;

// Work is handed to parts_->guarded; before FormCreate has created parts_, the work is dropped.
template <class F>
void TFKIdentBuchen::guarded(F&& work)
{
    if (parts_)
        parts_->guarded(std::forward<F>(work));
}

void TFKIdentBuchen::registerHandlers(forms::HandlerTable& h)
{
    h.addNotify(QStringLiteral("FormShow"), [this](QObject*) { guarded([this] { FormShow(); }); });
}

void TFKIdentBuchen::bindFields(forms::ComponentBinder& b)
{
    // The names must match the designed widgets' object names for the pointers to be set.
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
        .bind(ED_AktPeriode, QStringLiteral("ED_AktPeriode"))
        .bind(TA_Buchen, QStringLiteral("TA_Buchen"))
        .bind(TA_Extern, QStringLiteral("TA_Extern"))
        .bind(TA_Info, QStringLiteral("TA_Info"))
        .bind(PopupMenu1, QStringLiteral("PopupMenu1"))
        .bind(PopupMenu2, QStringLiteral("PopupMenu2"))
        .bind(StandardTabellenaufbauladen1, QStringLiteral("StandardTabellenaufbauladen1"))
        .bind(StandardTabellenaufbauladen2, QStringLiteral("StandardTabellenaufbauladen2"));
}

void TFKIdentBuchen::FormCreate()
{
    // The tab bar is taken from TC_1's children and may be null; every later use checks it.
    tabBar_ = TC_1->findChild<QTabBar*>();
    journal::JournalWidgets w;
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
    // parts_ must exist before the callbacks below and before wireEvents, whose handlers
    // dereference it.
    parts_ = std::make_unique<journal::JournalFormParts>(*this, w);
    parts_->applyTabMode = [this] { applyTabMode(); };
    parts_->fillSummary = [this] { fillSummary(); };
    parts_->forgetNames = [this] { names_.clear(); };
    parts_->computeTabFlags = [this] { computeTabFlags(); };
    // The page control's own tabs are hidden; pages are switched in code by tab and import number.
    PC_1->tabBar()->setVisible(false);
    PC_1->setCurrentWidget(TS_Buchen);
    // The import summary is never edited outside design mode.
    if (!designMode())
        journal::showGridReadOnly(*GR_Extern, true);
    // The memory tables for info and summary exist before any data is loaded into them.
    TA_Info->CreateTable();
    TA_Extern->CreateTable();
    // The year-only filter starts on; LoadData passes the checkbox state to the data.
    CB_AkJAhr->setChecked(true);
    wireEvents();
    // Without an open database, data_ stays null, and the handlers that test data_ return early.
    if (BasisDefs().Database && BasisDefs().Database->Connected())
        guarded([this] { LoadData(); });
}

void TFKIdentBuchen::wireEvents()
{
    if (tabBar_)
        connect(tabBar_, &QTabBar::currentChanged, this, [this] { guarded([this] { ReloadTab(); }); });
    connect(CB_AkJAhr, &QCheckBox::clicked, this, [this] { guarded([this] { ReloadTab(); }); });
    ED_AktPeriode->OnComboChange = [this](TsCustomEdit*) { guarded([this] { ED_AktPeriodeChange(); }); };
    connect(PC_Infos, &QTabWidget::currentChanged, this, [this] { guarded([this] { BuildInfo(); }); });
    // The nav bar goes straight to parts_ without guarded.
    pNavBar1->OnButtonClick = [this](QObject* sender, bool& ok) { parts_->navBarClick(sender, ok); };
    // Every commit in the postings grid goes through cellCheck.
    GR_Buchen->OnUpdateData = [this](TsGrid&, const TColumnEh& c, QString& text, QString& value, bool& useText,
                                     bool& handled) { cellCheck(c, text, value, useText, handled); };
    GR_Buchen->gridModel()->OnCellText = [this](const TColumnEh& c, QString& text, QColor&) { decorateCell(c, text); };
    GR_Buchen->OnEditButtonClick = [this](TsGrid&, const TColumnEh& c) { runLookup(c.FieldName); };
    connect(GR_Buchen, &QAbstractItemView::doubleClicked, this, [this] { guarded([this] { GR_BuchenDblClick(); }); });
    GR_Buchen->EnterAsTab = true;
    // The viewport filter catches the line edits the grid creates as editors, so keystroke rules
    // can be attached to them.
    GR_Buchen->installEventFilter(this);
    GR_Buchen->viewport()->installEventFilter(this);
    // Menus are passed in the pair order the events object expects: popup, then its
    // standard-layout action.
    events_ = std::make_unique<journal::JournalFormEvents>(
        *this, *parts_, journal::JournalMenus{PopupMenu1, StandardTabellenaufbauladen1, PopupMenu2, StandardTabellenaufbauladen2});
}

void TFKIdentBuchen::SetQuantityFormats()
{
    // NKOMMAMENGEN is a decimal count. A non-integer setting, or a count QuantityDisplayFormat
    // rejects, falls back to two decimals.
    const QString setting = DM_Vamo().BasisSetting(QStringLiteral("NKOMMAMENGEN")).trimmed();
    bool ok = false;
    const int decimals = setting.toInt(&ok);
    const std::optional<QString> format = ok ? ktools::QuantityDisplayFormat(decimals) : std::nullopt;
    const QString f = format.value_or(QStringLiteral("###,###,##0.00;;#"));
    for (TColumnEh& c : GR_Buchen->Columns()) {
        if (same(c.FieldName, "buchmenge"))
            c.DisplayFormat = f;
        if (same(c.FieldName, "herkunft")) {
            // The manual list; the key list's "E" gets its line of the full list, so that the two stay aligned.
            QStringList picks = BasisDefs().List(QStringLiteral("K_IDENTBUCH.HERKUNFT.MANUELL"));
            QStringList keys;
            for (const QString& line : picks)
                keys << ktools::ComboCode(line);
            for (const QString& line : BasisDefs().List(QStringLiteral("K_IDENTBUCH.HERKUNFT")))
                if (ktools::ComboCode(line) == QLatin1String("E") && !keys.contains(QStringLiteral("E"))) {
                    picks << line;
                    keys << QStringLiteral("E");
                }
            c.PickList = picks;
            c.KeyList = keys;
        }
    }
    // The summary's quantity column gets the same format as buchmenge.
    for (TColumnEh& c : GR_Extern->Columns())
        if (same(c.FieldName, "Istmenge"))
            c.DisplayFormat = f;
    GR_Buchen->ColumnsChanged();
    GR_Extern->ColumnsChanged();
}

void TFKIdentBuchen::LoadData()
{
    TDM_Vamo& dm = DM_Vamo();
    // The table needs its database before JournalData is built on it.
    TA_Buchen->SetDatabase(&dm.database());
    data_ = std::make_unique<journal::JournalData>(*TA_Buchen, dm, BasisDefs(), identJournalConfig());
    parts_->setData(data_.get());
    data_->AfterDefaults = [this] { parts_->selectStartColumn(); };
    data_->AfterStore = [this] { BuildInfo(); };
    // Confirming a prior-year or closed-period date switches the combo to period 13 and applies
    // it.
    data_->SwitchToPeriod13 = [this] {
        SelectPeriod(13);
        ED_AktPeriodeChange();
    };
    // Every row change rebuilds the info pane.
    TA_Buchen->AfterScroll = [this](TDataSet&) { BuildInfo(); };
    SetQuantityFormats();
    // The order matters: flags, year filter and tab are set before the tab mode is applied and the
    // data is reopened, and the summary is then filled for that tab.
    computeTabFlags();
    data_->setYearOnly(CB_AkJAhr->isChecked());
    data_->setTab(0);
    applyTabMode();
    data_->reopen();
    fillSummary();
    ktools::FillOpenPeriodCombo(dm, *ED_AktPeriode, 0);
    parts_->selectStartColumn();
    events_->loadLayouts();
    // Applied again after the stored layouts are loaded, so the formats and herkunft lists set
    // here are the last ones written to the columns.
    SetQuantityFormats();
    // loaded_ is set just before FormShow, which does nothing without it.
    loaded_ = true;
    FormShow();
}

void TFKIdentBuchen::FormShow()
{
    if (!loaded_)
        return;
    // The external tab without a chosen import number shows the import summary; every other case
    // shows the postings.
    PC_1->setCurrentWidget(data_->tab() == 1 && data_->importNr() == 0 ? TS_Extern : TS_Buchen);
    PC_Infos->setCurrentWidget(TS_Info);
    SelectPeriod(data_->currentPeriod());
    LA_Aktper->setText(journal::JournalData::currentPeriodHead(QString::number(data_->currentPeriod()), data_->yearClosed()));
    BuildInfo();
}

void TFKIdentBuchen::SelectPeriod(int period) { parts_->selectPeriod(period); }

void TFKIdentBuchen::ED_AktPeriodeChange()
{
    const int period = parts_->chosenPeriod();
    // No data or no chosen period (0 or less) changes nothing.
    if (!data_ || period <= 0)
        return;
    // The data's current period is set only when the choice differs from the AKTPER setting; the
    // label is updated either way.
    if (period != sStrToInt(BasisDefs().GetValue(QStringLiteral("AKTPER"))))
        data_->setCurrentPeriod(period);
    LA_Aktper->setText(journal::JournalData::currentPeriodHead(QString::number(period), data_->yearClosed()));
}

// Before data exists, the origin is the manual "M".
QString TFKIdentBuchen::CurrentOrigin() const { return data_ ? data_->origin() : QStringLiteral("M"); }

void TFKIdentBuchen::computeTabFlags()
{
    flags_ = data_->tabFlags();
    // The loop is bounded by both the tab bar's count and kIdentTabCount, so flags_ is never
    // indexed past the ident tabs.
    for (int i = 0; tabBar_ && i < tabBar_->count() && i < kIdentTabCount; ++i)
        tabBar_->setTabTextColor(i, flags_[size_t(i)] ? kTabGreen : palette().color(QPalette::WindowText));
}

void TFKIdentBuchen::applyTabMode()
{
    const bool manual = data_->manualTab();
    // The manual tab edits single cells; other tabs select whole rows and cannot be edited.
    GR_Buchen->setSelectionBehavior(manual ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    GR_Buchen->setEditTriggers(manual ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    if (!designMode())
        journal::showGridReadOnly(*GR_Buchen, !manual);
    PC_1->setCurrentWidget(data_->tab() == 1 && data_->importNr() == 0 ? TS_Extern : TS_Buchen);
}

void TFKIdentBuchen::ReloadTab() { parts_->reloadTab(); }

void TFKIdentBuchen::fillSummary()
{
    // The summary table is rebuilt empty first, so tabs other than the external one show an empty
    // summary.
    TA_Extern->Close();
    TA_Extern->CreateTable();
    TA_Extern->Open();
    if (data_->tab() != 1)
        return;
    QVariantMap params;
    // Filter names and patterns pair up by index as the statement's parameters.
    for (int i = 0; i < data_->filter().names.size(); ++i)
        params.insert(data_->filter().names[i], data_->filter().patterns[i]);
    const auto rows = datamodule::selectRows(DM_Vamo().database(), identSummarySelect(data_->yearRange(), data_->filter().where), params);
    for (const datamodule::SqlRow& r : rows) {
        TA_Extern->Append();
        const int nr = r.value(QStringLiteral("IMPORTNR")).toInt();
        TA_Extern->FieldByName(QStringLiteral("importnr")).SetAsInteger(nr);
        // The name is fetched with one query per import row.
        TA_Extern->FieldByName(QStringLiteral("importbez")).SetAsString(ImportName(nr));
        TA_Extern->FieldByName(QStringLiteral("Istmenge")).SetAsFloat(r.value(QStringLiteral("ISTMENGE")).toDouble());
        TA_Extern->FieldByName(QStringLiteral("letztbuch")).SetAsDateTime(r.value(QStringLiteral("LETZTBUCH")).toDateTime());
        TA_Extern->Post();
    }
    TA_Extern->First();
}

QString TFKIdentBuchen::ImportName(int importnr)
{
    // Import numbers of 0 or less have no name and run no query.
    if (importnr <= 0)
        return {};
    const auto row = datamodule::selectFirst(DM_Vamo().database(), identImportNameSelect(), {{QStringLiteral("importnr"), importnr}});
    // The first column of the first row is trimmed; no row or no columns gives an empty name.
    return row && !row->values.isEmpty() ? row->values.front().toString().trimmed() : QString();
}

void TFKIdentBuchen::GR_ExternOpen() { parts_->openImport(); }

// --- rows

void TFKIdentBuchen::SetPostingMonth()
{
    if (data_)
        data_->setPostingMonth();
}

// Without data, there is nothing to check and the row counts as valid.
bool TFKIdentBuchen::ValidateRow(bool withMessage) { return !data_ || data_->validateRow(withMessage); }

bool TFKIdentBuchen::formCloseQuery() { return parts_->closeQuery(loaded_, false); }

void TFKIdentBuchen::closeEvent(QCloseEvent* e)
{
    bool ok = true;
    try {
        // An EAbort keeps the window open silently; an EVamo is shown and also keeps it open.
        ok = formCloseQuery();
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
    TsForm::closeEvent(e);
}

// --- cell checks

CellCheckContext TFKIdentBuchen::cellContext()
{
    // A fresh context is built for each check, so AKTPER and the closing date are read again every
    // time.
    CellCheckContext c;
    TDM_Vamo& dm = DM_Vamo();
    c.fiscalYear = dm.FiscalYear();
    c.aktper = sStrToInt(BasisDefs().GetValue(QStringLiteral("AKTPER")));
    // An AKTPER below 1 falls back to the data's current period.
    if (c.aktper < 1)
        c.aktper = data_->currentPeriod();
    c.abgerechBis = datamodule::RefreshClosingDate(dm.database(), BasisDefs());
    c.rowField = [this](const QString& f) {
        TField& field = TA_Buchen->FieldByName(f);
        // Date fields are returned as dd.MM.yyyy, the form checkDate writes; a null date gives
        // empty text.
        if (field.DataType() == ftDate || field.DataType() == ftDateTime)
            return field.IsNull() ? QString() : field.AsDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
        return field.AsString();
    };
    c.setRowField = [this](const QString& f, const QString& v) { TA_Buchen->FieldByName(f).SetAsString(v); };
    c.checkCostCentre = [&dm](const QString& n, const QString& d) { return dm.CheckCostCentre(n, d, false); };
    c.checkCostObject = [&dm](const QString& n, const QString& d) { return dm.CheckCostObject(n, d, false); };
    c.openLookup = [this](const QString& f) { runLookup(f); };
    // Same period-13 switch as the data's callback.
    c.switchToPeriod13 = [this] {
        SelectPeriod(13);
        ED_AktPeriodeChange();
    };
    return c;
}

void TFKIdentBuchen::cellCheck(const TColumnEh& column, QString& text, QString& value, bool& useText, bool& handled)
{
    // Commits outside the manual tab, or without data, return without touching the table.
    if (!data_ || !data_->manualTab())
        return;
    // The row is put into edit state first, so that setRowField writes from the checks land in it.
    if (!editing(*TA_Buchen))
        TA_Buchen->Edit();
    TDM_Vamo& dm = DM_Vamo();
    IdentCheckServices s;
    s.checkIdent = [&dm](const QString& n) { return dm.CheckIdent(n, false); };
    s.checkActivityType = [&dm](const QString& n) { return dm.CheckActivityType(n, false); };
    s.identDefaults = [&dm](const QString& n) {
        const auto row = datamodule::selectFirst(dm.database(), QStringLiteral("select ktnr, leistnr  from ident where identnr = :identnr"),
                                                 {{QStringLiteral("identnr"), n}});
        return row ? std::pair{row->text(QStringLiteral("KTNR")), row->text(QStringLiteral("LEISTNR"))}
                   : std::pair{QString(), QString()};
    };
    // The number is normalized through sStrToInt before the cached lookup; e.g. "007" is looked up
    // as "7".
    s.activityName = [this](const QString& n) { return LookupName(QString::number(sStrToInt(n))); };
    s.editing = [this] { return editing(*TA_Buchen); };
    CellEdit e{text, value, useText, handled};
    // A refused cell calls Abort.
    if (checkIdentCell(column.FieldName, e, cellContext(), s) == CellResult::Refused)
        Abort();
    if (!e.handled) {
        // For a column with a key list, a text that is not one of its keys is replaced by the
        // value. For example, a chosen herkunft display line stores its key, while a typed "M"
        // that is a key is stored as typed.
        QString v = e.useText ? e.text : e.value;
        if (!column.KeyList.isEmpty() && e.useText && !column.KeyList.contains(e.text))
            v = e.value;
        TA_Buchen->FieldByName(column.FieldName).SetText(v);
    }
    // handled is always set, so the grid does not write the cell again after this method has done
    // so.
    handled = true;
    // After each accepted cell, the posting month is derived again and the info pane is rebuilt.
    SetPostingMonth();
    BuildInfo();
}

void TFKIdentBuchen::runLookup(const QString& fieldName) { parts_->runLookup(fieldName); }

// --- display

QString TFKIdentBuchen::LookupName(const QString& value)
{
    const QString key = value.trimmed();
    if (key.isEmpty())
        return {};
    // Names are cached by trimmed key, empty results included, so a key without a name is not
    // queried again until forgetNames clears names_.
    auto it = names_.find(key);
    if (it == names_.end()) {
        QString name;
        if (const auto n = identNameLookup(key)) {
            const auto row = datamodule::selectFirst(DM_Vamo().database(), n->sql, {{n->param, n->value}});
            name = row && !row->values.isEmpty() ? row->values.front().toString().trimmed() : QString();
        }
        it = names_.insert(key, name);
    }
    return *it;
}

void TFKIdentBuchen::decorateCell(const TColumnEh& c, QString& text)
{
    if (!data_ || !TA_Buchen->Active())
        return;
    try {
        if (same(c.FieldName, "identnr") || same(c.FieldName, "ktnr") || same(c.FieldName, "empfktnr")) {
            const QString name = LookupName(TA_Buchen->FieldByName(c.FieldName).AsString());
            if (!name.isEmpty())
                text += u' ' + name;
        } else if (same(c.FieldName, "leistnr")) {
            const double v = TA_Buchen->FieldByName(c.FieldName).AsFloat();
            // An activity type of 0.001 or less is drawn empty; otherwise as two decimals with the
            // locale separator, followed by the name of its integer part.
            text = v <= 0.001 ? QString()
                              : QString::number(v, 'f', 2).replace(u'.', BasisDefs().formats().DecimalSeparator) + u' '
                                    + LookupName(QString::number(int(v)));
        } else if (same(c.FieldName, "buchdatum") && TA_Buchen->FieldByName(c.FieldName).IsNull()) {
            const int monat = TA_Buchen->FieldByName(QStringLiteral("monat")).AsInteger();
            // A posting without a date shows its month instead, when monat is set.
            if (monat > 0)
                text = ktools::MonatToDateText(monat, true);
        }
    } catch (const EVamo&) {
    }
}

double TFKIdentBuchen::SumQuantities(const QString& kind, const QString& keyColumn, const QVariant& value)
{
    // An empty journal shows zero sums without querying.
    if (TA_Buchen->IsEmpty())
        return 0;
    TDM_Vamo& dm = DM_Vamo();
    // The sum always covers the current fiscal year's start and end months.
    const auto row = datamodule::selectFirst(dm.database(), sumQuantitiesSelect(keyColumn, kind),
                                             {{QStringLiteral("satzart"), kind},
                                              {QStringLiteral("wert"), value},
                                              {QStringLiteral("von"), dm.FiscalYearStartMonat()},
                                              {QStringLiteral("bis"), dm.FiscalYearEndMonat()}});
    return row ? row->value(QStringLiteral("MENGE")).toDouble() : 0;
}

void TFKIdentBuchen::BuildInfo()
{
    // A call made while a build is running returns at once, so a rebuild triggered during the
    // build does nothing.
    if (!data_ || !TA_Buchen->Active() || rebuilding_)
        return;
    rebuilding_ = true;
    journal::InfoLines lines;
    try {
        if (PC_Infos->currentWidget() == TS_Info && !TA_Buchen->IsEmpty()) {
            const QString monat = TA_Buchen->FieldByName(QStringLiteral("monat")).AsString();
            const QString herkunft = TA_Buchen->FieldByName(QStringLiteral("herkunft")).AsString().trimmed();
            const int importnr = TA_Buchen->FieldByName(QStringLiteral("importnr")).AsInteger();
            const QString label = QStringLiteral("Buchungs-");
            // monat is yyyymm; its first four characters are the year, and characters 5–6 are the
            // month shown as a fiscal period.
            if (monat.toInt() > 190000) {
                lines.AddInfoLine(label, QStringLiteral("Jahr: ") + monat.left(4));
                lines.AddInfoLine(label, QStringLiteral(" Monat: ")
                                             + ktools::MonthToFiscalPeriodText(DM_Vamo().FiscalYear(), monat.mid(4, 2).toInt()));
            }
            const int leistnr = TA_Buchen->FieldByName(QStringLiteral("leistnr")).AsInteger();
            if (leistnr > 0) {
                const auto row = datamodule::selectFirst(DM_Vamo().database(),
                                                         QStringLiteral("select einheit from k_leistung where leistnr = :leistnr"),
                                                         {{QStringLiteral("leistnr"), leistnr}});
                lines.AddInfoLine(label, QStringLiteral("Einheit: ") + (row ? row->text(QStringLiteral("EINHEIT")).trimmed() : QString()));
            }
            const QString change = QStringLiteral("letzte Änderung");
            lines.AddInfoLine(change, QStringLiteral("Datum: ") + TA_Buchen->FieldByName(QStringLiteral("aenddatum")).AsString());
            lines.AddInfoLine(change, QStringLiteral("Bediener: ") + TA_Buchen->FieldByName(QStringLiteral("aendbed")).AsString());
            lines.AddInfoLine(change, QStringLiteral("Journalnr.: ") + TA_Buchen->FieldByName(QStringLiteral("journalnr")).AsString());
            // Import lines appear only for external postings that have an import number.
            if (herkunft == QLatin1String("E") && importnr > 0) {
                const QString import = QStringLiteral("Import aus");
                lines.AddInfoLine(import, QString::number(importnr));
                const QString name = ImportName(importnr);
                if (!name.isEmpty())
                    lines.AddInfoLine(import, u' ' + name);
            }
            lines.AddInfoLine(QStringLiteral("Buchungstext"), TA_Buchen->FieldByName(QStringLiteral("buchtext")).AsString());
        } else if (PC_Infos->currentWidget() == TS_Saldo && !TA_Buchen->IsEmpty()) {
            const QString money = QStringLiteral("###,###,##0.00");
            // A balance line is added for each filled key: plan (L), actual (I) and plan minus
            // actual. For example, plan 100 and actual 40 show 60.
            for (const char* field : {"ktnr", "leistnr", "empfktnr"}) {
                const QString f = QLatin1String(field);
                const QString value = TA_Buchen->FieldByName(f).AsString().trimmed();
                if (value.isEmpty() || (f == QLatin1String("leistnr") && value.toInt() == 0))
                    continue;
                // leistnr is passed as an integer, the account keys as text, to match the query's
                // comparison.
                const QVariant v = f == QLatin1String("leistnr") ? QVariant(value.toInt()) : QVariant(value);
                const double plan = SumQuantities(QStringLiteral("L"), f, v);
                const double actual = SumQuantities(QStringLiteral("I"), f, v);
                lines.SetBalanceLine(value + u' ' + LookupName(value), data::formatFloat(money, plan),
                                     data::formatFloat(money, actual), data::formatFloat(money, plan - actual));
            }
        }
    } catch (const EAbort&) {
    } catch (const EVamo& e) {
        // The info stays as far as it was built, and says why it ends there.
        journal::addFailureLine(
            lines,
            PC_Infos->currentWidget() == TS_Saldo
                ? sTranslate(QStringLiteral("Die Salden können nicht berechnet werden:"), QStringLiteral("kidentbuchen_1602"))
                : sTranslate(QStringLiteral("Die Angaben können nicht gelesen werden:"), QStringLiteral("kidentbuchen_1603")),
            e.text());
    }
    // The info is filled even after a failure, so the lines built so far and the failure line stay
    // visible.
    parts_->fillInfo(lines, false);
    rebuilding_ = false;
}

void TFKIdentBuchen::GR_BuchenDblClick()
{
    if (!data_ || TA_Buchen->IsEmpty())
        return;
    const QString monat = TA_Buchen->FieldByName(QStringLiteral("monat")).AsString();
    QStringList lines;
    // The extract gets the ident number under ktnr, as its "I..." key, and the row's month as both
    // period bounds.
    lines << QStringLiteral("Herkunft=") + TA_Buchen->FieldByName(QStringLiteral("herkunft")).AsString()
          << QStringLiteral("ktnr=") + TA_Buchen->FieldByName(QStringLiteral("identnr")).AsString()
          << QStringLiteral("leistnr=") + TA_Buchen->FieldByName(QStringLiteral("leistnr")).AsString()
          << QStringLiteral("empfktnr=") + TA_Buchen->FieldByName(QStringLiteral("empfktnr")).AsString()
          << QStringLiteral("vonmonat=") + monat << QStringLiteral("bismonat=") + monat;
    BasisDefs().ExecuteCommand(this, this, nullptr, 0, QStringLiteral("TKMengenBelegAuszug"), 1, lines.join(u'\n'));
}

// --- keys

int TFKIdentBuchen::columnOf(const QString& fieldName) const { return parts_->columnOf(fieldName); }

QString TFKIdentBuchen::selectedField() const { return parts_->selectedField(); }

void TFKIdentBuchen::copyFromSnapshot()
{
    // After copying the snapshot's cell, the selection moves to the next editable, visible column;
    // only when none is left does it move to the next cell.
    parts_->copySnapshotCell();
    // On to the next column that is neither read-only nor hidden.
    for (int i = GR_Buchen->SelectedIndex() + 1; i < GR_Buchen->gridModel()->ColumnCountShown(); ++i) {
        const TColumnEh* c = GR_Buchen->ShownColumn(i);
        if (c && !c->ReadOnly && c->Visible) {
            GR_Buchen->SetSelectedIndex(i);
            return;
        }
    }
    parts_->nextCell();
}

bool TFKIdentBuchen::GR_BuchenKeyDown(int key, Qt::KeyboardModifiers mods)
{
    if (!data_ || !TA_Buchen->Active())
        return false;
    // Keys shared by all journals are settled first; a returned value ends the handling.
    if (const std::optional<bool> handled = parts_->commonKey(key))
        return *handled;
    const bool manual = data_->manualTab();
    switch (key) {
    case Qt::Key_F7:
        if (!manual)
            return false;
        copyFromSnapshot();
        return true;
    case Qt::Key_F2:
    case Qt::Key_F4:
        switch (identFunctionKeyAction(key == Qt::Key_F4, manual, selectedField())) {
        case journal::F2Action::DropDown:
            GR_Buchen->DropDown();
            return true;
        case journal::F2Action::Lookup:
            runLookup(selectedField());
            return true;
        default:
            return false;
        }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter is handled only on the manual tab.
        if (!manual)
            return false;
        IdentEnterInput in;
        in.column = selectedField();
        in.editorVisible = GR_Buchen->EditorShown();
        in.leistnr = TA_Buchen->FieldByName(QStringLiteral("leistnr")).AsFloat();
        in.identnr = TA_Buchen->FieldByName(QStringLiteral("identnr")).AsString();
        in.ktnr = TA_Buchen->FieldByName(QStringLiteral("ktnr")).AsString();
        in.empfktnr = TA_Buchen->FieldByName(QStringLiteral("empfktnr")).AsString();
        in.buchmengeText = TA_Buchen->FieldByName(QStringLiteral("buchmenge")).AsString();
        switch (identEnterAction(in)) {
        case IdentEnter::Lookup:
            runLookup(in.column);
            return true;
        case IdentEnter::QuantityMissing:
            sMessageDlg(QStringLiteral("!S"), QStringLiteral("Fehler"), QStringLiteral("Bitte geben Sie eine Buchungsmenge ein!"),
                        QStringLiteral("kidentbuchen_909"), {});
            return true;
        case IdentEnter::Tab:
            break;
        }
        // When nothing stops it, Enter moves on like Tab.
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

bool TFKIdentBuchen::eventFilter(QObject* watched, QEvent* e)
{
    // Each line edit added to the viewport gets this filter as it is created.
    if (watched == GR_Buchen->viewport() && e->type() == QEvent::ChildAdded) {
        if (auto* edit = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(e)->child()))
            edit->installEventFilter(this);
        return false;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && data_ && edit->parent() == GR_Buchen->viewport()) {
        const QString field = selectedField();
        const bool account = same(field, "ktnr") || same(field, "empfktnr");
        const bool ident = same(field, "identnr");
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Only single printable characters are checked; control keys pass.
            if (k->text().size() == 1 && k->text()[0] >= u' ') {
                const QChar typed = k->text()[0];
                std::optional<QChar> c = typed;
                if (ident)
                    c = identKeyPress(typed, edit->cursorPosition());
                else if (account)
                    c = journal::accountKeyPress(typed, edit->cursorPosition(), edit->text());
                // A rejected character beeps and is swallowed.
                if (!c) {
                    QApplication::beep();
                    return true;
                }
                if (*c != typed) {
                    // A changed character is inserted in place of the typed one.
                    edit->insert(QString(*c));
                    return true;
                }
            }
        } else if (e->type() == QEvent::KeyRelease) {
            // After each key, the editor text is corrected, and the caret is set after the
            // corrected prefix.
            if (ident) {
                if (const auto fix = identKeyRelease(edit->text())) {
                    edit->setText(*fix);
                    edit->setCursorPosition(1);
                }
            } else if (account) {
                if (const auto fix = journal::accountPrefix(edit->text())) {
                    edit->setText(fix->text);
                    edit->setCursorPosition(fix->caret);
                }
            }
        }
        // The editor still receives every event that was not swallowed above.
        return false;
    }
    if (watched == GR_Buchen && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        bool handled = false;
        // handled stays false when guarded drops the work, so the grid then handles the key
        // itself.
        guarded([&] { handled = GR_BuchenKeyDown(k->key(), k->modifiers()); });
        return handled;
    }
    return TsForm::eventFilter(watched, e);
}

void registerIdentJournalForm()
{
    // The static initializer runs once, so the class registration and the resource setup happen
    // only on the first call.
    static const bool done = [] {
        controls::ensureControlClasses();
        grid::ensureGridClasses();
        table::ensureTableClasses();
        initIdentDesigns();
        forms::registerFormClass(QStringLiteral("TFKIdentBuchen"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TFKIdentBuchen>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings::ident
