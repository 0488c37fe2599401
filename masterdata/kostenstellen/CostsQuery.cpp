/*
 * Turns the costs tab's column-selection code into three value kinds, builds from them the grouped
 * statement over brq_vamo_kosten_ktnr, and formats the second footer row from the summed values.
 * costColumnsForCode is the hub. costsStatement feeds its a, b and c through costColumnExpr, and
 * costFooter2 calls it again for the same code to get the label and translation key. Kinds 19 and
 * 20 in column c are built from two operand kinds; every other kind maps straight to
 * datamodule::ValueColumnExpr. None of the functions keeps state.
 */
#include "masterdata/kostenstellen/CostsQuery.h"

#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "shell/datamodule/ValueKinds.h"

#include <cmath>

namespace vamo::masterdata {

namespace {

// Value kinds used as the a, b and c of CostColumns in costColumnsForCode.
constexpr int kIstGes = 1, kIstFix = 2, kIstVar = 3, kPlanGes = 4, kPlanFix = 5, kPlanVar = 6, kSollGes = 7,
              kSollFix = 8, kSollVar = 9, kAPlanGes = 10, kAPlanFix = 11, kAPlanVar = 12, kASollGes = 13,
              kASollFix = 14, kASollVar = 15, kStatGes = 16;

// Fills CostColumns in member order a, b, c, opA, opB, footerLabel, footerKey. The label is read
// as UTF-8 because it may hold "ä", and key 851 becomes "kostenstellen_851".
CostColumns with(int a, int b, int c, const char* label, int key, int opA = 0, int opB = 0)
{
    return {a, b, c, opA, opB, QString::fromUtf8(label), QStringLiteral("kostenstellen_%1").arg(key)};
}

} // namespace

QString valueKindColumn(int kind)
{
    // Kinds outside 1..18, including 19, 20 and 0, give an empty name, which case 11 below counts
    // as "not the same letter".
    if (kind < 1 || kind > 18)
        return {};
    return datamodule::ValueColumnExpr(QString(), kind, {}, {}).mid(2); // without "b."
}

CostColumns costColumnsForCode(int code, int kost1, int kost2)
{
    const char* grad = "Beschäftigungsgrad";
    // Codes 1 to 5 show variable, fixed and total of one view under key 851. Codes 6 to 10 compare
    // totals under keys 852 to 856. Code 1 and any unknown code take the default branch.
    switch (code) {
    case 2: return with(kPlanVar, kPlanFix, kPlanGes, grad, 851);
    case 3: return with(kSollVar, kSollFix, kSollGes, grad, 851);
    case 4: return with(kAPlanVar, kAPlanFix, kAPlanGes, grad, 851);
    case 5: return with(kASollVar, kASollFix, kASollGes, grad, 851);
    // Code 6 gives a = 4, b = 1 and c = 20 with operands 4 and 1, so WERTC is the difference of
    // those two kinds; codes 9 and 10 follow the same pattern.
    case 6: return with(kPlanGes, kIstGes, 20, "Abweichung", 852, kPlanGes, kIstGes);
    case 7: return with(kPlanGes, kAPlanGes, kIstGes, "Abw. APlan-Ist", 853);
    case 8: return with(kPlanGes, kIstGes, kSollGes, "Abw. Plan-Ist", 854);
    case 9: return with(kPlanGes, kStatGes, 20, "Abw. Plan-Statistik", 855, kPlanGes, kStatGes);
    case 10: return with(kIstGes, kStatGes, 20, "Abw. Ist-Statistik", 856, kIstGes, kStatGes);
    case 11: {
        // Column c becomes the sum 19 when both kinds' column names start with the same letter,
        // and the difference 20 otherwise. footerLabel stays empty, so twoFooters() is false for
        // code 11.
        const QString n1 = valueKindColumn(kost1), n2 = valueKindColumn(kost2);
        const bool same = !n1.isEmpty() && !n2.isEmpty() && n1.at(0) == n2.at(0);
        CostColumns c;
        c.a = kost1;
        c.b = kost2;
        c.c = same ? 19 : 20;
        c.opA = kost1;
        c.opB = kost2;
        return c;
    }
    default: return with(kIstVar, kIstFix, kIstGes, grad, 851);
    }
}

QString costColumnExpr(int kind, int opA, int opB)
{
    // Only 19 and 20 use operands, each passed as its own column expression; any other kind
    // ignores opA and opB.
    if (kind == 19 || kind == 20)
        return datamodule::ValueColumnExpr(QString(), kind, datamodule::ValueColumnExpr(QString(), opA, {}, {}),
                                           datamodule::ValueColumnExpr(QString(), opB, {}, {}));
    return datamodule::ValueColumnExpr(QString(), kind, {}, {});
}

QString costColumnCaption(int kind, int opA, int opB)
{
    return datamodule::ValueColumnCaption(kind, opA, opB);
}

QString costsStatement(int selection, const CostColumns& c, const QString& kzkoart)
{
    // Selection 2 differs only in spacing here. Below, it passes flag "B" instead of "E", spells
    // the parameter :Ktnr, and has no koart join.
    QString sql = selection == 2 ? QStringLiteral("select b.rkoartnr as koartnr, b.rherkunft as herkunft, ")
                                 : QStringLiteral("select b.rkoartnr as koartnr,b.rherkunft as herkunft, ");
    // Columns a and b are always built without operands; only column c gets opA and opB.
    sql += QStringLiteral("sum (") + costColumnExpr(c.a, 0, 0) + QStringLiteral(") as WERTA, sum(")
           + costColumnExpr(c.b, 0, 0) + QStringLiteral(") as WERTB, sum(") + costColumnExpr(c.c, c.opA, c.opB)
           + QStringLiteral(") as WERTC, ");
    // The four variable sums are selected whatever columns were chosen, because costFooter2
    // computes the degree of employment from them.
    sql += QStringLiteral(" sum (PLANVAR) as PLANVAR, SUM(APLANVAR) as APLANVAR, ");
    sql += QStringLiteral(" sum(SOLLVAR) as SOLLVAR, sum(ASOLLVAR) as ASOLLVAR ");
    // Drops rows whose cost-type number is not above 0.0001 or whose origin is empty. It is
    // appended after the join in selection 1 so that the kontenart test can follow with "and".
    const QString condition = QStringLiteral(" where b.rkoartnr > 0.0001 and b.rherkunft <> \"\" ");
    switch (selection) {
    case 1:
        sql += QStringLiteral(" from brq_vamo_kosten_ktnr (:ktnr,:von,:bis,\"N\",") + kzkoart + QStringLiteral(",\"E\") b ");
        sql += QStringLiteral(" left outer join  koart c on (b.rkoartnr = c.koartnr) ");
        sql += condition + QStringLiteral(" and c.kontenart = \"3\" ");
        break;
    case 2:
        sql += QStringLiteral(" from brq_vamo_kosten_ktnr(:Ktnr,:von,:bis,\"N\",") + kzkoart + QStringLiteral(",\"B\") b ") + condition;
        break;
    default: sql += QStringLiteral(" from brq_vamo_kosten_ktnr (:ktnr,:von,:bis,\"N\",") + kzkoart + QStringLiteral(",\"E\") b ") + condition;
    }
    // One row per cost type and origin, ordered by cost-type number.
    sql += QStringLiteral(" group by b.rkoartnr, b.rherkunft ");
    sql += QStringLiteral(" Order by b.rkoartnr");
    return sql;
}

QString amountText(double value)
{
    return data::formatFloat(QStringLiteral("###,###,##0.00"), value);
}

QString percentText(double x, double base)
{
    // A base within ±0.001 yields "0.00 %" instead of dividing by a near-zero value. For example,
    // x = 25 and base = 200 give 12.5, shown as 12.50 %.
    if (std::fabs(base) <= 0.001)
        return QStringLiteral("0.00 %");
    return amountText(sRound(QLatin1Char('+'), 2, x / base * 100)) + QStringLiteral(" %");
}

PeriodRange lifeTimeRange(const QDate& opening, const QDate& closing)
{
    PeriodRange r;
    // Period keys are year × 100 + month, so an opening date in March 2020 gives 202003.
    r.von = opening.isValid() ? opening.year() * 100 + opening.month() : 190001;
    r.bis = closing.isValid() && closing.year() >= 1900 ? closing.year() * 100 + closing.month() : 299912;
    return r;
}

CostFooter2 costFooter2(int code, const CostSums& s, const QString& keyFamily)
{
    // The columns are fetched before the range check; codes outside 1..10, including 11, return an
    // empty footer.
    const CostColumns c = costColumnsForCode(code, 0, 0);
    if (code < 1 || code > 10)
        return {};
    CostFooter2 f;
    // The key is keyFamily plus the part of footerKey after its first underscore. For code 6 and
    // "Kostentraeger_" this gives "Kostentraeger_852".
    f.label = sTranslate(c.footerLabel, keyFamily + c.footerKey.mid(c.footerKey.indexOf(QLatin1Char('_')) + 1));
    // With planFirst, the plan/soll variable ratio is used while planvar is non-zero; otherwise
    // the A-variants are used. Codes 4 and 5 always use the A-variants.
    const auto grad = [&s](bool planFirst) {
        if (planFirst && std::fabs(s.planvar) > 0.001)
            return percentText(s.sollvar, s.planvar);
        return percentText(s.asollvar, s.aplanvar);
    };
    switch (code) {
    case 1:
    case 2:
    case 3: f.percent = grad(true); break;
    case 4:
    case 5: f.percent = grad(false); break;
    // Code 6 shows only the percentage, relative to column a.
    case 6: f.percent = percentText(s.a - s.b, s.a); break;
    case 7:
        f.absolute = amountText(s.b - s.c);
        f.percent = percentText(s.b - s.c, s.b);
        break;
    // Codes 8 to 10 show a − b and its share of a. For example, a = 1000 and b = 900 give an
    // absolute of 100.00 and the percentage of 100 over 1000.
    default:
        f.absolute = amountText(s.a - s.b);
        f.percent = percentText(s.a - s.b, s.a);
    }
    return f;
}

} // namespace vamo::masterdata
