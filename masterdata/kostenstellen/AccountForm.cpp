/*
 * Implements the form shared by cost centres and cost objects; one of the two AccountConfig
 * builders decides the tables, key type, translation families and footer behaviour. bindFields()
 * resolves the design's components by name, including the five allocation tabs. FormCreate()
 * checks them, hands the list and master-record parts to the master pattern via setupPattern(),
 * and only then wraps the pattern's delete handlers with the account's dependant delete.
 * LoadDetails() fills every detail tab for the loaded record. eventFilter() and the small nav bars
 * route Enter, Ins, Del, double-click and the bars' INSERT and DELETE buttons to per-grid actions
 * kept in gridKeys_.
 */
#include "masterdata/kostenstellen/AccountForm.h"

#include "masterdata/kostenstellen/AccountDelete.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/Component.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TabControl.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/NavBarLayout.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TableClasses.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/AccountKey.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTabWidget>
#include <cmath>

namespace vamo::masterdata {

// Numeric key: the group suffix keeps only KSTNR above zero, and the cost-type flag is written as
// the literal "J".
AccountConfig costCentreConfig()
{
    AccountConfig c;
    c.letter = QLatin1Char('K');
    c.table = QStringLiteral("kst");
    c.masterTable = QStringLiteral("KST");
    c.keyField = QStringLiteral("KSTNR");
    c.keyEdit = QStringLiteral("ED_KSTNR");
    c.groupSuffix = QStringLiteral(" and KSTNR > 0 ");
    c.sortCaption = QStringLiteral("Kostenstelle");
    c.helpKeyword = QStringLiteral("Kostenstellen");
    c.unitKey = QStringLiteral("kostenstellen_");
    c.footerKeyFamily = QStringLiteral("kostenstellen_");
    c.reportPrefix = QStringLiteral("KKostenstellen ");
    c.chartPanel = QStringLiteral("PAN_Chart");
    c.accountWord = QStringLiteral("Kostenstelle");
    c.kzkoart = QStringLiteral("\"J\"");
    return c;
}

// Text key: the group suffix drops empty KTRNR, and the delete check uses its own key family. The
// cost-type flag is a statement parameter, the life-time footer is required, and tab load failures
// are caught.
AccountConfig costObjectConfig()
{
    AccountConfig c;
    c.letter = QLatin1Char('T');
    c.table = QStringLiteral("ktr");
    c.masterTable = QStringLiteral("KTR");
    c.keyField = QStringLiteral("KTRNR");
    c.keyEdit = QStringLiteral("ED_KTRNR");
    c.textKey = true;
    c.groupSuffix = QStringLiteral(" and KTRNR <> \"\" ");
    c.sortCaption = QStringLiteral("Kostenträger");
    c.helpKeyword = QStringLiteral("Kostenträger");
    c.unitKey = QStringLiteral("kostentraeger_");
    c.deleteUnitKey = QStringLiteral("kostentaeger_");
    c.footerKeyFamily = QStringLiteral("Kostentraeger_");
    c.reportPrefix = QStringLiteral("KKostenträger ");
    c.chartPanel = QStringLiteral("PAN_Chart1");
    c.accountWord = QStringLiteral("Kostenträger");
    c.kzkoart = QStringLiteral(":kzkoart");
    c.lifeTimeFooter = true;
    c.catchTabFailures = true;
    return c;
}

// The three ensure calls run before any design is bound, so they have already run by the time
// bindFields() asks for components.
TAccountForm::TAccountForm(const AccountConfig& config, QWidget* owner) : TMasterForm(owner), cfg_(config)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TAccountForm::~TAccountForm()
{
    // An unsaved edit or insert of the master row is cancelled, not posted, when the form goes
    // away; the cancel goes through runGuarded.
    if (TA_Kst && (TA_Kst->State() == dsEdit || TA_Kst->State() == dsInsert))
        controls::runGuarded([this] { TA_Kst->Cancel(); });
}

// The form registers no handlers of its own.
void TAccountForm::registerHandlers(forms::HandlerTable&) {}

void TAccountForm::wireAccountDelete()
{
    // After the delete question (the pattern's check), what hangs on the account goes in the row's transaction.
    deleter_ = std::make_unique<AccountDelete>(*TA_Kst);
    // Captures the BeforeDelete that setupPattern() installed, so this must run after it; the
    // captured check runs first.
    const auto check = TA_Kst->BeforeDelete;
    TA_Kst->BeforeDelete = [this, check](TDataSet& ds) {
        // If the pattern's check throws, begin() is never reached and no transaction is started.
        if (check)
            check(ds);
        const QVariant key = TA_Kst->FieldByName(cfg_.keyField).Value();
        // A numeric key is read as a double and rounded, so a stored 4711.0 reaches
        // KostenstelleKtnr as 4711; a text key is passed unchanged.
        const QString ktnr = cfg_.textKey ? ktools::KostentraegerKtnr(key.toString())
                                          : ktools::KostenstelleKtnr(qint64(std::llround(key.toDouble())));
        // Starting here, before the row is removed, puts the dependants' writes into the same
        // transaction as the row's own delete.
        deleter_->begin(ktnr, cfg_.letter, key);
    };
    // Refresh runs on both paths; on failure the exception is rethrown after the list has been
    // reread.
    TA_Kst->AfterDelete = [this](TDataSet&) {
        // A refused commit rolls back: the list shows the row again.
        try {
            deleter_->end(true);
        } catch (...) {
            TA_Kst->Refresh();
            throw;
        }
        TA_Kst->Refresh();
    };
}

void TAccountForm::bindFields(forms::ComponentBinder& b)
{
    QWidget* pageA = nullptr;
    QWidget* pageZ = nullptr;
    QWidget* pageR = nullptr;
    QWidget* pageV = nullptr;
    QWidget* pageU = nullptr;
    // The order A, Z, R, V, U must match names[] below, which is indexed by the same position, and
    // the count fields in tabHasContent().
    allocations = {{QLatin1Char('A')}, {QLatin1Char('Z')}, {QLatin1Char('R')}, {QLatin1Char('V')}, {QLatin1Char('U')}};
    b.bind(TA_Kst, QStringLiteral("TA_Kst"))
        .bind(DS_Kst, QStringLiteral("DS_Kst"))
        .bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(PG_0, QStringLiteral("PG_0"))
        .bind(PG_1, QStringLiteral("PG_1"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(ED_Key, cfg_.keyEdit)
        .bind(ED_PERSONALNR, QStringLiteral("ED_PERSONALNR"))
        .bind(LA_KstLeiter, QStringLiteral("LA_KstLeiter"))
        .bind(CDT_Pers, QStringLiteral("CDT_Pers"))
        .bind(ED_Kosten, QStringLiteral("ED_Kosten"))
        .bind(ED_Spalten, QStringLiteral("ED_Spalten"))
        .bind(ED_Kost1, QStringLiteral("ED_Kost1"))
        .bind(ED_Kost2, QStringLiteral("ED_Kost2"))
        .bind(ED_Von, QStringLiteral("ED_Von"))
        .bind(ED_Bis, QStringLiteral("ED_Bis"))
        .bind(CB_ChartKosten, QStringLiteral("CB_ChartKosten"))
        .bind(PC_Kosten, QStringLiteral("PC_Kosten"))
        .bind(PAN_Footer2, QStringLiteral("PAN_Footer2"))
        .bind(LA_Footer2, QStringLiteral("LA_Footer2"))
        .bind(LA_Footer2Abs, QStringLiteral("LA_Footer2Abs"))
        .bind(LA_Footer2Pct, QStringLiteral("LA_Footer2Pct"))
        .bind(TA_Kosten, QStringLiteral("TA_Kosten"))
        .bind(GR_Kosten, QStringLiteral("GR_Kosten"))
        .bind(ED_Von2, QStringLiteral("ED_Von2"))
        .bind(ED_Bis2, QStringLiteral("ED_Bis2"))
        .bind(TA_Plaetze, QStringLiteral("TA_Plaetze"))
        .bind(GR_Plaetze, QStringLiteral("GR_Plaetze"))
        .bind(ED_LVon, QStringLiteral("ED_LVon"))
        .bind(ED_LBis, QStringLiteral("ED_LBis"))
        .bind(TA_Leistung, QStringLiteral("TA_Leistung"))
        .bind(GR_Leistung, QStringLiteral("GR_Leistung"))
        .bind(NV_Leistung, QStringLiteral("NV_Leistung"))
        .bind(ED_Plan, QStringLiteral("ED_Plan"))
        .bind(ED_Von3, QStringLiteral("ED_Von3"))
        .bind(ED_Bis3, QStringLiteral("ED_Bis3"))
        .bind(TA_Planung, QStringLiteral("TA_Planung"))
        .bind(GR_Planung, QStringLiteral("GR_Planung"))
        .bind(NV_Planung, QStringLiteral("NV_Planung"))
        .bind(TA_Archiv, QStringLiteral("TA_Archiv"))
        .bind(GR_Doku, QStringLiteral("GR_Doku"))
        .bind(NV_Anlagen, QStringLiteral("NV_Anlagen"))
        .bind(pageA, QStringLiteral("TS_Abgrenzung"))
        .bind(pageZ, QStringLiteral("TS_Zuschlag"))
        .bind(pageR, QStringLiteral("TS_Verrechnung"))
        .bind(pageV, QStringLiteral("TS_Verteilung"))
        .bind(pageU, QStringLiteral("TS_Umlage"));
    // One row per allocation kind, giving the page and the component names of its date edits,
    // table, grid and bar.
    const struct {
        QWidget* page;
        const char *suffix, *table, *grid, *bar;
    } names[] = {{pageA, "A", "TA_Abgrenzung", "GR_Abgrenzung", "NV_Abgrenzung"},
                 {pageZ, "Z", "TA_Zusch", "GR_Zusch", "NV_Zusch"},
                 {pageR, "R", "TA_Verrech", "GR_Verrechnung", "NV_Verrech"},
                 {pageV, "V", "TA_Verteil", "GR_Verteilung", "NV_Verteil"},
                 {pageU, "U", "TA_Umlage", "GR_Umlage", "NV_Umlage"}};
    for (size_t i = 0; i < allocations.size(); ++i) {
        AllocationTab& t = allocations[i];
        t.page = names[i].page;
        // For i = 1 (Z) this binds ED_VonZ, ED_BisZ, TA_Zusch, GR_Zusch and NV_Zusch.
        b.bind(t.von, QStringLiteral("ED_Von") + QLatin1String(names[i].suffix))
            .bind(t.bis, QStringLiteral("ED_Bis") + QLatin1String(names[i].suffix))
            .bind(t.table, QLatin1String(names[i].table))
            .bind(t.grid, QLatin1String(names[i].grid))
            .bind(t.bar, QLatin1String(names[i].bar));
    }
    // The third footer is looked up rather than bound, so it may be missing; FormCreate() insists
    // on it only when lifeTimeFooter is set.
    PAN_Footer3 = qobject_cast<QWidget*>(forms::findComponent(this, QStringLiteral("PAN_Footer3")));
    LA_Footer3A = qobject_cast<QLabel*>(forms::findComponent(this, QStringLiteral("LA_Footer3A")));
    LA_Footer3B = qobject_cast<QLabel*>(forms::findComponent(this, QStringLiteral("LA_Footer3B")));
    LA_Footer3C = qobject_cast<QLabel*>(forms::findComponent(this, QStringLiteral("LA_Footer3C")));
    QObject* tabs = forms::findComponent(this, QStringLiteral("TC_1"));
    // dynamic_cast leaves TC_1 null when the component is not a tab control; FormCreate() rejects
    // that.
    TC_1 = dynamic_cast<forms::TTabControlWidget*>(tabs);
}

void TAccountForm::FormCreate()
{
    // Design checks come first, so a design without these parts fails before anything is wired.
    if (!TC_1)
        throw EVamo(QStringLiteral("TAccountForm: TC_1 is no tab control"));
    if (cfg_.lifeTimeFooter && !(PAN_Footer3 && LA_Footer3A && LA_Footer3B && LA_Footer3C))
        throw EVamo(QStringLiteral("TAccountForm: the design has no third footer"));
    MasterParts p;
    p.table = TA_Kst;
    p.source = DS_Kst;
    p.navBar = pNavBar1;
    p.listGrid = GR_Auswahl;
    p.filterEdit = ED_Filter;
    p.keyEdit = ED_Key;
    p.tabs = TC_1;
    p.outerPages = PG_0;
    p.innerPages = PG_1;
    p.statusBar = StatusBar1;
    p.tableName = cfg_.table;
    p.keyField = cfg_.keyField;
    p.filterTable = cfg_.masterTable;
    p.groupSuffix = cfg_.groupSuffix;
    p.sortCaption = cfg_.sortCaption;
    p.helpKeyword = cfg_.helpKeyword;
    p.unitKey = cfg_.unitKey;
    p.deleteUnitKey = cfg_.deleteUnitKey;
    p.textKey = cfg_.textKey;
    p.descriptionFields = {QStringLiteral("BEZEICH1"), QStringLiteral("BEZEICH2")};
    // The parameter is the key field in lower case, e.g. "kstnr" or "ktrnr".
    const QString keyParam = cfg_.keyField.toLower();
    // Cost centre: "\"K\"||FloatToStr(:kstnr)". Cost object: "\"T\"||:ktrnr". This is the account
    // key as the count statements compare it.
    const QString keyExpr = cfg_.textKey ? QStringLiteral("\"%1\"||:%2").arg(cfg_.letter).arg(keyParam)
                                         : QStringLiteral("\"%1\"||FloatToStr(:%2)").arg(cfg_.letter).arg(keyParam);
    // Cost objects use deleteUnitKey "kostentaeger_"; cost centres have none and fall back to
    // unitKey.
    p.deleteLinks = accountDeleteLinks(cfg_.letter, keyExpr, keyParam,
                                       cfg_.deleteUnitKey.isEmpty() ? cfg_.unitKey : cfg_.deleteUnitKey);
    p.deleteKeyParam = cfg_.keyField;
    // The cost centres print their cost and quantity reports under names of their own; every report of the cost
    // objects is the prefix and the menu caption.
    if (cfg_.letter == u'K')
        p.reports = {{QStringLiteral("Grafik"), QStringLiteral("KKostenbericht Grafik*.fr4")},
                     {QStringLiteral("Kosten-Bericht"), QStringLiteral("KKostenbericht.fr4")},
                     {QStringLiteral("Gesamt-Kosten"), QStringLiteral("KKostenbericht Gesamt.fr4")},
                     {QStringLiteral("Mengen"), QStringLiteral("KMengen Bericht Gesamt.fr4")}};
    p.reportPrefix = cfg_.reportPrefix;
    p.copy = {cfg_.table,
              keyParam,
              windowTitle(),
              QStringLiteral("ANLAGE,ANZZUSCH,ANZVERRECH,ANZVERTEIL,ANZUMLAGE,ANZABGRENZ,UEBBED,UEBDATUM"),
              {},
              ED_Key->EditMask(),
              {},
              // The copy of an account with its dependants, when the program has it; else the plain copy.
              forms::formClassFactory(QStringLiteral("TStammKstKtrKopieren")) ? QStringLiteral("TStammKstKtrKopieren")
                                                                               : QStringLiteral("TStammKopieren")};
    // setupPattern() must precede wireAccountDelete(), which wraps the BeforeDelete the pattern
    // sets.
    setupPattern(p);
    wireAccountDelete();

    PG_0->setCurrentIndex(0);
    PG_1->setCurrentIndex(0);
    PC_Kosten->setCurrentIndex(0);
    TA_Leistung->SetTreeFields(QStringLiteral("OWNER"), QStringLiteral("PARENT"));
    // The activity tab and all five allocation tabs show trees linked through OWNER and PARENT.
    for (AllocationTab& t : allocations)
        t.table->SetTreeFields(QStringLiteral("OWNER"), QStringLiteral("PARENT"));
    // The archive memory table gets its attachment fields defined before it is created and opened.
    datamodule::TDM_Vamo::DefineAttachmentFields(TA_Archiv->FieldDefs());
    TA_Archiv->CreateTable();
    TA_Archiv->Open();

    QStringList tables;
    // If reading the table names fails, the list stays empty and the staff field and its label are
    // hidden.
    controls::runGuarded([&] { TA_Kst->GetTableNames(tables, false); });
    hasPersonal_ = tables.contains(QStringLiteral("PERSONAL"), Qt::CaseInsensitive);
    ED_PERSONALNR->setVisible(hasPersonal_);
    LA_KstLeiter->setVisible(hasPersonal_);

    // The number's button opens the list instead of the lookup.
    ED_Key->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
        // Setting ok to false suppresses the edit's default button action; the button shows tab 0
        // instead.
        ok = false;
        ShowTab(0);
    };

    // The chart button shows the chart page with the chart of the costs, or the table again.
    connect(CB_ChartKosten, &QAbstractButton::clicked, this, [this] { controls::runGuarded([this] { UpdateCostChart(); }); });

    wireGridKeys(GR_Kosten, [this] { OpenCosts(); }, {}, {});
    wireGridKeys(GR_Plaetze, [this] { OpenChild(); }, {}, {});
    wireGridKeys(GR_Leistung, [this] { OpenActivity(); }, [this] { AddActivity(); }, [this] { DeleteActivity(); });
    wireGridKeys(GR_Planung, [this] { OpenPlan(); }, [this] { AddPlan(); }, [this] { DeletePlanYear(); });
    for (const AllocationTab& t : allocations) {
        // The kind is copied into each lambda, so every grid keeps its own letter after the loop
        // ends.
        const QChar k = t.kind;
        wireGridKeys(t.grid, [this, k] { OpenAllocationRow(k); }, [this, k] { AddAllocationRow(k); },
                     [this, k] { DeleteAllocationNode(k); });
    }
    wireGridKeys(GR_Doku, [this] { datamodule::DM_Vamo().ShowAttachment(*TA_Archiv, this, TA_Kst); },
                 [this] { datamodule::DM_Vamo().AddAttachment(*TA_Archiv, this, *TA_Kst, cfg_.masterTable, cfg_.keyField); },
                 [this] { datamodule::DM_Vamo().DeleteAttachment(*TA_Archiv, *TA_Kst); });

    // The small bars: INSERT and DELETE are the tab's own actions.
    const auto barActions = [this](grid::TsNavBar* bar, grid::TsGrid* grid) {
        bar->OnButtonClick = [this, grid](QObject* sender, bool& ok) {
            // A sender without a name, or any word other than INSERT or DELETE, leaves ok
            // unchanged, so the bar's default handling goes on.
            const QString word = sender ? sender->objectName().toUpper() : QString();
            const GridKeys keys = gridKeys_.value(grid);
            // The bar button is taken over only when the grid has that action; otherwise the bar
            // behaves as usual.
            if (word == QLatin1String("INSERT") && keys.insert) {
                ok = false;
                keys.insert();
            } else if (word == QLatin1String("DELETE") && keys.remove) {
                ok = false;
                keys.remove();
            }
        };
    };
    barActions(NV_Leistung, GR_Leistung);
    barActions(NV_Planung, GR_Planung);
    barActions(NV_Anlagen, GR_Doku);
    for (const AllocationTab& t : allocations)
        barActions(t.bar, t.grid);
}

void TAccountForm::FormInit()
{
    // Outside design mode, the costs and children grids take the button colour as their base
    // colour.
    if (BasisDefs().GetValue(QStringLiteral("Designmodus")) != QLatin1String("1"))
        for (grid::TsGrid* g : {GR_Kosten, GR_Plaetze}) {
            QPalette p = g->palette();
            p.setColor(QPalette::Base, p.color(QPalette::Button));
            g->setPalette(p);
        }
    // The pattern's initialisation runs before prepareTabs().
    TMasterForm::FormInit();
    prepareTabs();
}

QString TAccountForm::LoadedKtnr() const
{
    if (!HasLoadedKey())
        return {};
    // Empty when no record is loaded; otherwise the letter is prefixed to the key text.
    return cfg_.letter + LoadedKeyText();
}

void TAccountForm::LoadDetails()
{
    // Clears the cached computed names, so they are looked up again for the new record.
    computed_.clear();
    if (ED_Kosten->ItemIndex() != 0 && !ED_Kosten->Items().isEmpty()) {
        // The combo is reset to its first item with its change handler detached, so the reset does
        // not start a load of its own before LoadCosts() runs.
        const auto change = ED_Kosten->OnComboChange;
        ED_Kosten->OnComboChange = nullptr;
        ED_Kosten->SelectItem(0);
        ED_Kosten->OnComboChange = change;
    }
    // The second argument is the suffix of the error's translation key, appended to unitKey.
    guardedLoad(QStringLiteral("989"), [this] { LoadCosts(); });
    guardedLoad(QStringLiteral("1019"), [this] { LoadChildren(); });
    guardedLoad(QStringLiteral("1044"), [this] { LoadActivities(); });
    // Plan, allocations and attachments are not guarded, so a failure there ends the detail load.
    LoadPlan();
    for (const AllocationTab& t : allocations)
        LoadAllocations(t.kind);
    LoadAttachments();
}

void TAccountForm::guardedLoad(const QString& key, const std::function<void()>& load)
{
    // Without catchTabFailures, a failure propagates unchanged to the caller.
    if (!cfg_.catchTabFailures) {
        load();
        return;
    }
    try {
        load();
    } catch (const std::exception& e) {
        // The shared query stays usable for the other tabs.
        controls::runGuarded([] { datamodule::DM_Vamo().TA_SQL.Close(); });
        controls::showActionError(e, QStringLiteral("!S"), windowTitle(), QStringLiteral("%s"), cfg_.unitKey + key,
                                  {QString::fromUtf8(e.what())});
    }
}

bool TAccountForm::tabHasContent(int tab) const
{
    static const char* const counts[] = {"ANZABGRENZ", "ANZZUSCH", "ANZVERRECH", "ANZVERTEIL", "ANZUMLAGE"};
    // Tabs 6 to 10 map to the allocation counts in A, Z, R, V, U order; e.g. tab 7 reads ANZZUSCH
    // and has content when it is above 0.
    if (tab >= 6 && tab <= 10) {
        const TField* f = TA_Kst->FindField(QLatin1String(counts[tab - 6]));
        // A missing count field counts as no content.
        return f && f->AsInteger() > 0;
    }
    if (tab == 11) {
        const TField* f = TA_Kst->FindField(QStringLiteral("ANLAGE"));
        // The attachment tab has content when ANLAGE holds more than blanks.
        return f && !f->AsString().trimmed().isEmpty();
    }
    return false;
}

void TAccountForm::navBarClick(const QString& word, bool& ok)
{
    // Adds nothing to the pattern's handling.
    TMasterForm::navBarClick(word, ok);
}

void TAccountForm::wireGridKeys(grid::TsGrid* grid, std::function<void()> open, std::function<void()> insert,
                                   std::function<void()> remove)
{
    // Wiring the same grid again replaces its actions.
    gridKeys_.insert(grid, {std::move(open), std::move(insert), std::move(remove)});
    grid->installEventFilter(this);
    // Mouse events reach the viewport rather than the grid, so the viewport is watched too.
    grid->viewport()->installEventFilter(this);
}

bool TAccountForm::eventFilter(QObject* watched, QEvent* e)
{
    QObject* grid = watched;
    // An event on a viewport is mapped to its parent grid.
    if (!gridKeys_.contains(grid) && watched->parent() && gridKeys_.contains(watched->parent()))
        grid = watched->parent();
    if (gridKeys_.contains(grid)) {
        const GridKeys keys = gridKeys_.value(grid);
        // A double-click on either the grid or its viewport opens; without an open action the
        // event passes on.
        if (e->type() == QEvent::MouseButtonDblClick && keys.open) {
            controls::runGuarded(keys.open);
            return true;
        }
        // Keys count only when they arrive at the grid itself.
        if (e->type() == QEvent::KeyPress && watched == grid) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            const std::function<void()>* action = key == Qt::Key_Return || key == Qt::Key_Enter ? &keys.open
                                                  : key == Qt::Key_Insert                      ? &keys.insert
                                                  : key == Qt::Key_Delete                      ? &keys.remove
                                                                                               : nullptr;
            // Ins and Del add and delete as the bar's INSERT and DELETE do: only where the form's level allows it.
            const char* word = action == &keys.insert ? "INSERT" : action == &keys.remove ? "DELETE" : nullptr;
            // A denied Ins or Del is consumed, so the grid does not handle it either.
            if (word && !grid::navActionAllowed(QLatin1String(word), GetRecht()))
                return true;
            if (action && *action) {
                controls::runGuarded(*action);
                return true;
            }
        }
        // Other events on a wired grid go to the grid, not to the pattern's filter.
        return false;
    }
    return TMasterForm::eventFilter(watched, e);
}

} // namespace vamo::masterdata
