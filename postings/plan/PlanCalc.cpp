#include "postings/plan/PlanCalc.h"

#include "framework/core/Helpers.h"

#include <cmath>

namespace vamo::postings::plan {
namespace {

// Seasonal factors and their total count as 0 when they are at most 0.001 in magnitude (null reads as 0).
double factorValue(double f) { return std::fabs(f) <= 0.001 ? 0 : f; }

bool isMethod(QChar m) { return m == u'A' || m == u'S' || m == u'V' || m == u'Z'; }

} // namespace

bool validPlanRange(QChar method, int von, int bis)
{
    const QChar m = method.toUpper();
    if (m != u'V' && m != u'Z')
        return true;
    return von >= 1 && bis <= 12 && von <= bis;
}

double planRound(double x) { return sRound(QLatin1Char('+'), 2, x); }

double floorCent(double x) { return std::floor(x * 100 + 0.5) / 100; }

PeriodRows calculatePlan(const PlanCalcInput& in, const PeriodRows& current)
{
    PeriodRows rows = current;
    const QChar m = in.method.toUpper();
    if (!isMethod(m))
        return rows;
    const bool wholeYear = m == u'A' || m == u'S';
    const int von = wholeYear ? 1 : in.von;
    const int bis = wholeYear ? 12 : in.bis;
    if (!validPlanRange(m, von, bis))
        return rows;
    const double fix = in.fix;
    const double var = in.var;
    const double total = fix + var;

    // Per-period and total amounts of the variator split (A, and the fixed part of S in fixed mode A).
    double pv = 0, pf = 0, tv = 0, tf = 0;
    if (wholeYear) {
        const double divisor = in.yearly ? 12 : 1;
        pv = std::floor(total * in.variator / divisor * 10 + 0.5) / 100;
        pf = floorCent(total / divisor) - pv;
        tv = std::floor(total * in.variator * 10 + 0.5) / 100;
        tf = total - tv;
    } else if (m == u'V') {
        tv = var;
        tf = fix;
    }

    // Seasonal factors: the share of period i, and the last period with a factor (it takes the remainder).
    std::array<double, 12> factor{};
    int lastFactor = 0;
    for (int i = 0; i < 12; ++i) {
        factor[i] = factorValue(in.seasonal.factor[i]);
        if (std::fabs(factor[i]) > 0.0001)
            lastFactor = i + 1;
    }
    const double gesamt = factorValue(in.seasonal.gesamt);
    const double seasonalDivisor = in.yearly ? gesamt : 100;
    const auto share = [&](double x, int period) {
        if (gesamt <= 0.0001 || seasonalDivisor <= 0.0001)
            return 0.0;
        return x * factor[period - 1] / seasonalDivisor;
    };
    const QChar fixedMode = in.fixedSeasonalMode.toUpper();
    const int rangeCount = bis - von + 1;

    double sv = 0, sf = 0;
    for (int i = 1; i <= 12; ++i) {
        PeriodAmounts& row = rows[i - 1];
        if (i < von || i > bis) {
            if (in.clearOthers)
                row = {0.0, 0.0};
            continue;
        }
        if (m == u'A') {
            if (i == 12 && in.yearly) {
                pv = tv - sv;
                pf = tf - sf;
            }
            row.var = planRound(pv);
            row.fix = planRound(pf);
        } else if (m == u'S') {
            row.var = in.yearly && i == lastFactor ? var - sv : planRound(share(var, i));
            if (fixedMode == u'A') {
                if (i == 12 && in.yearly)
                    pf = tf - sf;
                row.fix = planRound(pf);
            } else if (fixedMode == u'S') {
                row.fix = in.yearly && i == lastFactor ? fix - sf : planRound(share(fix, i));
            } else if (fixedMode == u'V') {
                // Spread over the twelve periods; the last takes the remainder, so that they add up to the total.
                row.fix = planRound(i == 12 ? fix - sf : floorCent(fix / 12));
            } else if (fixedMode == u'Z') {
                row.fix = planRound(fix);
            } // M: the fixed amount typed in the grid stays
        } else if (m == u'V') {
            if (i == bis) {
                row.var = tv - sv;
                row.fix = tf - sf;
            } else {
                row.var = planRound(floorCent(var / rangeCount));
                row.fix = planRound(floorCent(fix / rangeCount));
            }
        } else { // Z
            row.var = planRound(var);
            row.fix = planRound(fix);
        }
        sf += row.fix.value_or(0);
        sv += row.var.value_or(0);
    }
    return rows;
}

} // namespace vamo::postings::plan
