#pragma once
// TKKostenstellen: the cost-centre form. The list and master record of table KST on the master-data pattern, and
// the detail tabs of a cost centre: costs, child cost centres, activities, plan costs, the five kinds of
// allocation rows and the attached documents. Each tab is loaded through the data module's shared query into its
// memory table; the tabs load together on the edit page when the record changed, and a tab reloads itself when
// one of its own selection fields changes.
#include "masterdata/pattern/CostChart.h"
#include "masterdata/pattern/TMasterForm.h"

#include <QHash>

class QLabel;
class QAbstractButton;
class QPanel;
class QTabWidget;
class QWidget;
class TDataSource;
class TMemTable;
class TsEdit;
class TsMemo;
class TsTable;
class TsText;

namespace vamo::masterdata {

class TKKostenstellen : public TMasterForm {
    Q_OBJECT
public:
    explicit TKKostenstellen(QWidget* owner = nullptr);
    ~TKKostenstellen() override;

    // --- Components of the design
    TsTable* TA_Kst = nullptr;
    TDataSource* DS_Kst = nullptr;
    grid::TsNavBar* pNavBar1 = nullptr;
    forms::TTabControlWidget* TC_1 = nullptr;
    QTabWidget* PG_0 = nullptr;
    QTabWidget* PG_1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsEdit* ED_Filter = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    TsEdit* ED_KSTNR = nullptr;
    TsEdit* ED_PERSONALNR = nullptr;
    QLabel* LA_KstLeiter = nullptr;
    TsText* CDT_Pers = nullptr;
    // Costs
    TsEdit* ED_Kosten = nullptr;
    TsEdit* ED_Spalten = nullptr;
    TsEdit* ED_Kost1 = nullptr;
    TsEdit* ED_Kost2 = nullptr;
    TsEdit* ED_Von = nullptr;
    TsEdit* ED_Bis = nullptr;
    QAbstractButton* CB_ChartKosten = nullptr;
    QTabWidget* PC_Kosten = nullptr;
    QWidget* PAN_Footer2 = nullptr;
    QLabel* LA_Footer2 = nullptr;
    QLabel* LA_Footer2Abs = nullptr;
    QLabel* LA_Footer2Pct = nullptr;
    TMemTable* TA_Kosten = nullptr;
    grid::TsGrid* GR_Kosten = nullptr;
    // Children
    TsEdit* ED_Von2 = nullptr;
    TsEdit* ED_Bis2 = nullptr;
    TMemTable* TA_Plaetze = nullptr;
    grid::TsGrid* GR_Plaetze = nullptr;
    // Activities
    TsEdit* ED_LVon = nullptr;
    TsEdit* ED_LBis = nullptr;
    TMemTable* TA_Leistung = nullptr;
    grid::TsGrid* GR_Leistung = nullptr;
    grid::TsNavBar* NV_Leistung = nullptr;
    // Plan
    TsEdit* ED_Plan = nullptr;
    TsEdit* ED_Von3 = nullptr;
    TsEdit* ED_Bis3 = nullptr;
    TMemTable* TA_Planung = nullptr;
    grid::TsGrid* GR_Planung = nullptr;
    grid::TsNavBar* NV_Planung = nullptr;
    // Allocations, by kind letter A, Z, R, V, U
    struct AllocationTab {
        QChar kind;
        QWidget* page = nullptr;
        TsEdit* von = nullptr;
        TsEdit* bis = nullptr;
        TMemTable* table = nullptr;
        grid::TsGrid* grid = nullptr;
        grid::TsNavBar* bar = nullptr;
    };
    std::vector<AllocationTab> allocations;
    // Attachments
    TMemTable* TA_Archiv = nullptr;
    grid::TsGrid* GR_Doku = nullptr;
    grid::TsNavBar* NV_Anlagen = nullptr;

    // The embedded chart form of the costs (created when the chart page is first shown).
    chart::TFSChart* CostChart() const { return chart_; }

    bool hasPersonal() const { return hasPersonal_; }
    // The account key of the loaded cost centre ("K" and the number).
    QString LoadedKtnr() const;

    // --- The detail tabs
    void LoadCosts();
    void UpdateCostChart();
    void LoadChildren();
    void LoadActivities();
    void AddActivity();
    void DeleteActivity();
    void OpenActivity();
    void LoadPlan();
    void ReloadPlan();
    void AddPlan();
    void DeletePlanYear();
    void OpenPlan();
    void LoadAllocations();
    void LoadAllocations(QChar kind);
    void ReloadAllocations(QChar kind);
    void AddAllocationRow(QChar kind);
    void OpenAllocationRow(QChar kind);
    void DeleteAllocationNode(QChar kind);
    void OpenCosts();
    void OpenChild();
    void LoadAttachments();
    // The footer row 2 texts of the costs tab as shown (label, absolute, percentage).
    QStringList CostFooter2Texts() const;
    // The names of the computed cells (koartbez, leistbez) as loaded.
    QString ComputedText(const QString& kind, const QVariant& key);
    const AllocationTab* allocationTab(QChar kind) const;

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    void LoadDetails() override;
    bool tabHasContent(int tab) const override;
    void navBarClick(const QString& word, bool& ok) override;

private:
    void prepareTabs();
    // Loads a statement through the shared query into the memory table; extra text fields are added.
    void loadInto(TMemTable& target, const QString& sql, const std::function<void(TsTable&)>& bind,
                  const QStringList& extraTextFields = {});
    // Fills a text column of every row with the computed text of its key column.
    void fillComputed(TMemTable& table, const QString& target, const QString& kind, const QString& keyField);
    // The lookup list "zqGridBtn.dll" below a grid; the unmasked reply (empty when cancelled).
    QString lookupBelow(grid::TsGrid* grid, const QString& ret, const QString& dialog);
    void wireGridKeys(grid::TsGrid* grid, std::function<void()> open, std::function<void()> insert,
                      std::function<void()> remove);
    bool eventFilter(QObject* watched, QEvent* e) override;

    bool hasPersonal_ = false;
    QPointer<chart::TFSChart> chart_;
    QHash<QString, QString> computed_;
    struct GridKeys {
        std::function<void()> open, insert, remove;
    };
    QHash<QObject*, GridKeys> gridKeys_;
};

// Registers the form class "TKKostenstellen" and its built-in design.
void registerKostenstellenForm();

} // namespace vamo::masterdata
