/*
 * Runs the cost-type form on the master-data pattern: FormCreate hands the pattern its parts
 * (table, grids, tabs, delete links, copy settings) and wires the handlers, FormInit fills the
 * combos, and the overrides LoadDetails, afterRecordDisplay, insertDefaults and tabHasContent hook
 * into the pattern's record cycle. The costs tab loads lazily: each record change and each change
 * of the costs selection restarts the single-shot TI_LoadKosten, and only its timeout runs
 * LoadCosts, which queries the costs, fills the account names and redraws the chart. The cost
 * split, variator and account kind keep the master page's edits and labels in step with the
 * record. The event filter routes double clicks and keys on the costs and attachment grids to
 * their actions.
 */
#include "masterdata/kostenarten/TKKostenarten.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/Component.h"
#include "framework/forms/TabControl.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/GridModel.h"
#include "framework/grid/NavBarLayout.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "masterdata/kostenarten/CostTypeRules.h"
#include "masterdata/pattern/QueryLoad.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/AccountKey.h"
#include "shell/ktools/ControlEnabling.h"
#include "shell/ktools/GridHelpers.h"
#include "shell/ktools/PeriodCombos.h"
#include "shell/ktools/ValueTexts.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

// Outside any namespace, as the resource initialiser requires.
static void initKostenartenDesigns() { Q_INIT_RESOURCE(kostenarten_designs); }

