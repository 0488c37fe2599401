#pragma once
// TAccountForm: the part the cost-centre and the cost-object form share, configured by the kind of account. The
// list and master record of table KST or KTR on the master-data pattern, and the detail tabs of an account: costs, child cost centres, activities, plan costs, the five kinds of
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

class AccountDelete;

// What makes the part a cost-centre or a cost-object form.
struct AccountConfig {
    QChar letter;            // of the account key: 'K' or 'T'
    QString table;           // as the list statement names it: "kst", "ktr"
    QString masterTable;     // "KST", "KTR" (report filter, attachments)
    QString keyField;        // "KSTNR", "KTRNR"
    QString keyEdit;         // component of the number: "ED_KSTNR", "ED_KTRNR"
    bool textKey = false;    // KTRNR is a text, KSTNR a number
    QString groupSuffix;     // after each filter word's group
    QString sortCaption;     // "Kostenstelle", "Kostenträger"
    QString helpKeyword;     // "Kostenstellen", "Kostenträger"
    QString unitKey;         // family of the translation keys
    QString deleteUnitKey;   // family of the delete check's keys, when not unitKey
    QString footerKeyFamily; // family of the cost footer's label keys
    QString reportPrefix;    // "KKostenstellen "
    QString chartPanel;      // "PAN_Chart", "PAN_Chart1"
    QString accountWord;     // in the question before an activity is removed
    QString kzkoart;         // the costs procedure's cost-type flag as the statement writes it
    bool lifeTimeFooter = false;   // third footer of the costs with the values over the account's life time
    bool catchTabFailures = false; // a failing costs, children or activities load is shown, the others go on
};

AccountConfig costCentreConfig();
AccountConfig costObjectConfig();

class TAccountForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TAccountForm(const AccountConfig& config, QWidget* owner = nullptr);
    ~TAccountForm() override;

    const AccountConfig& config() const { return cfg_; }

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
    TsEdit* ED_Key = nullptr; // ED_KSTNR or ED_KTRNR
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
    QWidget* PAN_Footer3 = nullptr; // life time (cost objects)
    QLabel* LA_Footer3A = nullptr;
    QLabel* LA_Footer3B = nullptr;
    QLabel* LA_Footer3C = nullptr;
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
    // The account key of the loaded record ("K" or "T" and the number).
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
    // The third footer (life time) as shown: WERTA, WERTB, WERTC; empty when hidden.
    QStringList CostFooter3Texts() const;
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
    void wireAccountDelete();
    void loadLifeTimeFooter();
    // Runs one tab's load; with catchTabFailures a failure is shown (key) and the record load goes on.
    void guardedLoad(const QString& key, const std::function<void()>& load);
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

    AccountConfig cfg_;
    std::unique_ptr<AccountDelete> deleter_;
    bool hasPersonal_ = false;
    QPointer<chart::TFSChart> chart_;
    QHash<QString, QString> computed_;
    struct GridKeys {
        std::function<void()> open, insert, remove;
    };
    QHash<QObject*, GridKeys> gridKeys_;
};

} // namespace vamo::masterdata
