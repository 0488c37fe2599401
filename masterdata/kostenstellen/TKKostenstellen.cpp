#include "masterdata/kostenstellen/TKKostenstellen.h"

#include "framework/controls/ControlClasses.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/forms/Component.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TabControl.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/GridClasses.h"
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

// Outside any namespace, as the resource initialiser requires.
static void initKostenstellenDesigns() { Q_INIT_RESOURCE(kostenstellen_designs); }

namespace vamo::masterdata {

TKKostenstellen::TKKostenstellen(QWidget* owner) : TMasterForm(owner)
{
    controls::ensureControlClasses();
    table::ensureTableClasses();
    grid::ensureGridClasses();
}

TKKostenstellen::~TKKostenstellen()
{
    if (TA_Kst && (TA_Kst->State() == dsEdit || TA_Kst->State() == dsInsert))
        controls::runGuarded([this] { TA_Kst->Cancel(); });
}

void TKKostenstellen::registerHandlers(forms::HandlerTable&) {}

void TKKostenstellen::bindFields(forms::ComponentBinder& b)
{
    QWidget* pageA = nullptr;
    QWidget* pageZ = nullptr;
    QWidget* pageR = nullptr;
    QWidget* pageV = nullptr;
    QWidget* pageU = nullptr;
    allocations = {{QLatin1Char('A')}, {QLatin1Char('Z')}, {QLatin1Char('R')}, {QLatin1Char('V')}, {QLatin1Char('U')}};
    b.bind(TA_Kst, QStringLiteral("TA_Kst"))
        .bind(DS_Kst, QStringLiteral("DS_Kst"))
        .bind(pNavBar1, QStringLiteral("pNavBar1"))
        .bind(PG_0, QStringLiteral("PG_0"))
        .bind(PG_1, QStringLiteral("PG_1"))
        .bind(StatusBar1, QStringLiteral("StatusBar1"))
        .bind(ED_Filter, QStringLiteral("ED_Filter"))
        .bind(GR_Auswahl, QStringLiteral("GR_Auswahl"))
        .bind(ED_KSTNR, QStringLiteral("ED_KSTNR"))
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
        b.bind(t.von, QStringLiteral("ED_Von") + QLatin1String(names[i].suffix))
            .bind(t.bis, QStringLiteral("ED_Bis") + QLatin1String(names[i].suffix))
            .bind(t.table, QLatin1String(names[i].table))
            .bind(t.grid, QLatin1String(names[i].grid))
            .bind(t.bar, QLatin1String(names[i].bar));
    }
    QObject* tabs = forms::findComponent(this, QStringLiteral("TC_1"));
    TC_1 = dynamic_cast<forms::TTabControlWidget*>(tabs);
}