namespace vamo::masterdata {

namespace {

// Leaves the grid unchanged when no column shows the field.
void setTitle(grid::TsGrid& grid, const char* fieldName, const QString& caption)
{
    if (grid::TColumnEh* c = ktools::GridColumnByField(grid, QLatin1String(fieldName)))
        c->Title.Caption = caption;
}

// Edit and insert both count as editing, for the destructor, the record display and the split
// handler alike.
bool editing(const TDataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

// Empty text gives a null QChar, which matches no split or kind code.
QChar firstChar(const QString& text) { return text.isEmpty() ? QChar() : text.at(0); }

} // namespace

TKKostenarten::TKKostenarten(QWidget* owner) : TMasterForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKKostenarten::~TKKostenarten()
{
    // A pending edit or insert is cancelled when the form goes away, so unsaved changes are
    // dropped rather than posted.
    if (TA_Koart && editing(*TA_Koart))
        controls::runGuarded([this] { TA_Koart->Cancel(); });
}

void TKKostenarten::bindFields(forms::ComponentBinder& b)
{
    b.bind(TA_Koart, QStringLiteral("TA_Koart"))
        .bind(DS_Koart, QStringLiteral("DS_Koart"))
        .bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(PG_0, QStringLiteral("PG_0"))
        .bind(PG_1, QStringLiteral("PG_1"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(ED_KOARTNR, QStringLiteral("ED_KOARTNR"))
        .bind(ED_Kontenart, QStringLiteral("ED_Kontenart"))
        .bind(ED_KZGEZUORD, QStringLiteral("ED_KZGEZUORD"))
        .bind(ED_KzILV, QStringLiteral("ED_KzILV"))
        .bind(ED_ILVSteuerung, QStringLiteral("ED_ILVSteuerung"))
        .bind(ED_KzKostauft, QStringLiteral("ED_KzKostauft"))
        .bind(ED_Variator, QStringLiteral("ED_Variator"))
        .bind(LA_BezVar, QStringLiteral("LA_BezVar"))
        .bind(LA_Var, QStringLiteral("LA_Var"))
        .bind(LA_BezFix, QStringLiteral("LA_BezFix"))
        .bind(LA_Fix, QStringLiteral("LA_Fix"))
        .bind(pClientDBText1, QStringLiteral("pClientDBText1"))
        .bind(ED_Kosten, QStringLiteral("ED_Kosten"))
        .bind(ED_Kost1, QStringLiteral("ED_Kost1"))
        .bind(ED_Kost2, QStringLiteral("ED_Kost2"))
        .bind(ED_Von, QStringLiteral("ED_Von"))
        .bind(ED_Bis, QStringLiteral("ED_Bis"))
        .bind(CB_ChartKosten, QStringLiteral("CB_ChartKosten"))
        .bind(PC_Kosten, QStringLiteral("PC_Kosten"))
        .bind(TA_Kosten, QStringLiteral("TA_Kosten"))
        .bind(GR_Kosten, QStringLiteral("GR_Kosten"))
        .bind(TA_Archiv, QStringLiteral("TA_Archiv"))
        .bind(GR_Doku, QStringLiteral("GR_Doku"))
        .bind(NV_Anlagen, QStringLiteral("NV_Anlagen"));
    // Looked up by name rather than bound; the cast yields null when the component is not a
    // TTabControlWidget, which FormCreate checks first.
    TC_1 = dynamic_cast<forms::TTabControlWidget*>(forms::findComponent(this, QStringLiteral("TC_1")));
}

void TKKostenarten::FormCreate()
{
    // Stops creation before the pattern would receive a null tab control.
    if (!TC_1)
        throw EVamo(QStringLiteral("TKKostenarten: TC_1 is no tab control"));
    MasterParts p;
    p.table = TA_Koart;
    p.source = DS_Koart;
    p.navBar = pNavBar1;
    p.listGrid = GR_Auswahl;
    p.filterEdit = ED_Filter;
    p.keyEdit = ED_KOARTNR;
    p.tabs = TC_1;
    p.outerPages = PG_0;
    p.innerPages = PG_1;
    p.statusBar = StatusBar1;
    p.tableName = QStringLiteral("koart");
    p.keyField = QStringLiteral("KOARTNR");
    p.filterTable = QStringLiteral("KOART");
    p.sortCaption = QStringLiteral("Kostenart");
    p.helpKeyword = QStringLiteral("Kostenarten-Übersicht");
    p.unitKey = QStringLiteral("kostenarten_");
    p.statusKeys = {QStringLiteral("294"), QStringLiteral("297"), QStringLiteral("300")};
    p.descriptionFields = {QStringLiteral("BEZEICH1"), QStringLiteral("BEZEICH2")};
    p.deleteLinks = costTypeDeleteLinks();
    p.deleteKeyParam = QStringLiteral("koartnr");
    p.reports = {{QStringLiteral("Kosten-Bericht"), QStringLiteral("KKostenbericht Kostenarten.fr4")}};
    p.reportPrefix = QStringLiteral("KKostenarten ");
    p.copy = {QStringLiteral("KOART"),
              QStringLiteral("KOARTNR"),
              QStringLiteral("Kostenart"),
              QStringLiteral("ANLAGE,ANZZUSCH,ANZVERRECH,ANZVERTEIL,ANZUMLAGE,ANZABGRENZ,UEBBED,UEBDATUM"),
              {},
              ED_KOARTNR->EditMask(),
              {},
              QStringLiteral("TStammKopieren")};
    setupPattern(p);

    // Before each post KZFIXVAR is derived from KZKOSTAUFT and written only when it differs: split
    // "3" with mark " " sets "F", split "3" with mark "F" writes nothing.
    TA_Koart->BeforePost = [this](TDataSet&) {
        TField& mark = TA_Koart->FieldByName(QStringLiteral("KZFIXVAR"));
        const QString split = TA_Koart->FieldByName(QStringLiteral("KZKOSTAUFT")).AsString();
        const QString value = fixVarMark(split, mark.AsString());
        if (value != mark.AsString())
            mark.SetAsString(value);
    };

    PG_0->setCurrentIndex(0);
    PG_1->setCurrentIndex(0);
    PC_Kosten->setCurrentIndex(0);
    // The attachment table takes its field definitions from the data module and must be created
    // and open before loadAttachments fills it.
    datamodule::TDM_Vamo::DefineAttachmentFields(TA_Archiv->FieldDefs());
    TA_Archiv->CreateTable();
    TA_Archiv->Open();

    // The number's button opens the list instead of the lookup.
    ED_KOARTNR->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        // Setting ok to false suppresses the edit's own button handling.
        ok = false;
        ShowTab(0);
    };

    // The costs tab loads through a one-shot timer, running from creation on.
    TI_LoadKosten = new QTimer(this);
    TI_LoadKosten->setObjectName(QStringLiteral("TI_LoadKosten"));
    TI_LoadKosten->setSingleShot(true);
    // Changes closer together than 500 ms keep restarting the wait, so only the last of them leads
    // to a load.
    TI_LoadKosten->setInterval(500);
    connect(TI_LoadKosten, &QTimer::timeout, this, [this] { controls::runGuarded([this] { TI_LoadKostenTimer(); }); });
    // Started here, so the first load happens 500 ms after creation even when no record change
    // restarts it.
    TI_LoadKosten->start();

    connect(CB_ChartKosten, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { RefreshChart(); }); });
    connect(ED_Variator, &QLineEdit::textChanged, this, [this] { controls::runGuarded([this] { ED_VariatorChange(); }); });
    ED_KzKostauft->OnComboChange = [this](TsCustomEdit*) { ED_KzKostauftChange(); };
    ED_Kontenart->OnComboChange = [this](TsCustomEdit*) { ED_KontenartChange(); };
    // Both combos share one handler that receives the changed combo, so each one mirrors the
    // other.
    for (TsEdit* e : {ED_KzILV, ED_ILVSteuerung})
        e->OnComboChange = [this, e](TsCustomEdit*) { ED_ILVSteuerungChange(e); };

