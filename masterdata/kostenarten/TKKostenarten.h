#pragma once
// TKKostenarten: the cost-type form. The list and master record of table KOART on the master-data pattern, the
// costs of the cost type per cost centre and cost object over a period range (loaded once by a one-shot timer
// 500 ms after the last record or selection change), the cost split with its variator, the two coupled
// allocation-basis combos and the attached documents.
#include "masterdata/pattern/CostChart.h"
#include "masterdata/pattern/TMasterForm.h"

#include <QHash>

class QAbstractButton;
class QLabel;
class QTimer;
class TMemTable;
class TsText;

namespace vamo::masterdata {

class TKKostenarten : public TMasterForm {
    Q_OBJECT
public:
    explicit TKKostenarten(QWidget* owner = nullptr);
    ~TKKostenarten() override;

    // --- Components of the design
    TsTable* TA_Koart = nullptr;
    TDataSource* DS_Koart = nullptr;
    grid::TsNavBar* pNavBar1 = nullptr;
    forms::TTabControlWidget* TC_1 = nullptr;
    QTabWidget* PG_0 = nullptr;
    QTabWidget* PG_1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TsEdit* ED_Filter = nullptr;
    grid::TsGrid* GR_Auswahl = nullptr;
    TsEdit* ED_KOARTNR = nullptr;
    // Master page
    TsEdit* ED_Kontenart = nullptr;
    TsEdit* ED_KZGEZUORD = nullptr;
    TsEdit* ED_KzILV = nullptr;
    TsEdit* ED_ILVSteuerung = nullptr;
    TsEdit* ED_KzKostauft = nullptr;
    TsEdit* ED_Variator = nullptr;
    QLabel* LA_BezVar = nullptr;
    QLabel* LA_Var = nullptr;
    QLabel* LA_BezFix = nullptr;
    QLabel* LA_Fix = nullptr;
    TsText* pClientDBText1 = nullptr;
    // Costs
    TsEdit* ED_Kosten = nullptr;
    TsEdit* ED_Kost1 = nullptr;
    TsEdit* ED_Kost2 = nullptr;
    TsEdit* ED_Von = nullptr;
    TsEdit* ED_Bis = nullptr;
    QAbstractButton* CB_ChartKosten = nullptr;
    QTabWidget* PC_Kosten = nullptr;
    TMemTable* TA_Kosten = nullptr;
    grid::TsGrid* GR_Kosten = nullptr;
    // The one-shot timer of the costs tab (500 ms); its shot loads the costs once.
    QTimer* TI_LoadKosten = nullptr;
    // Attachments
    TMemTable* TA_Archiv = nullptr;
    grid::TsGrid* GR_Doku = nullptr;
    grid::TsNavBar* NV_Anlagen = nullptr;

    // --- Handlers
    // Any change of the costs selection: restarts the timer.
    void ED_KostenChange();
    // The timer's shot: stops it and loads the costs once.
    void TI_LoadKostenTimer();
    void LoadCosts();
    // The name of the account of a costs row (cost centre or cost object; empty otherwise).
    QString AccountName(const QString& ktnr);
    void ED_KzKostauftChange();
    void ED_VariatorChange();
    void ED_KontenartChange();
    // The coupling of the two allocation-basis combos: the other one gets the item index of the changed one.
    void ED_ILVSteuerungChange(TsEdit* changed);
    // Costs per period of the current costs row.
    void GR_KostenDblClick();
    void RefreshChart();
    // The embedded chart form of the costs (created when the chart page is first shown).
    chart::TFSChart* CostChart() const { return chart_; }

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    void FormInit() override;
    void LoadDetails() override;
    void afterRecordDisplay() override;
    void insertDefaults() override;
    bool tabHasContent(int tab) const override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void restartTimer();
    void showSplit(QChar split);
    void loadAttachments();
    QChar splitCode() const;

    QPointer<chart::TFSChart> chart_;
};

// Registers the form class "TKKostenarten" and its built-in design.
void registerKostenartenForm();

} // namespace vamo::masterdata
