/*
 * Builds the SQL and the display values of the period views. CostColumns turns a column choice
 * into three value expressions with captions, which CostsPerPeriodStatement selects per month as
 * WERTA, WERTB and WERTC. ReceiverStatement and SenderStatement build the quantity selects from
 * k_mengen, or from k_identbuch for an ident. Every select labels its months through
 * MonthLabelExpr and orders them in fiscal-year order. The remaining functions widen a month range
 * to the fiscal year, derive the drill-down origin and format the deviation, employment and chart
 * values.
 */
#include "postings/periodviews/PeriodViewRules.h"

#include "framework/core/Helpers.h"
#include "framework/data/FieldValues.h"
#include "shell/datamodule/ValueKinds.h"
#include "shell/ktools/MonthRange.h"

#include <QLocale>
#include <cmath>

namespace vamo::postings::periodviews {

namespace {

constexpr int kIstGes = 1, kIstFix = 2, kIstVar = 3, kPlanGes = 4, kPlanFix = 5, kPlanVar = 6, kSollGes = 7,
              kSollFix = 8, kSollVar = 9, kAPlanGes = 10, kAPlanFix = 11, kAPlanVar = 12, kASollGes = 13,
              kASollFix = 14, kASollVar = 15, kStatGes = 16;

QString summed(int kind)
{
    // Kinds above 18 give an empty result even when ValueColumnExpr returns a column for them, so
    // only kinds 1..18 are summed.
    const QString column = datamodule::ValueColumnExpr(QString(), kind, {}, {});
    return column.isEmpty() || kind > 18 ? QString() : QStringLiteral("sum(") + column + QLatin1Char(')');
}

// The column name of a kind 1..18 without the alias ("ISTGES").
QString columnName(int kind)
{
    if (kind < 1 || kind > 18)
        return {};
    return datamodule::ValueColumnExpr(QString(), kind, {}, {}).mid(2);
}

CostColumnSet columnsOf(int a, int b, int c, int opA = 0, int opB = 0)
{
    // Only the third column passes the operand kinds on, so only it can be a combination (kind 19
    // or 20) of two summed kinds.
    return {CostValueExpr(a, 0, 0), CostValueExpr(b, 0, 0), CostValueExpr(c, opA, opB),
            CostValueCaption(a, 0, 0), CostValueCaption(b, 0, 0), CostValueCaption(c, opA, opB)};
}

bool digitBelow3(const QString& text)
{
    const QString t = text.trimmed();
    // Looks only at the first character: "12" and "0" pass, "3" and "" fail.
    return !t.isEmpty() && t.at(0) >= QLatin1Char('0') && t.at(0) < QLatin1Char('3');
}

const QString kMonthPrefix = QStringLiteral("getCommaPosition2(");

} // namespace

QString CostValueExpr(int kind, int kindA, int kindB)
{
    if (kind >= 1 && kind <= 18)
        return summed(kind);
    // For 19 and 20 the two operand kinds are summed first and handed to ValueColumnExpr as ready
    // expressions. Any other kind gives an empty expression.
    if (kind == 19 || kind == 20)
        return datamodule::ValueColumnExpr(QString(), kind, summed(kindA), summed(kindB));
    return {};
}

QString CostValueCaption(int kind, int kindA, int kindB)
{
    return datamodule::ValueColumnCaption(kind, kindA, kindB);
}

CostColumnSet CostColumns(int spalteNr, int kost1, int kost2)
{
    switch (spalteNr) {
    // Columns 2 to 5 show variable, fixed and total of one value kind. Columns 6, 9 and 10 show
    // two totals and their kind-20 combination.
    case 2: return columnsOf(kPlanVar, kPlanFix, kPlanGes);
    case 3: return columnsOf(kSollVar, kSollFix, kSollGes);
    case 4: return columnsOf(kAPlanVar, kAPlanFix, kAPlanGes);
    case 5: return columnsOf(kASollVar, kASollFix, kASollGes);
    case 6: return columnsOf(kPlanGes, kIstGes, 20, kPlanGes, kIstGes);
    case 7: return columnsOf(kPlanGes, kAPlanGes, kIstGes);
    case 8: return columnsOf(kPlanGes, kIstGes, kSollGes);
    case 9: return columnsOf(kPlanGes, kStatGes, 20, kPlanGes, kStatGes);
    case 10: return columnsOf(kIstGes, kStatGes, 20, kIstGes, kStatGes);
    case 11: {
        const QString n1 = columnName(kost1), n2 = columnName(kost2);
        // A kost value outside 1..18 has no column name, so same is false and kind 20 is used.
        // With both names present, 19 is chosen when their first letters agree.
        const bool same = !n1.isEmpty() && !n2.isEmpty() && n1.at(0) == n2.at(0);
        return columnsOf(kost1, kost2, same ? 19 : 20, kost1, kost2);
    }
    // Column 1 and any unknown number fall back to actual variable, fixed and total.
    default: return columnsOf(kIstVar, kIstFix, kIstGes);
    }
}

QString DrillDownOrigin(const QString& herkunft, int spalteNr, const QString& kost1, const QString& kost2)
{
    const QString h = herkunft.trimmed();
    if (h == QLatin1String("F") || h == QLatin1String("B"))
        return h;
    // Example: herkunft "X" with column 6 gives "IX". An empty herkunft with column 1 gives "I".
    // With column 11 the prefix is added only when a kost text starts with 0, 1 or 2.
    const bool actual = spalteNr == 1 || spalteNr == 6 || spalteNr == 7 || spalteNr == 8
                        || (spalteNr == 11 && (digitBelow3(kost1) || digitBelow3(kost2)));
    return actual ? QStringLiteral("I") + h : h;
}

MonatRange WidenToFiscalYear(int von, int bis, const ktools::FiscalYearSettings& fy)
{
    // Without both fiscal months the range is returned unchanged.
    if (fy.startMonat <= 0 || fy.endMonat <= 0)
        return {von, bis};
    const int s = fy.startMonth();
    // The closing period 13 of the end year (Y·100 + 13) is the last month of the fiscal year.
    const int closing = fy.endYear() * 100 + 13;
    const int first = ktools::monthOrder(fy.startMonat, s), last = ktools::monthOrder(closing, s);
    const auto inside = [&](int m) {
        // Only months 1..13 can lie inside, so a value with month part 0 or 14 keeps the range as
        // given.
        const int month = m % 100;
        if (month < 1 || month > 13)
            return false;
        const int o = ktools::monthOrder(m, s);
        return o >= first && o <= last;
    };
    // Only when both ends lie in the fiscal year does the range become the whole year, from
    // startMonat to the closing period. Otherwise it is kept.
    if (inside(von) && inside(bis))
        return {fy.startMonat, closing};
    return {von, bis};
}

QString MonthNameList()
{
    const QLocale locale;
    QStringList names;
    for (int m = 1; m <= 12; ++m)
        names << locale.monthName(m, QLocale::ShortFormat);
    // The list has 13 entries. Period 13 has no month name and is shown as its number.
    names << QStringLiteral("13");
    return names.join(QLatin1Char(','));
}

QString MonthLabel(int monat)
{
    // Only the last two digits count, so any value ending in 13 gives "13", and one ending in 00
    // or 14 gives an empty label.
    const int m = monat % 100;
    if (m == 13)
        return QStringLiteral("13");
    if (m < 1 || m > 12)
        return {};
    return QLocale().monthName(m, QLocale::ShortFormat);
}

QString MonthLabelExpr(const QString& column, const QString& alias)
{
    QString list = MonthNameList();
    // Doubling the quotes keeps a locale month name containing an apostrophe from ending the SQL
    // string literal.
    list.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The zero-based position mod(column, 100) - 1 matches the list order: month 1 takes entry 0
    // and period 13 takes entry 12.
    return kMonthPrefix + QLatin1Char('\'') + list + QStringLiteral("', mod(") + column + QStringLiteral(", 100) - 1, ',') as ")
           + alias;
}

QString CostsPerPeriodStatement(const CostColumnSet& c, int kostenNr, int fiscalStartMonth)
{
    // kostenNr 2 passes "B" as the last argument of the procedure; every other value passes "E".
    const QString flag3 = kostenNr == 2 ? QStringLiteral("B") : QStringLiteral("E");
    return QStringLiteral("select b.rmonat, div(b.rmonat, 100) as Jahr, ") + MonthLabelExpr(QStringLiteral("b.rmonat"), QStringLiteral("monat"))
           + QStringLiteral(", ") + c.exprA + QStringLiteral(" as WERTA, ") + c.exprB + QStringLiteral(" as WERTB, ") + c.exprC
           + QStringLiteral(" as WERTC from BRQ_VAMO_KOSTEN_KTNR(:ktnr, :von, :bis, 'J', 'J', '") + flag3
           + QStringLiteral("') b where b.rkoartnr = :koartnr and (b.rherkunft = :herkunft or coalesce(b.rherkunft, '') = '') "
                            "group by b.rmonat order by ")
           + ktools::monthOrderSql(QStringLiteral("b.rmonat"), fiscalStartMonth);
}

// The quantity selects read an account's rows through K_MENGEN_KTNR (KTNR, LEISTNR, MONAT) alone: "+ 0" and "|| ''"
// keep the engine from joining the month and receiver indexes, which span the whole table and which it rates by
// statistics that a filled database may never have had.
QString ReceiverStatement(bool ident, const ktools::MonthRange& months, int fiscalStartMonth)
{
    const QString order = QStringLiteral(" order by ") + ktools::monthOrderSql(QStringLiteral("a.monat"), fiscalStartMonth);
    const QString month = MonthLabelExpr(QStringLiteral("a.monat"), QStringLiteral("mon"));
    // An ident has no plan, so plan is fixed at 0 and the deviation is the negative actual sum.
    if (ident)
        return QStringLiteral("select a.monat, div(a.monat, 100) as Jahr, ") + month
               + QStringLiteral(", cast(0 as double precision) as planmenge,  Sum(a.buchmenge) as istmenge, "
                                " (0 - sum(a.buchmenge)) as abweichung, "
                                " Runden(Division(0 - sum(a.buchmenge), 0) * 100,2) as abwproz"
                                " from k_identbuch a where a.identnr = :identnr "
                                " and a.leistnr = :leistnr and a.empfktnr = :empfktnr and ")
               + months.sqlCondition(QStringLiteral("a.monat")) + QStringLiteral(" group by a.monat") + order;
    return QStringLiteral("select a.monat, div(a.monat, 100) as Jahr, ") + month
           + QStringLiteral(", sum(a.planmenge) as planmenge,  Sum(a.istmenge) as istmenge, "
                            " (sum(a.planmenge) - sum(a.istmenge)) as abweichung, "
                            " Runden(Division(sum(a.planmenge) - sum(a.istmenge), sum(a.planmenge)) * 100,2) as abwproz"
                            " from k_mengen a where a.ktnr = :ktnr "
                            " and a.leistnr = :leistnr and a.empfktnr || '' = :empfktnr and ")
           + months.sqlCondition(QStringLiteral("a.monat + 0")) + QStringLiteral(" group by a.monat") + order;
}

QString SenderStatement(bool ident, const ktools::MonthRange& months, int fiscalStartMonth)
{
    const QString order = QStringLiteral(" order by ") + ktools::monthOrderSql(QStringLiteral("a.monat"), fiscalStartMonth);
    const QString month = MonthLabelExpr(QStringLiteral("a.monat"), QStringLiteral("mon"));
    // For an ident, identnr is returned under the name ktnr, so both variants deliver the same
    // columns.
    if (ident)
        return QStringLiteral("select a.identnr as ktnr, a.leistnr, a.monat, div(a.monat, 100) as Jahr, ") + month
               + QStringLiteral(", cast(0 as double precision) as planmenge,  Sum(a.buchmenge) as istmenge, "
                                " (Division(Sum(a.buchmenge), 0) * 100) as bggrad "
                                " from k_identbuch a where a.identnr = :identnr  and a.leistnr = :leistnr and ")
               + months.sqlCondition(QStringLiteral("a.monat"))
               + QStringLiteral(" group by a.identnr, a.leistnr, a.monat") + order;
    return QStringLiteral("select a.ktnr, a.leistnr, a.monat, div(a.monat, 100) as Jahr, ") + month
           + QStringLiteral(", sum(a.planmenge) as planmenge,  Sum(a.istmenge) as istmenge, "
                            " (Division(Sum(a.istmenge),sum(a.planmenge)) * 100) as bggrad "
                            " from k_mengen a where a.ktnr = :ktnr  and a.leistnr = :leistnr and ")
           + months.sqlCondition(QStringLiteral("a.monat + 0")) + QStringLiteral(" group by a.ktnr, a.leistnr, a.monat") + order;
}

double DeviationPercent(double actual, double plan)
{
    // A plan within ±0.001 counts as zero and gives 0 instead of a division.
    if (std::fabs(plan) <= 0.001)
        return 0;
    // Positive when actual stays below plan: plan 200 and actual 150 give (200 − 150) / 200 · 100
    // = 25, then sRound is applied with '+' and 2.
    return sRound(QLatin1Char('+'), 2, (plan - actual) / plan * 100);
}

QString DeviationPercentText(double actual, double plan)
{
    // Returns the same text that formatting a zero value would produce, without calling the
    // formatter.
    if (std::fabs(plan) <= 0.001)
        return QStringLiteral("0.00");
    return data::formatFloat(QStringLiteral("###,###,##0.00"), DeviationPercent(actual, plan));
}

QString EmploymentText(double actual, double plan)
{
    // Unlike DeviationPercent, this checks plan without fabs, so a negative plan also gives an
    // empty text.
    if (plan <= 0.001)
        return {};
    // Actual 150 against plan 200 gives 75 before rounding and formatting, and the text then ends
    // with " %".
    return data::formatFloat(QStringLiteral("###,###,##0.00"), sRound(QLatin1Char('+'), 2, actual / plan * 100))
           + QStringLiteral(" %");
}

QString ChartPoint(const QString& label, double value)
{
    // The value always has two decimals: ("Mar", 3.456) gives "Mar,3.46".
    return label + QLatin1Char(',') + QString::number(value, 'f', 2);
}

} // namespace vamo::postings::periodviews
