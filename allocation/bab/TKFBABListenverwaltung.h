#pragma once
// TKFBABListenverwaltung ("BAB Listenverwaltung"): the lists of the cost allocation sheet (K_BABLISTEN) in an
// editable grid: number, name and kind. A list saved gets the number range of its lines; a list deleted takes its
// lines, their cost types and surcharges and that number range with it; COPY copies the current list through
// TStammBABKoartKopieren (lists of kind "2" without the choice of dependants). Opened modally by the line form.
#include "allocation/bab/BabLineStore.h"
#include "framework/table/RowDelete.h"
#include "framework/forms/TsForm.h"

#include <memory>

class TDataSource;
class TsTable;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::allocation {

class TKFBABListenverwaltung : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKFBABListenverwaltung(QWidget* owner = nullptr);
    ~TKFBABListenverwaltung() override;

    TsTable* TA_BABLst = nullptr;
    TDataSource* DS_BABLst = nullptr;
    grid::TsGrid* GR_BABListen = nullptr;
    grid::TsNavBar* NV_Verteil = nullptr;

    // COPY: the copy of the current list; the grid moves to the new list.
    void CopyList();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    void closeEvent(QCloseEvent* e) override;

private:
    std::unique_ptr<table::RowDelete> listDelete_;
};

// The list kinds as the grid shows them ("1-Kostenarten BAB", "2-BAB/Kalkulationen") and back.
QString listKindText(const QString& kind);
QString listKindOf(const QString& text);

} // namespace vamo::allocation
