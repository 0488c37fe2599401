#pragma once
// "Kosten pro Periode": for one account (cost centre or cost object) and one cost type the three value columns of
// a column preset per period over a range of periods, with sums, as a table or as a chart. The costs tabs of the
// master forms open it modally through the command word "TKKostenProPeriode" with their start value
// (KostenNr, SpalteNr, Kost1, Kost2, Ktnr, Koartnr, Herkunft, VonMonat, BisMonat; names without regard to case).
// A double click (or Enter) on a period opens the cost document extract "TKostenBelegAuszug" on that period.
#include "framework/forms/TsForm.h"
#include "postings/periodviews/PeriodViewRules.h"
#include "shell/chart/TFSChart.h"

#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QTabWidget;
class TDataSource;
class TMemTable;
class TsEdit;
class TsText;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::postings::periodviews {

class TKKostenProPeriode : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKKostenProPeriode(QWidget* owner = nullptr);
    ~TKKostenProPeriode() override;

    void FormInit() override;
    void LoadCosts();
    // Name of a key by its kind letter ("A" cost type, "K" cost centre, "T" cost object); empty for an empty key.
    QString LookupText(QChar kind, const QString& key);
    void SetColumnKinds();
    void FillChart();

    void GR_1DblClick();
    void CB_ChartKostenClick();
    void ED_ChartEinstellungChange();
    void PAN_Chart1CreateForm();

    // The start value's entry (name without regard to case); empty when missing.
    QString startEntry(const QString& name) const;
    // The range the costs were loaded for.
    MonatRange loadedRange() const { return range_; }
    chart::TFSChart* chartForm() const { return chart_; }

    grid::TsNavBar* sNavBar1 = nullptr;
    QAbstractButton* CB_ChartKosten = nullptr;
    TsEdit* ED_ChartEinstellung = nullptr;
    TsText* TX_1 = nullptr;
    TsText* TX_1bez = nullptr;
    TsText* TX_2 = nullptr;
    TsText* TX_2bez = nullptr;
    QTabWidget* PC_1 = nullptr;
    QWidget* TS_Tab1 = nullptr;
    QWidget* TS_Chart1 = nullptr;
    grid::TsGrid* GR_1 = nullptr;
    QWidget* PAN_Chart1 = nullptr;
    TMemTable* TA_Kosten = nullptr;
    TDataSource* DS_Kosten = nullptr;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;

private:
    QStringList start_;
    CostColumnSet columns_;
    MonatRange range_;
    QPointer<chart::TFSChart> chart_;
};


} // namespace vamo::postings::periodviews
