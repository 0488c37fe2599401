#pragma once
#include <optional>
// The plan-cost editor of one account and one cost type ("Plankosten", or "Alternativ-Plankosten" for APLAN):
// the presets row of K_PLANVOR for the keys ktnr, koartnr and kostendef (TA_PLANVOR), the 13 fiscal periods of
// the editor's own K_AUTOBUCH lines (TA_PLAN, in memory), the calculation of the periods from totals by the entry
// methods, and saving: the presets row and the periods changed in the editor in one transaction (a period whose
// amounts are both within ±0.001 is deleted). The edit that takes the presets row's lock first shows the periods
// another operator saved since they were read (postings/SavedPeriods.h); periods not changed here are not
// written. A save refused because another operator inserted the presets row meanwhile reads that row and edits
// it, so that the next save stores what was changed here. Only the editor's lines (JOURNALNR 0, POSNR 0) of the current fiscal year are read, written or deleted;
// lines derived from postings and lines of other fiscal years stay as they are.
//
// Start value (Name=Value lines): ktnr, koartnr, kostendef; an account beginning with "A" is the plan of an
// accrual definition (cost type 0, no presets row of its own, no cost-split panel). An embedding form may hide
// NV_Verteil, PAN_Berechnung and the status bar and call LoadPlan(true) after changing the start value; without
// PAN_Berechnung the grid is read-only.
#include "framework/forms/TsForm.h"
#include "postings/plan/PlanCalc.h"

#include <QStringList>
#include <functional>
#include <memory>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QStatusBar;
class QToolButton;
class TDataSource;
class TMemTable;
class TsCheck;
class TsEdit;
class TsTable;
class TsText;
class TField;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::table {
class RowSave;
}

namespace vamo::postings::plan {

using PlanPeriods = std::array<PeriodAmounts, 13>; // fiscal periods 1..13

class TKPeriodenPlanung : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKPeriodenPlanung(QWidget* owner = nullptr);
    ~TKPeriodenPlanung() override;

    // (Re)initialises the form from the start value; with reload the periods, the presets row and the client's
    // presets are read again. A start value without ktnr, koartnr or kostendef closes the form silently.
    void LoadPlan(bool reload);
    // Writes the presets row and the periods changed in the editor in one transaction; false after a shown error
    // (nothing written, the presets row stays in edit).
    bool Save();

    void FormInit() override;

    // The state of the form beside its components.
    int CostSplit = 0;
    double CostTypeVariator = 0;
    QChar FixedSeasonalMode = QLatin1Char('M');
    QStringList DefaultList; // Name=Value lines that fill a new presets row

    // Components of the design.
    grid::TsNavBar* NV_Verteil = nullptr;
    QToolButton* SB_Vorgabe = nullptr;
    QWidget* PAN_Kopf = nullptr;
    TsText* TX_1 = nullptr;
    TsText* TX_1bez = nullptr;
    TsText* TX_2 = nullptr;
    TsText* CT_KoartBez = nullptr;
    QWidget* PAN_Plan = nullptr;
    QLabel* LA_KoartAufteil = nullptr;
    TsCheck* CB_Variator = nullptr;
    grid::TsGrid* GR_Kost = nullptr;
    QWidget* PAN_Berechnung = nullptr;
    TsEdit* ED_Einstell = nullptr;
    TsEdit* ED_Variator = nullptr;
    QLabel* LA_VarText = nullptr;
    QLabel* LA_Var = nullptr;
    QLabel* LA_FixText = nullptr;
    QLabel* LA_Fix = nullptr;
    TsEdit* ED_Saison = nullptr;
    TsEdit* ED_Von = nullptr;
    TsEdit* ED_Bis = nullptr;
    TsEdit* ED_Bezug = nullptr;
    TsEdit* ED_VarBetr = nullptr;
    TsEdit* ED_FixBetr = nullptr;
    TsEdit* ED_BetragGes = nullptr;
    QToolButton* SB_Berechnen = nullptr;
    QStatusBar* StatusBar = nullptr;
    TsTable* TA_PLANVOR = nullptr;
    TDataSource* DS_PLANVOR = nullptr;
    TMemTable* TA_PLAN = nullptr;
    TDataSource* DS_PLAN = nullptr;

    // Handlers of the design.
    void SB_BerechnenClick();
    void SB_VorgabeClick();
    void NV_VerteilButtonClick(QObject* sender, bool& ok);
    void TA_PLANVORBeforePost();
    void TA_PLANVORAfterPost();
    void TA_PLANVORAfterScroll();
    void TA_PLANBeforeEdit();
    void TA_PLANAfterPost();
    void ED_EinstellChange();
    void ED_VariatorChange();
    void ED_BetragGesChange();
    void CB_VariatorClick();
    bool FormCloseQuery();

    // The presets dialog of "&Voreinstellung"; by default TPlanVoreinstellungen shown modally. Tests replace it.
    std::function<void(QWidget* owner)> ShowPresets;

protected:
    void registerHandlers(forms::HandlerTable& handlers) override;
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    class HandlerPause;
    QString startKey(const char* name) const;
    bool isAccrual() const;
    QString koartText() const;
    void readPeriods();
    void openPresets();
    void readClientPresets();
    void buildDefaultList();
    void determineCostSplit();
    void applyFieldRules();
    void applyVariatorRule();
    void applyGrandTotal();
    void recalcFooters();
    void presetsEdit();
    QChar method() const;
    PlanPeriods savedPeriods();
    PlanPeriods shownPeriods();
    void showPeriods(const PlanPeriods& rows);
    void readOthersSaves();
    void showStoredPresets();
    void readOthersPresetsRow();
    PeriodRows periodRows();
    void writePeriodRows(const PeriodRows& rows);
    SeasonalFactors readSeasonalFactors();
    void writePeriods();
    void amountChanged(TField& field);
    void enableControl(QWidget* control, bool on);
    bool cellEditable(const QString& fieldName) const;

    int paused_ = 0;            // LoadPlan runs: the change and data-set handlers are detached
    bool runtimeHandlers_ = false; // ED_BetragGes and ED_Variator react only after the first LoadPlan
    bool amountSync_ = false;   // an amount field is being set from another
    bool closing_ = false;
    PlanPeriods read_;          // the periods as read or last saved; a shown period that differs was changed here
    TMemTable* defaultsRow_ = nullptr; // shown where the level creates no presets row and there is none
    void showPresets(bool defaults);
    TDataSet& shownPresets() const;
    std::optional<QVariantList> untouchedNew_; // the new presets row as the editor filled it, before any input
    QVariantList presetValues() const;
    bool untouched();
    std::unique_ptr<table::RowSave> presets_;
};

// Shows the editor modally with the start text; its return value when the modal result is OK, else empty.
QString ShowPeriodPlanning(QWidget* owner, const QString& startText);


} // namespace vamo::postings::plan
