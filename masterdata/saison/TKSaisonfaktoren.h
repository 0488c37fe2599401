#pragma once
// TKSaisonfaktoren: the seasonal keys of table K_SAISON. A header with number and name and a property sheet over
// a working copy of the row with one line per fiscal period and the total; the total follows every edited
// factor, and a save stores the factors of the working copy with GESAMT = PERIODE1 + ... + PERIODE12.
#include "framework/forms/TsForm.h"

class QStatusBar;
class TDataSource;
class TMemTable;
class TsEdit;
class TsTable;
namespace vamo::grid {
class TsDatagrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::masterdata {

class TKSaisonfaktoren : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKSaisonfaktoren(QWidget* owner = nullptr);
    ~TKSaisonfaktoren() override;

    TsTable* TA_Saison = nullptr;
    TDataSource* DS_Saison = nullptr;
    TMemTable* TA_Werte = nullptr;
    TDataSource* DS_Werte = nullptr;
    grid::TsDatagrid* GR_Werte = nullptr;
    grid::TsNavBar* NV_Verteil = nullptr;
    TsEdit* ED_Saisonrnr = nullptr;
    TsEdit* ED_Bezeich = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // Status bar and working copy of the current row.
    void RecordDisplay();
    // The total row from the factor rows of the sheet.
    void RecomputeTotal();
    // Posts a value of the sheet that is still being edited (its field update follows).
    void PostSheet();
    // The text a sheet row shows.
    QString SheetValue(const QString& fieldName) const;
    // Delete with its own question; releases the row's lock.
    void DeleteRecord();
    void CopyRecord();
    void Report(const QString& menuCaption);
    bool FormCloseQuery();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void beforePost();
    void fieldUpdate(TMemTable& sheet);
    bool displaying_ = false;
    bool totalling_ = false;
};

// Registers the form class "TKSaisonfaktoren" and its built-in design.
void registerSaisonfaktorenForm();

} // namespace vamo::masterdata
