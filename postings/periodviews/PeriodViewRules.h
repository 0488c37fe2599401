#pragma once
// The pure rules of the two period views: the value columns of the costs per period (presets 1..10 and the free
// choice 11), the origin the extract is opened with, the widening of a range to the fiscal year, the month label
// expression, the statements over the cost procedure and K_MENGEN / K_IDENTBUCH, and the deviation percentage.
#include "shell/ktools/FiscalYear.h"
#include "shell/ktools/MonthRange.h"

#include <QString>
#include <QStringList>

namespace vamo::postings::periodviews {

// A value kind 1..18 summed per period ("sum(b.ISTGES)"); 19 " (" x " + " y ") " and 20 " (" x " - " y ") " of the
// summed kinds x and y; any other kind the empty text.
QString CostValueExpr(int kind, int kindA, int kindB);
// The caption of kinds 1..18; 19 "Sum. " and 20 "Abw. " + caption of x + " / " + caption of y.
QString CostValueCaption(int kind, int kindA, int kindB);

struct CostColumnSet {
    QString exprA, exprB, exprC;
    QString captionA, captionB, captionC;
    bool operator==(const CostColumnSet&) const = default;
};
// The three columns WERTA, WERTB, WERTC of a preset 1..10, or 11 with the kinds kost1 and kost2; any other preset
// counts as 1.
CostColumnSet CostColumns(int spalteNr, int kost1, int kost2);

// The origin the extract is opened with: "F" and "B" stay; otherwise "I" in front for the presets of actual costs
// (1, 6, 7, 8) and for 11 when the first character of kost1 or kost2 is a digit below "3".
QString DrillDownOrigin(const QString& herkunft, int spalteNr, const QString& kost1, const QString& kost2);

// A range lying inside the current fiscal year (its twelve months and its closing period) becomes that whole
// range: the start month and the closing key end year * 100 + 13. Any other range stays.
struct MonatRange {
    int von = 0, bis = 0;
    bool operator==(const MonatRange&) const = default;
};
MonatRange WidenToFiscalYear(int von, int bis, const ktools::FiscalYearSettings& fy);

// The twelve short month names of the locale and "13", joined by ",".
QString MonthNameList();
// The label of a `monat` key: the short month name ("13" for the closing period).
QString MonthLabel(int monat);
// The month label column: the element at position mod(column, 100) - 1 of the month name list.
QString MonthLabelExpr(const QString& column, const QString& alias);

// The costs per period over BRQ_VAMO_KOSTEN_KTNR (:ktnr, :von, :bis, :koartnr, :herkunft); flag 3 "B" for
// KostenNr 2, else "E"; the periods in the order of time of a fiscal year starting in `fiscalStartMonth` (a
// closing period right after its fiscal year's last month).
QString CostsPerPeriodStatement(const CostColumnSet& columns, int kostenNr, int fiscalStartMonth);

// The quantities of a receiver (:ktnr, :leistnr, :empfktnr) and of a sender (:ktnr, :leistnr) in the months of
// the range (ktools::monthRange of the view's von..bis). An ident key ("I" + ident number, as K_IDENTBUCH.IDENTNR
// holds it) reads its postings in K_IDENTBUCH (:identnr instead of :ktnr): actual quantity the posted quantity,
// plan 0.
QString ReceiverStatement(bool ident, const ktools::MonthRange& months, int fiscalStartMonth);
QString SenderStatement(bool ident, const ktools::MonthRange& months, int fiscalStartMonth);

// The deviation of actual from plan in percent of the plan, rounded to 2 decimals (mode "+"); 0 when the absolute
// plan is at most 0.001.
double DeviationPercent(double actual, double plan);
// "0.00" when the absolute plan is at most 0.001, else DeviationPercent formatted "###,###,##0.00".
QString DeviationPercentText(double actual, double plan);
// The degree of employment of a range: actual / plan * 100 with two decimals and " %"; empty when the plan sum
// is at most 0.001.
QString EmploymentText(double actual, double plan);

// A point of a chart series: label, a comma and the value.
QString ChartPoint(const QString& label, double value);

} // namespace vamo::postings::periodviews
