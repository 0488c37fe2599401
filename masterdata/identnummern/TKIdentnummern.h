#pragma once
// TKIdentnummern: the ident-number form. The list and master record of table IDENT on the master-data pattern
// (its default select, the filter with bare column names, a text key), the quantities posted for the ident
// number per receiver and activity type over a period range (loaded with the record on the edit page and again
// on every period change) and the attached documents.
#include "masterdata/pattern/TMasterForm.h"

class TMemTable;

namespace vamo::masterdata {

class TKIdentnummern : public TMasterForm {
    Q_OBJECT
public:
    explicit TKIdentnummern(QWidget* owner = nullptr);
    ~TKIdentnummern() override;

    // --- Components of the design
    TsTable* TA_Ident = nullptr;
    TDataSource* DS_Ident = nullptr;
    grid::TsNavBar* pNavBar1 = nullptr;
    forms::TTabControlWidget* TC_1 = nullptr;
    QTabWidget* PG_0 = nullptr;
    QTabWidget* PG_1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsEdit* ED_Filter = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    TsEdit* ED_Identnr = nullptr;
    TsEdit* ED_VIP = nullptr;
    // Quantities
    TsEdit* ED_Von = nullptr;
    TsEdit* ED_Bis = nullptr;
    TMemTable* TA_Mengen = nullptr;
    grid::TsGrid* GR_LV = nullptr;
    // Attachments
    TMemTable* TA_Archiv = nullptr;
    grid::TsGrid* GR_Doku = nullptr;
    grid::TsNavBar* NV_Anlagen = nullptr;

    // --- Handlers
    // A change of a period: the quantities load again at once.
    void ED_VonChange();
    void LoadQuantities();
    // The name of a key of the quantities (cost centre, cost object or activity type).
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

// Registers the form class "TKIdentnummern" and its built-in design.
void registerIdentnummernForm();

} // namespace vamo::masterdata
