#pragma once
// "Plan - Bearbeitung": the cost centres and cost objects in a list (page "&Tabelle", with the word filter and the
// title sort of the master forms) and, for the current account, the plan ("&Plankosten") and alternative-plan
// ("&Alternativ-Plankosten") costs per cost type over each page's own period range. From a plan page the period
// editor opens for a cost type (Enter, double click), a cost type is added through the cost-type lookup (Insert,
// the navigator's insert), and a cost type's plan of the page's kind is deleted for months 1 to 12 of the current
// fiscal year (Delete). Start value (optional): "ktnr=<account>" or "verrechnr=<n>" (the account of that
// assignment row) limits the list to one account and shows only the page "&Plankosten" without tabs.
#include "framework/forms/TsForm.h"
#include "framework/table/WordFilter.h"

#include <QString>

class QLabel;
class QStatusBar;
class QTabWidget;
class TDataSource;
class TMemTable;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::postings::plan {

class TFPlanBearbeitung : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFPlanBearbeitung(QWidget* owner = nullptr);
    ~TFPlanBearbeitung() override;

    void FormInit() override;

    // The plan of the current account over the current plan page's range (the alternative-plan page's when it
    // shows, else the plan page's).
    void LoadPlan();
    // LoadPlan keeping the cursor row number.
    void ReloadPlan();
    void ApplyFilter();
    void SortByColumn(int viewColumn);
    // The actions of a plan grid (GR_Planung or GR_APlanung).
    void OpenCostType(grid::TsGrid* grid);
    void AddCostType(grid::TsGrid* grid);
    void DeleteCostType(grid::TsGrid* grid);
    void ShowChangeInfo(grid::TsGrid* grid);
    bool SingleAccount() const { return single_; }
    // The status text of a plan page.
    QString StatusText(grid::TsGrid* grid) const;

    grid::TsNavBar* pNavBar1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TS_Tabelle = nullptr;
    QWidget* TS_Plan = nullptr;
    QWidget* TS_APlan = nullptr;
    QWidget* PAN_Filter = nullptr;
    TsEdit* ED_Filter = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    grid::TsNavBar* sNavBar1 = nullptr;
    grid::TsNavBar* sNavBar2 = nullptr;
    QLabel* LA_Konto1 = nullptr;
    QLabel* LA_Konto2 = nullptr;
    TsEdit* ED_Von = nullptr;
    TsEdit* ED_Bis = nullptr;
    TsEdit* ED_Von2 = nullptr;
    TsEdit* ED_Bis2 = nullptr;
    grid::TsGrid* GR_Planung = nullptr;
    grid::TsGrid* GR_APlanung = nullptr;
    QStatusBar* SB_Plan = nullptr;
    QStatusBar* SB_APlan = nullptr;
    TsTable* TA_Ktnr = nullptr;
    TDataSource* DS_Ktnr = nullptr;
    TMemTable* TA_Plan = nullptr;
    TDataSource* DS_Plan = nullptr;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool alternative() const; // the alternative-plan page shows
    grid::TsGrid* currentPlanGrid() const;
    QString kindOf(const grid::TsGrid* grid) const;
    TsEdit* fromCombo(const grid::TsGrid* grid) const;
    TsEdit* toCombo(const grid::TsGrid* grid) const;
    QString currentKtnr() const;
    QString editorStart(const grid::TsGrid* grid, const QString& koartLine) const;
    void reopenList();
    void showHead();
    void planGridKey(grid::TsGrid* grid, int& key, Qt::KeyboardModifiers mods);

    bool single_ = false;
    bool rangeHandlers_ = false; // the range combos load only once they were filled
    QString baseWhere_;          // the start value's limit ("ktnr = :ktnr"), empty for all accounts
    QString startKtnr_;
    QString appliedFilter_;
    table::WordFilter filter_;
    QString orderField_;
};

} // namespace vamo::postings::plan
