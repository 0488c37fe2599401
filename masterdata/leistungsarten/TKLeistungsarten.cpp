/*
 * The activity-type master form. It binds its design components by name, hands them to the shared
 * master-data pattern in FormCreate, and loads a record's quantities and attachments in
 * LoadDetails. Each quantity load remembers its selection (key, both period months, sender item)
 * in loadedSelection_, and combo changes reload only when that text differs. Names in the quantity
 * rows are looked up row by row through AccountName on TA_Lart. Grid events go through
 * quantitytab::runGridEvent, and the form class is registered once under "TKLeistungsarten".
 */
#include "masterdata/leistungsarten/TKLeistungsarten.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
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
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "masterdata/leistungsarten/QuantityRules.h"
#include "masterdata/leistungsarten/QuantityTab.h"
#include "masterdata/pattern/ShownComboValues.h"
#include "masterdata/pattern/QueryLoad.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/GridHelpers.h"
#include "shell/ktools/PeriodCombos.h"

#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>

// Outside any namespace, as the resource initialiser requires.
static void initLeistungsartenDesigns() { Q_INIT_RESOURCE(leistungsarten_designs); }

namespace vamo::masterdata {

TKLeistungsarten::TKLeistungsarten(QWidget* owner) : TMasterForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKLeistungsarten::~TKLeistungsarten()
{
    // An open edit or insert on TA_Lart is cancelled, through runGuarded, when the form is
    // destroyed.
    if (TA_Lart && (TA_Lart->State() == dsEdit || TA_Lart->State() == dsInsert))
        controls::runGuarded([this] { TA_Lart->Cancel(); });
}

void TKLeistungsarten::bindFields(forms::ComponentBinder& b)
{
    // Each member is bound to the design component of the same name.
    b.bind(TA_Lart, QStringLiteral("TA_Lart"))
        .bind(DS_Lart, QStringLiteral("DS_Lart"))
        .bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(PG_0, QStringLiteral("PG_0"))
        .bind(PG_1, QStringLiteral("PG_1"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(ED_Leistnr, QStringLiteral("ED_Leistnr"))
        .bind(ED_Erfassart, QStringLiteral("ED_Erfassart"))
        .bind(ED_Sumanzeige, QStringLiteral("ED_Sumanzeige"))
        .bind(ED_Kzisterf, QStringLiteral("ED_Kzisterf"))
        .bind(ED_Von, QStringLiteral("ED_Von"))
        .bind(ED_Bis, QStringLiteral("ED_Bis"))
        .bind(ED_Sender, QStringLiteral("ED_Sender"))
        .bind(TA_Mengen, QStringLiteral("TA_Mengen"))
        .bind(GR_LV, QStringLiteral("GR_LV"))
        .bind(TA_Archiv, QStringLiteral("TA_Archiv"))
        .bind(GR_Doku, QStringLiteral("GR_Doku"))
        .bind(NV_Anlagen, QStringLiteral("NV_Anlagen"));
    // TC_1 is looked up instead of bound; dynamic_cast gives null when the component is no tab
    // control, and FormCreate then throws.
    TC_1 = dynamic_cast<forms::TTabControlWidget*>(forms::findComponent(this, QStringLiteral("TC_1")));
}

void TKLeistungsarten::FormCreate()
{
    if (!TC_1)
        throw EVamo(QStringLiteral("TKLeistungsarten: TC_1 is no tab control"));
    // MasterParts names the components, tables, keys and texts the shared pattern works with;
    // setupPattern takes them all at once.
    MasterParts p;
    p.table = TA_Lart;
    p.source = DS_Lart;
    p.navBar = pNavBar1;
    p.listGrid = GR_Auswahl;
    p.filterEdit = ED_Filter;
    p.keyEdit = ED_Leistnr;
    p.tabs = TC_1;
    p.outerPages = PG_0;
    p.innerPages = PG_1;
    p.statusBar = StatusBar1;
    p.tableName = QStringLiteral("K_LEISTUNG");
    p.recordQualifier = QStringLiteral("K_LEISTUNG");
    p.listQualifier = QStringLiteral("K_LEISTUNG");
    p.bareFilterNames = true;
    p.keyField = QStringLiteral("LEISTNR");
    p.filterTable = QStringLiteral("K_LEISTUNG");
    p.sortCaption = QStringLiteral("Leistungsart");
    p.unitKey = QStringLiteral("kleist_");
    p.statusKeys = {QStringLiteral("248"), QStringLiteral("251"), QStringLiteral("254")};
    p.descriptionFields = {QStringLiteral("BEZEICH")};
    p.reportPrefix = QStringLiteral("KLeistungsarten ");
    // The copy settings take ED_Leistnr's edit mask as it stands when FormCreate runs.
    p.copy = {QStringLiteral("K_LEISTUNG"),
              QStringLiteral("LEISTNR"),
              QStringLiteral("Leistungsarten"),
              QStringLiteral("ANLAGE"),
              {},
              ED_Leistnr->EditMask(),
              {},
              QStringLiteral("TStammKopieren")};
    setupPattern(p);
    // New rows store the items the combos show first; an empty column takes the item shown.
    keepShownComboValues(*TA_Lart, *this, {QStringLiteral("ERFASSART=M"), QStringLiteral("SUMANZEIGE=S"), QStringLiteral("KZISTERF=J")});
    setProperty("HelpKeyword", QStringLiteral("Leistungsarten-Übersicht"));

    PG_0->setCurrentIndex(0);
    PG_1->setCurrentIndex(0);
    // Both quantity columns of the quantities grid get the quantity display format.
    ktools::SetQuantityFormat(*GR_LV, QStringLiteral("istmenge"));
    ktools::SetQuantityFormat(*GR_LV, QStringLiteral("planmenge"));
    // Attachment fields are defined, then the table is created, then opened, in that order, before
    // any record loads attachments into it.
    datamodule::TDM_Vamo::DefineAttachmentFields(TA_Archiv->FieldDefs());
    TA_Archiv->CreateTable();
    TA_Archiv->Open();

    // The number's button opens the list instead of the lookup.
    ED_Leistnr->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false;
        ShowTab(0);
    };
    // The form becomes the event filter of both grids; eventFilter below receives their events.
    quantitytab::watchGrids(this, GR_LV, GR_Doku);
    NV_Anlagen->OnButtonClick = [this](QObject* sender, bool& ok) {
        quantitytab::attachmentButton(sender, ok, this, *TA_Archiv, *TA_Lart, QStringLiteral("K_LEISTUNG"),
                                      QStringLiteral("LEISTNR"));
    };
}

void TKLeistungsarten::FormInit()
{
    quantitytab::buttonFaceUnlessDesigning(*GR_LV);
    // The first sender item is selected before the period combos are filled.
    ED_Sender->SelectItem(0);
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    ktools::FillPeriodCombo(dm, *ED_Von, true, QStringLiteral("k_mengen"));
    ktools::FillPeriodCombo(dm, *ED_Bis, false, QStringLiteral("k_mengen"));
    // All three combos lead to the same handler, because selection() includes all three.
    for (TsEdit* e : {ED_Von, ED_Bis, ED_Sender})
        e->OnComboChange = [this](TsCustomEdit*) { ED_VonChange(); };
    // The base FormInit runs last, after the combos hold their items.
    TMasterForm::FormInit();
}

void TKLeistungsarten::afterRecordDisplay()
{
    quantitytab::statusHint(*StatusBar1);
}

void TKLeistungsarten::LoadDetails()
{
    // Quantities first, then the record's attachments from K_LEISTUNG.
    LoadQuantities();
    datamodule::DM_Vamo().LoadAttachments(*TA_Archiv, *TA_Lart, QStringLiteral("K_LEISTUNG"));
}

void TKLeistungsarten::ED_VonChange()
{
    // Reloads only with a record loaded and a changed selection; choosing the same period again
    // does nothing.
    if (HasLoadedKey() && selection() != loadedSelection_)
        withWaitCursor([this] { LoadQuantities(); });
}

QString TKLeistungsarten::selection() const
{
    // Key, from-month, to-month and sender item joined by "|", compared as one text.
    return LoadedKeyText() + u'|' + QString::number(ktools::PeriodComboMonat(*ED_Von)) + u'|'
           + QString::number(ktools::PeriodComboMonat(*ED_Bis)) + u'|' + ED_Sender->Text();
}

void TKLeistungsarten::LoadQuantities()
{
    // Stored before the load, so a load that throws is not retried for the same selection by a
    // combo change.
    loadedSelection_ = selection();
    const ktools::MonthRange months = ktools::monthRange(ktools::PeriodComboMonat(*ED_Von), ktools::PeriodComboMonat(*ED_Bis),
                                                         datamodule::DM_Vamo().FiscalYear().startMonth());
    // A key that is not a number gives 0.
    const int leistnr = LoadedKeyText().toInt();
    loadQueryInto(datamodule::DM_Vamo().TA_SQL, *TA_Mengen,
                  activityQuantitiesStatement(quantitySenderOfItem(ED_Sender->Text()), months),
                  [&](TsTable& q) {
                      q.ParamByName(QStringLiteral("leistnr")).Value = leistnr;
                  },
                  {QStringLiteral("KTNRBEZ"), QStringLiteral("EMPFKTNRBEZ"), QStringLiteral("EMPFKSTKTR"),
                   QStringLiteral("LARTBEZ")});
    const auto name = [this](const QString& key) { return AccountName(key); };
    // Every row is of the loaded activity type.
    const QString activity = AccountName(QString::number(leistnr));
    // KTNRBEZ and EMPFKTNRBEZ each cost one lookup per row.
    quantitytab::fillRows(*TA_Mengen, {{QStringLiteral("KTNRBEZ"), quantitytab::nameOfColumn(QStringLiteral("KTNR"), name)},
                                       {QStringLiteral("EMPFKTNRBEZ"), quantitytab::nameOfColumn(QStringLiteral("EMPFKTNR"), name)},
                                       {QStringLiteral("EMPFKSTKTR"), quantitytab::receiverNumber()},
                                       {QStringLiteral("LARTBEZ"), [&activity](const TDataSet&) { return activity; }}});
    // The grid is told its columns changed after the rows were rewritten.
    GR_LV->ColumnsChanged();
}

QString TKLeistungsarten::AccountName(const QString& key)
{
    // Ident keys are resolved as well, because the ident sender puts "I" keys into KTNR.
    return quantitytab::lookupName(*TA_Lart, quantityNameLookup(key, true));
}

void TKLeistungsarten::GR_LVDblClick()
{
    // Nothing happens while the quantities are closed or empty.
    if (!TA_Mengen->Active() || TA_Mengen->IsEmpty())
        return;
    // Uses the loaded key and the current row's sender and receiver.
    const QString start = quantitytab::overviewStart(LoadedKeyText(), TA_Mengen->FieldByName(QStringLiteral("KTNR")).AsString(),
                                                     TA_Mengen->FieldByName(QStringLiteral("EMPFKTNR")).AsString(), *ED_Von, *ED_Bis);
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("ShowQuantityOverview"), 1, start);
}

bool TKLeistungsarten::tabHasContent(int tab) const
{
    return quantitytab::attachmentTabFilled(tab, *TA_Lart);
}

bool TKLeistungsarten::eventFilter(QObject* watched, QEvent* e)
{
    // A taken or passed grid event is answered directly; only events of neither grid reach the
    // base filter.
    if (const auto taken = quantitytab::runGridEvent(watched, e, GR_LV, GR_Doku, this, *TA_Archiv, *TA_Lart,
                                                     QStringLiteral("K_LEISTUNG"), QStringLiteral("LEISTNR"),
                                                     [this] { GR_LVDblClick(); }))
        return *taken;
    return TMasterForm::eventFilter(watched, e);
}

void registerLeistungsartenForm()
{
    // The static's lambda runs on the first call only; later calls do nothing.
    static const bool done = [] {
        initLeistungsartenDesigns();
        forms::registerFormClass(QStringLiteral("TKLeistungsarten"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKLeistungsarten>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