    // Both the grid and its viewport are watched, since mouse events arrive at the viewport and
    // key events at the grid.
    for (QWidget* w : {static_cast<QWidget*>(GR_Kosten), GR_Kosten->viewport(), static_cast<QWidget*>(GR_Doku),
                       GR_Doku->viewport()})
        w->installEventFilter(this);
    NV_Anlagen->OnButtonClick = [this](QObject* sender, bool& ok) {
        // The bar's buttons are told apart by upper-case object name; a null sender gives an empty
        // word and leaves ok as it was.
        const QString word = sender ? sender->objectName().toUpper() : QString();
        if (word == QLatin1String("INSERT")) {
            ok = false;
            datamodule::DM_Vamo().AddAttachment(*TA_Archiv, this, *TA_Koart, QStringLiteral("KOART"), QStringLiteral("KOARTNR"));
        } else if (word == QLatin1String("DELETE")) {
            // The attachment list is stored with the record: a delete goes through the data module.
            ok = false;
            datamodule::DM_Vamo().DeleteAttachment(*TA_Archiv, *TA_Koart);
        }
    };
}

void TKKostenarten::FormInit()
{
    TBasisDefs& defs = BasisDefs();
    // The same account-kind lines serve the master combo and the list column's pick list.
    const QStringList kinds = defs.List(QStringLiteral("KOART.KONTENART"));
    ED_Kontenart->SetItems(kinds);
    ED_KZGEZUORD->SetItems(defs.List(QStringLiteral("KOART.KZGEZUORD")));
    if (grid::TColumnEh* c = ktools::GridColumnByField(*GR_Auswahl, QStringLiteral("kontenart"))) {
        c->PickList = kinds;
        // KeyList maps to PickList by position: the n-th stored code shows the n-th line, so with
        // no key "7" the seventh line belongs to "8".
        c->KeyList = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                      QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("8")};
        GR_Auswahl->ColumnsChanged();
        // The list shows the kind's line ("1-Primärkosten"), not its stored number.
        GR_Auswahl->gridModel()->OnCellText = [](const grid::TColumnEh& column, QString& text, QColor&) {
            if (column.FieldName.compare(QLatin1String("kontenart"), Qt::CaseInsensitive) != 0)
                return;
            // A value not in the key list, or whose position lies beyond the pick list, keeps its
            // stored text.
            const qsizetype at = column.KeyList.indexOf(text.trimmed());
            if (at >= 0 && at < column.PickList.size())
                text = column.PickList.at(at);
        };
    }
    // Outside design mode the costs grid's base colour takes the palette's button colour.
    if (defs.GetValue(QStringLiteral("Designmodus")) != QLatin1String("1")) {
        QPalette pal = GR_Kosten->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        GR_Kosten->setPalette(pal);
    }
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    ktools::FillPeriodCombo(dm, *ED_Von, true, QStringLiteral("k_autobuch"));
    ktools::FillPeriodCombo(dm, *ED_Bis, false, QStringLiteral("k_autobuch"));
    const QStringList values = defs.List(QStringLiteral("K_AUTOBUCH.WERTE"));
    ED_Kost1->SetItems(values);
    ED_Kost2->SetItems(values);
    // Defaults: first costs filter, first value kind for column A, and the fourth for column B
    // when there are more than three kinds.
    if (!ED_Kosten->Items().isEmpty())
        ED_Kosten->SelectItem(0);
    if (!values.isEmpty())
        ED_Kost1->SelectItem(0);
    if (values.size() > 3)
        ED_Kost2->SelectItem(3);
    // Assigned after the default selections above, so those selections do not restart the timer;
    // every later change does.
    for (TsEdit* e : {ED_Kosten, ED_Kost1, ED_Kost2, ED_Von, ED_Bis})
        e->OnComboChange = [this](TsCustomEdit*) { ED_KostenChange(); };
    TMasterForm::FormInit();
}

