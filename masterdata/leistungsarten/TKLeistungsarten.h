#pragma once
// TKLeistungsarten: the activity-type form. The list and master record of table K_LEISTUNG on the master-data
// pattern (its default select, the filter with bare column names), the quantities of the activity type per
// sender and receiver over a period range (loaded with the record on the edit page and again on every change of
// a period or the sender selection) and the attached documents.
#include "masterdata/pattern/TMasterForm.h"

class TMemTable;

namespace vamo::masterdata {

class TKLeistungsarten : public TMasterForm {
    Q_OBJECT
public:
    explicit TKLeistungsarten(QWidget* owner = nullptr);
    ~TKLeistungsarten() override;

    // --- Components of the design
    TsTable* TA_Lart = nullptr;
    TDataSource* DS_Lart = nullptr;
    grid::TsNavBar* pNavBar1 = nullptr;
    forms::TTabControlWidget* TC_1 = nullptr;
    QTabWidget* PG_0 = nullptr;
    QTabWidget* PG_1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsEdit* ED_Filter = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    TsEdit* ED_Leistnr = nullptr;
    // Master page
    TsEdit* ED_Erfassart = nullptr;
    TsEdit* ED_Sumanzeige = nullptr;
    TsEdit* ED_Kzisterf = nullptr;
    // Quantities
    TsEdit* ED_Von = nullptr;
    TsEdit* ED_Bis = nullptr;
    TsEdit* ED_Sender = nullptr;
    TMemTable* TA_Mengen = nullptr;
    grid::TsGrid* GR_LV = nullptr;
    // Attachments
    TMemTable* TA_Archiv = nullptr;
    grid::TsGrid* GR_Doku = nullptr;
    grid::TsNavBar* NV_Anlagen = nullptr;

    // --- Handlers
    // A change of a period or of the sender selection: the quantities load again at once.
    void ED_VonChange();
    void LoadQuantities();
    // The name of a key of the quantities (cost centre, cost object, ident number or activity type).
    QString AccountName(const QString& key);
    // The quantity overview of the current quantities row.
    void GR_LVDblClick();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    void LoadDetails() override;
    void afterRecordDisplay() override;
    bool tabHasContent(int tab) const override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The record and selection the quantities were loaded for: a change event that changes neither loads
    // nothing.
    QString selection() const;
    QString loadedSelection_;
};

// Registers the form class "TKLeistungsarten" and its built-in design.
void registerLeistungsartenForm();

} // namespace vamo::masterdata
