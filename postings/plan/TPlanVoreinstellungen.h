#pragma once
// "Plan Voreinstellungen": the client-wide defaults of the plan presets on the one K_BASIS row (entry method,
// seasonal key, method of the fixed part under seasonal factors, variator, reference). The row is only edited,
// never inserted; while edited it is locked for other operators.
#include "framework/forms/TsForm.h"

class TDataSource;
class TsEdit;
class TsTable;

namespace vamo::grid {
class TsNavBar;
}

namespace vamo::postings::plan {

class TPlanVoreinstellungen : public forms::TsForm {
    Q_OBJECT
public:
    explicit TPlanVoreinstellungen(QWidget* owner = nullptr);
    ~TPlanVoreinstellungen() override;

    // Opens the K_BASIS row; writes are tied to that row's LFDNR.
    void FormInit() override;

    TsTable* TA_Basis = nullptr;
    TDataSource* DS_Basis = nullptr;
    grid::TsNavBar* NV_Verteil = nullptr;
    TsEdit* ED_Einstell = nullptr;
    TsEdit* ED_Saison = nullptr;
    TsEdit* ED_FixBeiSais = nullptr;
    TsEdit* ED_Variator = nullptr;
    TsEdit* ED_Bezug = nullptr;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void closeEvent(QCloseEvent* e) override;
};

} // namespace vamo::postings::plan