// --- Record display and the timer

void TKKostenarten::afterRecordDisplay()
{
    // A record being edited shows what its edits hold, any other what it stores (the edits may follow later).
    const bool browsing = !editing(*TA_Koart);
    const auto stored = [this](const char* name) {
        const TField* f = TA_Koart->FindField(QLatin1String(name));
        return f ? f->AsString() : QString();
    };
    // Example: browsing a record with KZKOSTAUFT "2" enables the variator edit and shows the
    // percentage labels; while editing, the combo's text decides instead.
    showSplit(browsing ? firstChar(stored("KZKOSTAUFT")) : splitCode());
    // ED_KZGEZUORD is disabled only for account kind "2"; an empty kind leaves it enabled.
    ktools::SetControlEnabled(datamodule::DM_Vamo().Colors(), ED_KZGEZUORD,
                              firstChar(browsing ? stored("KONTENART") : ED_Kontenart->Text()) != QLatin1Char('2'));
    // The visible allocation-basis combo follows the stored code of every record.
    const int index = browsing ? ED_KzILV->FindItem(stored("KZILV"), -1) : ED_KzILV->ItemIndex();
    // Index -1, a stored code not in the list, leaves the visible combo as it is.
    if (index >= 0 && ED_ILVSteuerung->ItemIndex() != index) {
        // The handler is detached while selecting, so this sync does not run ED_ILVSteuerungChange
        // and write back into ED_KzILV.
        const auto change = ED_ILVSteuerung->OnComboChange;
        ED_ILVSteuerung->OnComboChange = nullptr;
        ED_ILVSteuerung->SelectItem(index);
        ED_ILVSteuerung->OnComboChange = change;
    }
}

void TKKostenarten::LoadDetails()
{
    // Costs wait for the timer, while attachments load at once for the new record.
    restartTimer();
    loadAttachments();
}

void TKKostenarten::restartTimer()
{
    // Stop then start resets the interval, pushing a pending shot back by another 500 ms.
    TI_LoadKosten->stop();
    TI_LoadKosten->start();
}

void TKKostenarten::ED_KostenChange()
{
    restartTimer();
}

void TKKostenarten::TI_LoadKostenTimer()
{
    TI_LoadKosten->stop();
    withWaitCursor([this] { LoadCosts(); });
}

