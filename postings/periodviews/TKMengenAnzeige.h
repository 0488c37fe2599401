#pragma once
// "Mengen pro Periode": the activity quantities per period of a sender and an activity type, for one receiver
// (plan, actual, deviation and deviation in percent; a double click or Enter opens the quantity document extract
// "TKMengenBelegAuszug" on that period) or for all receivers together (plan, actual and the degree of
// employment), as a table or, for a receiver, as a chart. Opened modally through ShowQuantityOverview with the
// start value ktnr, leistnr, empfktnr, vonmonat, bismonat (names without regard to case): "ktnr" or "leistnr"
// without "empfktnr" shows the sender view, all three the receiver view, anything else closes the form at once.
// A sender key beginning with "I" is an ident number: its quantities are read from the ident postings.
#include "framework/forms/TsForm.h"
#include "shell/chart/TFSChart.h"
#include "shell/ktools/MonthRange.h"

#include <QPointer>
#include <QStringList>

class QAbstractButton;
class QTabWidget;
class TDataSource;
class TMemTable;
class TsText;

namespace vamo::grid {
class TsGrid;
class TsNavBar;
} // namespace vamo::grid

namespace vamo::postings::periodviews {

class TKMengenAnzeige : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKMengenAnzeige(QWidget* owner = nullptr);
    ~TKMengenAnzeige() override;

    void FormInit() override;
    // Name of a key: K cost centre, T cost object, I ident number, any other key an activity type; `column` the
    // name column (bezeich1 by default; bezeich and einheit for activity types).
    QString LookupText(const QString& key, const QString& column = QStringLiteral("bezeich1"));
    void LoadReceiverView();
    void LoadSenderView();
    void FillChart();

    void GR_MengDblClick();
    void GR_MengSumListAfterRecalcAll();
    void CB_ChartKostenClick();
    void PAN_Chart1CreateForm();

    QString startEntry(const QString& name) const;
    chart::TFSChart* chartForm() const { return chart_; }

    grid::TsNavBar* NV_Verteil = nullptr;
    QAbstractButton* CB_ChartKosten = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TS_1 = nullptr;
    QWidget* TS_2 = nullptr;
    TsText* ED_SKtnr1 = nullptr;
    TsText* ED_SKtnr1Bez = nullptr;
    TsText* ED_Leistnr1 = nullptr;
    TsText* ED_Leistnr1Bez = nullptr;
    TsText* ED_Leistnr1Einh = nullptr;
    TsText* ED_Empfktnr1 = nullptr;
    TsText* TX_empfktnrbez = nullptr;
    QTabWidget* PC_1 = nullptr;
    QWidget* TS_Tab1 = nullptr;
    QWidget* TS_Chart1 = nullptr;
    grid::TsGrid* GR_Meng = nullptr;
    QWidget* PAN_Chart1 = nullptr;
    TsText* ED_SKTNR2 = nullptr;
    TsText* ED_SKTNR2Bez = nullptr;
    TsText* ED_Leistnr2 = nullptr;
    TsText* ED_Leistnr2Bez = nullptr;
    TsText* ED_Leistnr2Einh = nullptr;
    grid::TsGrid* GR_Meng2 = nullptr;
    TMemTable* TA_Mengen = nullptr;
    TDataSource* DS_Mengen = nullptr;

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;

private:
    // The months of the start's vonmonat..bismonat by the client's fiscal year.
    ktools::MonthRange months() const;
    void load(const QString& sql, bool receiver);
    void setFooter(grid::TsGrid& grid, const char* field, const QString& text);

    QStringList start_;
    QPointer<chart::TFSChart> chart_;
};

// Creates the view owned by `owner`, sets the start value, shows it modally and answers its return value when it
// was closed with OK, else the empty text; the view is freed in every case.
QString ShowQuantityOverview(QWidget* owner, const QString& startValue);


} // namespace vamo::postings::periodviews
