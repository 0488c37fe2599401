/*
 * Builds the ident-number master form on the master-data pattern. bindFields takes the design's
 * components, and FormCreate hands them with the IDENT settings to setupPattern and prepares the
 * quantity and attachment grids. FormInit fills the two period combos before the pattern's own
 * init. For each record, the pattern calls LoadDetails, which loads the quantities and the
 * attachments. A period change reloads the quantities only when the key-and-period selection
 * differs from the one last loaded. Key and mouse events of the two detail grids pass through
 * quantitytab::runGridEvent before the pattern's own filter.
 */
#include "masterdata/identnummern/TKIdentnummern.h"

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
static void initIdentnummernDesigns() { Q_INIT_RESOURCE(identnummern_designs); }

namespace vamo::masterdata {

TKIdentnummern::TKIdentnummern(QWidget* owner) : TMasterForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKIdentnummern::~TKIdentnummern()
{
    // A row still in edit or insert is cancelled as the form goes, so no half-entered record
    // outlives the form.
    if (TA_Ident && (TA_Ident->State() == dsEdit || TA_Ident->State() == dsInsert))
        controls::runGuarded([this] { TA_Ident->Cancel(); });
}

void TKIdentnummern::bindFields(forms::ComponentBinder& b)
{
    b.bind(TA_Ident, QStringLiteral("TA_Ident"))
        .bind(DS_Ident, QStringLiteral("DS_Ident"))
        .bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(PG_0, QStringLiteral("PG_0"))
        .bind(PG_1, QStringLiteral("PG_1"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(ED_Identnr, QStringLiteral("ED_Identnr"))
        .bind(ED_VIP, QStringLiteral("ED_VIP"))
        .bind(ED_Von, QStringLiteral("ED_Von"))
        .bind(ED_Bis, QStringLiteral("ED_Bis"))
        .bind(TA_Mengen, QStringLiteral("TA_Mengen"))
        .bind(GR_LV, QStringLiteral("GR_LV"))
        .bind(TA_Archiv, QStringLiteral("TA_Archiv"))
        .bind(GR_Doku, QStringLiteral("GR_Doku"))
        .bind(NV_Anlagen, QStringLiteral("NV_Anlagen"));
    // TC_1 is looked up rather than bound. dynamic_cast gives nullptr when the component has
    // another type, and FormCreate turns that into an EVamo.
    TC_1 = dynamic_cast<forms::TTabControlWidget*>(forms::findComponent(this, QStringLiteral("TC_1")));
}

void TKIdentnummern::FormCreate()
{
    if (!TC_1)
        throw EVamo(QStringLiteral("TKIdentnummern: TC_1 is no tab control"));
    MasterParts p;
    p.table = TA_Ident;
    p.source = DS_Ident;
    p.navBar = pNavBar1;
    p.listGrid = GR_Auswahl;
    p.filterEdit = ED_Filter;
    p.keyEdit = ED_Identnr;
    p.tabs = TC_1;
    p.outerPages = PG_0;
    p.innerPages = PG_1;
    p.statusBar = StatusBar1;
    p.tableName = QStringLiteral("IDENT");
    p.recordQualifier = QStringLiteral("ident");
    p.listQualifier = QStringLiteral("IDENT");
    p.bareFilterNames = true;
    p.keyField = QStringLiteral("IDENTNR");
    p.textKey = true;
    p.filterTable = QStringLiteral("IDENT");
    p.sortCaption = QStringLiteral("Identnummer");
    p.unitKey = QStringLiteral("kident_");
    p.statusKeys = {QStringLiteral("247"), QStringLiteral("250"), QStringLiteral("253")};
    p.descriptionFields = {QStringLiteral("BEZEICH1"), QStringLiteral("BEZEICH2")};
    p.reportPrefix = QStringLiteral("KIdentnummern ");
    // The copy settings name the TStammKopieren dialog and pass on ED_Identnr's edit mask, read at
    // the time the form is created.
    p.copy = {QStringLiteral("IDENT"),
              QStringLiteral("IDENTNR"),
              QStringLiteral("Identnummer"),
              QStringLiteral("ANLAGE"),
              {},
              ED_Identnr->EditMask(),
              {},
              QStringLiteral("TStammKopieren")};
    setupPattern(p);
    // New rows store the items the combos show first; an empty column takes the item shown.
    keepShownComboValues(*TA_Ident, *this, {QStringLiteral("VIP=0")});
    setProperty("HelpKeyword", QStringLiteral("Identnummern"));

    // Both page controls start on their first page.
    PG_0->setCurrentIndex(0);
    PG_1->setCurrentIndex(0);
    ktools::SetQuantityFormat(*GR_LV, QStringLiteral("istmenge"));
    ktools::SetQuantityFormat(*GR_LV, QStringLiteral("planmenge"));
    // The in-memory attachment table gets its field definitions and is created and opened here, so
    // LoadAttachments finds an open table.
    datamodule::TDM_Vamo::DefineAttachmentFields(TA_Archiv->FieldDefs());
    TA_Archiv->CreateTable();
    TA_Archiv->Open();

    // The number's button opens the list instead of the lookup.
    ED_Identnr->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        ok = false;
        ShowTab(0);
    };
    quantitytab::watchGrids(this, GR_LV, GR_Doku);
    NV_Anlagen->OnButtonClick = [this](QObject* sender, bool& ok) {
        // The attachment buttons are keyed by table IDENT and column IDENTNR, the same pair that
        // runGridEvent is given.
        quantitytab::attachmentButton(sender, ok, this, *TA_Archiv, *TA_Ident, QStringLiteral("IDENT"),
                                      QStringLiteral("IDENTNR"));
    };
}

void TKIdentnummern::FormInit()
{
    quantitytab::buttonFaceUnlessDesigning(*GR_LV);
    datamodule::TDM_Vamo& dm = datamodule::DM_Vamo();
    ktools::FillPeriodCombo(dm, *ED_Von, true, QStringLiteral("k_mengen"));
    ktools::FillPeriodCombo(dm, *ED_Bis, false, QStringLiteral("k_mengen"));
    // Both combos share one handler, so a change of either period goes through the same selection
    // check.
    for (TsEdit* e : {ED_Von, ED_Bis})
        e->OnComboChange = [this](TsCustomEdit*) { ED_VonChange(); };
    TMasterForm::FormInit();
}

void TKIdentnummern::afterRecordDisplay()
{
    quantitytab::statusHint(*StatusBar1);
}

void TKIdentnummern::LoadDetails()
{
    LoadQuantities();
    datamodule::DM_Vamo().LoadAttachments(*TA_Archiv, *TA_Ident, QStringLiteral("IDENT"));
}

void TKIdentnummern::ED_VonChange()
{
    // Nothing loads without a loaded record, or when the key and both months are unchanged. For
    // example, picking the same month again in ED_Von leaves "A|1|12" equal to the stored
    // selection.
    if (HasLoadedKey() && selection() != loadedSelection_)
        withWaitCursor([this] { LoadQuantities(); });
}

QString TKIdentnummern::selection() const
{
    // The selection has the form "<key>|<from month>|<to month>", for example "A|1|12".
    return LoadedKeyText() + u'|' + QString::number(ktools::PeriodComboMonat(*ED_Von)) + u'|'
           + QString::number(ktools::PeriodComboMonat(*ED_Bis));
}

void TKIdentnummern::LoadQuantities()
{
    // The selection is stored before the query runs.
    loadedSelection_ = selection();
    // The two combo months and the fiscal year's start month give the month range that the
    // statement is built for.
    const ktools::MonthRange months = ktools::monthRange(ktools::PeriodComboMonat(*ED_Von), ktools::PeriodComboMonat(*ED_Bis),
                                                         datamodule::DM_Vamo().FiscalYear().startMonth());
    const QString postingKey = identPostingKey(LoadedKeyText());
    // The statement runs on the data module's TA_SQL with the posting key as identnr. The three
    // named columns are left for fillRows below.
    loadQueryInto(datamodule::DM_Vamo().TA_SQL, *TA_Mengen, identQuantitiesStatement(months),
                  [&](TsTable& q) {
                      q.ParamByName(QStringLiteral("identnr")).Value = postingKey;
                  },
                  {QStringLiteral("EMPFKTNRBEZ"), QStringLiteral("LARTBEZ"), QStringLiteral("EMPFKSTKTR")});
    const auto name = [this](const QString& key) { return AccountName(key); };
    // The receiver and activity-type names come from EMPFKTNR and LEISTNR through AccountName, and
    // EMPFKSTKTR gets the receiver number.
    quantitytab::fillRows(*TA_Mengen, {{QStringLiteral("EMPFKTNRBEZ"), quantitytab::nameOfColumn(QStringLiteral("EMPFKTNR"), name)},
                                       {QStringLiteral("LARTBEZ"), quantitytab::nameOfColumn(QStringLiteral("LEISTNR"), name)},
                                       {QStringLiteral("EMPFKSTKTR"), quantitytab::receiverNumber()}});
    // The grid is told of the reload so that it takes up the added columns.
    GR_LV->ColumnsChanged();
}

QString TKIdentnummern::AccountName(const QString& key)
{
    // The name is looked up through TA_Ident with what quantityNameLookup gives for the key.
    return quantitytab::lookupName(*TA_Ident, quantityNameLookup(key, false));
}

void TKIdentnummern::GR_LVDblClick()
{
    // A closed or empty quantities table opens no overview.
    if (!TA_Mengen->Active() || TA_Mengen->IsEmpty())
        return;
    // The overview starts from the row's activity type and receiver, the record's posting key and
    // the two chosen periods. It is opened through the ShowQuantityOverview command.
    const QString start = quantitytab::overviewStart(TA_Mengen->FieldByName(QStringLiteral("LEISTNR")).AsString(),
                                                     identPostingKey(LoadedKeyText()),
                                                     TA_Mengen->FieldByName(QStringLiteral("EMPFKTNR")).AsString(), *ED_Von, *ED_Bis);
    BasisDefs().ExecuteCommand(this, nullptr, nullptr, 0, QStringLiteral("ShowQuantityOverview"), 1, start);
}

bool TKIdentnummern::tabHasContent(int tab) const
{
    return quantitytab::attachmentTabFilled(tab, *TA_Ident);
}

bool TKIdentnummern::eventFilter(QObject* watched, QEvent* e)
{
    // A value from runGridEvent means a detail grid took the event, and that value is the answer;
    // GR_LVDblClick is passed as its callback. Any other event goes to the pattern's filter.
    if (const auto taken = quantitytab::runGridEvent(watched, e, GR_LV, GR_Doku, this, *TA_Archiv, *TA_Ident,
                                                     QStringLiteral("IDENT"), QStringLiteral("IDENTNR"),
                                                     [this] { GR_LVDblClick(); }))
        return *taken;
    return TMasterForm::eventFilter(watched, e);
}

void registerIdentnummernForm()
{
    // Runs once per process. The design resource is initialised before the class is registered.
    static const bool done = [] {
        initIdentnummernDesigns();
        forms::registerFormClass(QStringLiteral("TKIdentnummern"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKIdentnummern>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