// --- Costs

void TKKostenarten::LoadCosts()
{
    // Codes are read as numbers; a code that is no number gives 0 via toInt.
    const CostColumns c = costTypeColumns(ktools::ComboCode(*ED_Kost1).toInt(), ktools::ComboCode(*ED_Kost2).toInt());
    // Captions follow the chosen kinds; the third also shows the operators that make it a sum or a
    // difference.
    setTitle(*GR_Kosten, "werta", costColumnCaption(c.a, 0, 0));
    setTitle(*GR_Kosten, "wertb", costColumnCaption(c.b, 0, 0));
    setTitle(*GR_Kosten, "wertc", costColumnCaption(c.c, c.opA, c.opB));
    GR_Kosten->ColumnsChanged();
    const QString koartnr = ktools::FloatToSqlText(LoadedKeyValue());
    // ED_Kosten's item index is the account filter: 1 cost centres, 2 cost objects, 0 or any other
    // both.
    loadQueryInto(datamodule::DM_Vamo().TA_SQL, *TA_Kosten, costTypeCostsStatement(ED_Kosten->ItemIndex(), c),
                  [&](TsTable& q) {
                      q.ParamByName(QStringLiteral("koartnr")).Value = koartnr;
                      q.ParamByName(QStringLiteral("von")).Value = ktools::PeriodComboMonat(*ED_Von);
                      q.ParamByName(QStringLiteral("bis")).Value = ktools::PeriodComboMonat(*ED_Bis);
                  },
                  {QStringLiteral("KTNRBEZ")});
    // The names of the accounts, one lookup per row.
    TA_Kosten->DisableControls();
    for (TA_Kosten->First(); !TA_Kosten->Eof(); TA_Kosten->Next()) {
        TA_Kosten->Edit();
        // One lookup query per costs row; many rows mean as many queries.
        TA_Kosten->FieldByName(QStringLiteral("KTNRBEZ")).SetAsString(AccountName(TA_Kosten->FieldByName(QStringLiteral("KTNR")).AsString()));
        TA_Kosten->Post();
    }
    TA_Kosten->First();
    TA_Kosten->EnableControls();
    RefreshChart();
}

QString TKKostenarten::AccountName(const QString& ktnr)
{
    QString sql, param;
    // The first letter picks the table: K cost centres, T cost objects; any other account gets no
    // name.
    if (ktnr.startsWith(QLatin1Char('K'))) {
        sql = QStringLiteral("Select bezeich1 from kst where kstnr = :kstnr");
        param = QStringLiteral("kstnr");
    } else if (ktnr.startsWith(QLatin1Char('T'))) {
        sql = QStringLiteral("Select bezeich1 from ktr where ktrnr = :ktrnr");
        param = QStringLiteral("ktrnr");
    } else {
        return {};
    }
    // The letter is dropped and up to 12 characters follow; "K4711" looks up kstnr "4711".
    const QVariantList row = TA_Koart->ExecSql(sql, param, QVariant(QVariantList{ktnr.mid(1, 12)})).toList();
    // Only a result with at least two entries yields a name, taken from the second; anything
    // shorter gives an empty name.
    return row.size() > 1 ? row.at(1).toString() : QString();
}

void TKKostenarten::RefreshChart()
{
    const bool shown = CB_ChartKosten->isChecked();
    // Checked shows page 1 of PC_Kosten and creates the chart there when needed; unchecked shows
    // page 0.
    PC_Kosten->setCurrentIndex(shown ? 1 : 0);
    if (shown)
        embeddedChart(chart_, qobject_cast<QWidget*>(forms::findComponent(this, QStringLiteral("PAN_Chart1"))),
                      windowTitle());
    // Without a chart nothing is drawn; once one exists it is redrawn on each call, even while its
    // page is hidden.
    if (!chart_)
        return;
    const auto text = [this](const char* name) {
        const TField* f = TA_Koart->FindField(QLatin1String(name));
        return f ? f->AsString().trimmed() : QString();
    };
    // Empty trailing names leave no trailing blank because of trimmed(); the second line is the
    // period range from the two combos.
    const QString title = QStringList{ktools::FloatText(LoadedKeyValue()), text("BEZEICH1"), text("BEZEICH2")}
                              .join(u' ')
                              .trimmed()
                          + u'\n' + ED_Von->Text() + QStringLiteral(" - ") + ED_Bis->Text();
    drawCostChart(*chart_, *TA_Kosten, *GR_Kosten, QStringLiteral("KTNR"), {title, ED_Kosten->Text()});
}