void TKKostenstellen::FormCreate()
{
    if (!TC_1)
        throw EVamo(QStringLiteral("TKKostenstellen: TC_1 is no tab control"));
    MasterParts p;
    p.table = TA_Kst;
    p.source = DS_Kst;
    p.navBar = pNavBar1;
    p.listGrid = GR_Auswahl;
    p.filterEdit = ED_Filter;
    p.keyEdit = ED_KSTNR;
    p.tabs = TC_1;
    p.outerPages = PG_0;
    p.innerPages = PG_1;
    p.statusBar = StatusBar1;
    p.tableName = QStringLiteral("kst");
    p.keyField = QStringLiteral("KSTNR");
    p.filterTable = QStringLiteral("KST");
    p.groupSuffix = QStringLiteral(" and KSTNR > 0 ");
    p.sortCaption = QStringLiteral("Kostenstelle");
    p.unitKey = QStringLiteral("kostenstellen_");
    p.descriptionFields = {QStringLiteral("BEZEICH1"), QStringLiteral("BEZEICH2")};
    p.deleteLinks = accountDeleteLinks(QStringLiteral("\"K\"||FloatToStr(:kstnr)"), p.unitKey);
    p.deleteKeyParam = QStringLiteral("KSTNR");
    p.reports = {{QStringLiteral("Grafik"), QStringLiteral("KKostenbericht Grafik*.fr4")},
                 {QStringLiteral("Kosten-Bericht"), QStringLiteral("KKostenbericht.fr4")},
                 {QStringLiteral("Gesamt-Kosten"), QStringLiteral("KKostenbericht Gesamt.fr4")},
                 {QStringLiteral("Mengen"), QStringLiteral("KMengen Bericht Gesamt.fr4")}};
    p.reportPrefix = QStringLiteral("KKostenstellen ");
    p.copy = {QStringLiteral("kst"),
              QStringLiteral("kstnr"),
              windowTitle(),
              QStringLiteral("ANLAGE,ANZZUSCH,ANZVERRECH,ANZVERTEIL,ANZUMLAGE,ANZABGRENZ,UEBBED,UEBDATUM"),
              {},
              ED_KSTNR->EditMask(),
              {},
              // The copy of a cost centre with its allocation rows, when the program has it; else the plain copy.
              forms::formClassFactory(QStringLiteral("TStammKstKtrKopieren")) ? QStringLiteral("TStammKstKtrKopieren")
                                                                               : QStringLiteral("TStammKopieren")};
    setupPattern(p);

    PG_0->setCurrentIndex(0);
    PG_1->setCurrentIndex(0);
    PC_Kosten->setCurrentIndex(0);
    TA_Leistung->SetTreeFields(QStringLiteral("OWNER"), QStringLiteral("PARENT"));
    for (AllocationTab& t : allocations)
        t.table->SetTreeFields(QStringLiteral("OWNER"), QStringLiteral("PARENT"));
    datamodule::TDM_Vamo::DefineAttachmentFields(TA_Archiv->FieldDefs());
    TA_Archiv->CreateTable();
    TA_Archiv->Open();

    QStringList tables;
    controls::runGuarded([&] { TA_Kst->GetTableNames(tables, false); });
    hasPersonal_ = tables.contains(QStringLiteral("PERSONAL"), Qt::CaseInsensitive);
    ED_PERSONALNR->setVisible(hasPersonal_);
    LA_KstLeiter->setVisible(hasPersonal_);

    // The number's button opens the list instead of the lookup.
    ED_KSTNR->OnButtonClick = [this](TsCustomEdit*, const QString&, bool& ok) {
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
        const QChar k = t.kind;
        wireGridKeys(t.grid, [this, k] { OpenAllocationRow(k); }, [this, k] { AddAllocationRow(k); },
                     [this, k] { DeleteAllocationNode(k); });
    }
    wireGridKeys(GR_Doku, [this] { datamodule::DM_Vamo().ShowAttachment(*TA_Archiv, this, TA_Kst); },
                 [this] { datamodule::DM_Vamo().AddAttachment(*TA_Archiv, this, *TA_Kst, QStringLiteral("KST"), QStringLiteral("KSTNR")); },
                 [this] { datamodule::DM_Vamo().DeleteAttachment(*TA_Archiv, *TA_Kst); });

    // The small bars: INSERT and DELETE are the tab's own actions.
    const auto barActions = [this](grid::TsNavBar* bar, grid::TsGrid* grid) {
        bar->OnButtonClick = [this, grid](QObject* sender, bool& ok) {
            const QString word = sender ? sender->objectName().toUpper() : QString();
            const GridKeys keys = gridKeys_.value(grid);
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

void TKKostenstellen::FormInit()
{
    if (BasisDefs().GetValue(QStringLiteral("Designmodus")) != QLatin1String("1"))
        for (grid::TsGrid* g : {GR_Kosten, GR_Plaetze}) {
            QPalette p = g->palette();
            p.setColor(QPalette::Base, p.color(QPalette::Button));
            g->setPalette(p);
        }
    TMasterForm::FormInit();
    prepareTabs();
}

QString TKKostenstellen::LoadedKtnr() const
{
    return ktools::KostenstelleKtnr(qint64(LoadedKeyValue()));
}

void TKKostenstellen::LoadDetails()
{
    computed_.clear();
    if (ED_Kosten->ItemIndex() != 0 && !ED_Kosten->Items().isEmpty()) {
        const auto change = ED_Kosten->OnComboChange;
        ED_Kosten->OnComboChange = nullptr;
        ED_Kosten->SelectItem(0);
        ED_Kosten->OnComboChange = change;
    }
    LoadCosts();
    LoadChildren();
    LoadActivities();
    LoadPlan();
    for (const AllocationTab& t : allocations)
        LoadAllocations(t.kind);
    LoadAttachments();
}

bool TKKostenstellen::tabHasContent(int tab) const
{
    static const char* const counts[] = {"ANZABGRENZ", "ANZZUSCH", "ANZVERRECH", "ANZVERTEIL", "ANZUMLAGE"};
    if (tab >= 6 && tab <= 10) {
        const TField* f = TA_Kst->FindField(QLatin1String(counts[tab - 6]));
        return f && f->AsInteger() > 0;
    }
    if (tab == 11) {
        const TField* f = TA_Kst->FindField(QStringLiteral("ANLAGE"));
        return f && !f->AsString().trimmed().isEmpty();
    }
    return false;
}

void TKKostenstellen::navBarClick(const QString& word, bool& ok)
{
    TMasterForm::navBarClick(word, ok);
}

void TKKostenstellen::wireGridKeys(grid::TsGrid* grid, std::function<void()> open, std::function<void()> insert,
                                   std::function<void()> remove)
{
    gridKeys_.insert(grid, {std::move(open), std::move(insert), std::move(remove)});
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
}

bool TKKostenstellen::eventFilter(QObject* watched, QEvent* e)
{
    QObject* grid = watched;
    if (!gridKeys_.contains(grid) && watched->parent() && gridKeys_.contains(watched->parent()))
        grid = watched->parent();
    if (gridKeys_.contains(grid)) {
        const GridKeys keys = gridKeys_.value(grid);
        if (e->type() == QEvent::MouseButtonDblClick && keys.open) {
            controls::runGuarded(keys.open);
            return true;
        }
        if (e->type() == QEvent::KeyPress && watched == grid) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            const std::function<void()>* action = key == Qt::Key_Return || key == Qt::Key_Enter ? &keys.open
                                                  : key == Qt::Key_Insert                      ? &keys.insert
                                                  : key == Qt::Key_Delete                      ? &keys.remove
                                                                                               : nullptr;
            if (action && *action) {
                controls::runGuarded(*action);
                return true;
            }
        }
        return false;
    }
    return TMasterForm::eventFilter(watched, e);
}

void registerKostenstellenForm()
{
    static const bool done = [] {
        initKostenstellenDesigns();
        forms::registerFormClass(QStringLiteral("TKKostenstellen"), [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
            return forms::TsForm::create<TKKostenstellen>(owner, maskName);
        });
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