void TKKostenarten::GR_KostenDblClick()
{
    // Nothing opens on a closed or empty costs table.
    if (!TA_Kosten->Active() || TA_Kosten->IsEmpty())
        return;
    // The start text hands TKKostenProPeriode the costs selection and the current row as
    // CRLF-separated Name=Value lines.
    const QString start = QStringList{QStringLiteral("KostenNr=") + QString::number(ED_Kosten->ItemIndex()),
                                      QStringLiteral("SpalteNr=11"),
                                      QStringLiteral("Kost1=") + ktools::ComboCode(*ED_Kost1),
                                      QStringLiteral("Kost2=") + ktools::ComboCode(*ED_Kost2),
                                      QStringLiteral("Ktnr=") + TA_Kosten->FieldByName(QStringLiteral("KTNR")).AsString(),
                                      QStringLiteral("Koartnr=") + ktools::FloatToSqlText(LoadedKeyValue()),
                                      QStringLiteral("Herkunft=") + TA_Kosten->FieldByName(QStringLiteral("HERKUNFT")).AsString(),
                                      QStringLiteral("VonMonat=") + QString::number(ktools::PeriodComboMonat(*ED_Von)),
                                      QStringLiteral("BisMonat=") + QString::number(ktools::PeriodComboMonat(*ED_Bis))}
                              .join(QStringLiteral("\r\n"));
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("TKKostenProPeriode"), 1, start);
}

// --- Cost split, variator, account kind, allocation basis

QChar TKKostenarten::splitCode() const
{
    return firstChar(ED_KzKostauft->Text());
}

void TKKostenarten::showSplit(QChar split)
{
    // Split "2" alone enables the variator; split "1" hides all four percentage labels.
    ED_Variator->setEnabled(variatorEnabled(split));
    for (QLabel* l : {LA_BezVar, LA_Var, LA_BezFix, LA_Fix})
        l->setVisible(percentagesVisible(split));
}

void TKKostenarten::ED_KzKostauftChange()
{
    const QChar split = splitCode();
    showSplit(split);
    // Beyond showSplit, the variator's enabled state also goes through SetControlEnabled with the
    // data module's colours.
    ktools::SetControlEnabled(datamodule::DM_Vamo().Colors(), ED_Variator, variatorEnabled(split));
    // Outside edit or insert only the display changes; the variator field is never written while
    // browsing.
    if (!TA_Koart->Active() || !editing(*TA_Koart))
        return;
    TField& variator = TA_Koart->FieldByName(QStringLiteral("VARIATOR"));
    // Example: switching to split "4" with variator 3.5 writes 10; with 10.7 nothing is written.
    if (const std::optional<double> value = variatorForSplit(split, variator.AsFloat()))
        variator.SetAsFloat(*value);
    // The record is shown again so the edit holds the new variator, and the labels are then
    // computed from it.
    RecordDisplay();
    ED_VariatorChange();
}

void TKKostenarten::ED_VariatorChange()
{
    const QString text = ED_Variator->Text();
    const VariatorDisplay d = variatorDisplay(text);
    // The edit is rewritten only when clamped, e.g. "15" becomes "10"; a repeated textChanged call
    // then finds the text unchanged and goes no further.
    if (d.text != text)
        ED_Variator->SetText(d.text);
    LA_Var->setText(d.variable);
    LA_Fix->setText(d.fixed);
}

void TKKostenarten::ED_KontenartChange()
{
    ktools::SetControlEnabled(datamodule::DM_Vamo().Colors(), ED_KZGEZUORD,
                              firstChar(ED_Kontenart->Text()) != QLatin1Char('2'));
}

void TKKostenarten::ED_ILVSteuerungChange(TsEdit* changed)
{
    // Only the index is carried over, so the coupling relies on both combos listing their items in
    // the same order.
    TsEdit* other = changed == ED_KzILV ? ED_ILVSteuerung : ED_KzILV;
    const int index = changed->ItemIndex();
    // Index -1 or an index already equal ends the chain, so the two combos cannot keep updating
    // each other.
    if (index < 0 || other->ItemIndex() == index)
        return;
    const auto change = other->OnComboChange;
    other->OnComboChange = nullptr;
    other->SelectItem(index); // writes KZILV when the visible combo was changed
    other->OnComboChange = change;
}

// --- Insert defaults, tabs, attachments, keys

void TKKostenarten::insertDefaults()
{
    // Creator from BedName; the codes fill only entries that are absent or empty.
    TA_Koart->Defaultfields = costTypeInsertDefaults(TA_Koart->Defaultfields, BasisDefs().GetValue(QStringLiteral("BedName")));
}

bool TKKostenarten::tabHasContent(int tab) const
{
    // Only tab 3 can report content, and it does when ANLAGE holds non-blank text.
    if (tab != 3)
        return false;
    const TField* f = TA_Koart->FindField(QStringLiteral("ANLAGE"));
    return f && !f->AsString().trimmed().isEmpty();
}

void TKKostenarten::loadAttachments()
{
    datamodule::DM_Vamo().LoadAttachments(*TA_Archiv, *TA_Koart, QStringLiteral("KOART"));
}

bool TKKostenarten::eventFilter(QObject* watched, QEvent* e)
{
    const bool costs = watched == GR_Kosten || watched == GR_Kosten->viewport();
    const bool docs = watched == GR_Doku || watched == GR_Doku->viewport();
    if (costs || docs) {
        // Events that are no key press give key 0, which matches none of the keys below.
        const int key = e->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(e)->key() : 0;
        const bool open = e->type() == QEvent::MouseButtonDblClick || key == Qt::Key_Return || key == Qt::Key_Enter;
        if (open && costs) {
            controls::runGuarded([this] { GR_KostenDblClick(); });
            return true;
        }
        if (open && docs) {
            controls::runGuarded([this] { datamodule::DM_Vamo().ShowAttachment(*TA_Archiv, this, TA_Koart); });
            return true;
        }
        // Ins and Del add and delete as the bar's INSERT and DELETE do: only where the form's level allows it.
        if (docs && (key == Qt::Key_Delete || key == Qt::Key_Insert)
            && !grid::navActionAllowed(QLatin1String(key == Qt::Key_Delete ? "DELETE" : "INSERT"), GetRecht()))
            return true;
        if (docs && key == Qt::Key_Delete) {
            controls::runGuarded([this] { datamodule::DM_Vamo().DeleteAttachment(*TA_Archiv, *TA_Koart); });
            return true;
        }
        if (docs && key == Qt::Key_Insert) {
            controls::runGuarded([this] {
                datamodule::DM_Vamo().AddAttachment(*TA_Archiv, this, *TA_Koart, QStringLiteral("KOART"), QStringLiteral("KOARTNR"));
            });
            return true;
        }
        // Other events on these two grids bypass the base form's filter and reach the grid
        // unhandled.
        return false;
    }
    return TMasterForm::eventFilter(watched, e);
}

void registerKostenartenForm()
{
    // The static initialiser runs the resource init and the registration once, however often this
    // is called.
    static const bool done = [] {
        initKostenartenDesigns();
        forms::registerFormClass(QStringLiteral("TKKostenarten"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKKostenarten>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
