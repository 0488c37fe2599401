/*
 * Fills periods 1 to 12 of a quantity array from totals by the chosen method, and tells whether a
 * range leaves periods out.
 */
#include "postings/mengen/QuantityCalc.h"

#include <cmath>

namespace vamo::postings::mengen {

bool asksClearOthers(int von, int bis) { return von > 1 || bis < 12; }

void calculateQuantities(PeriodQuantities& periods, const QuantityInput& in)
{
    // For example, decimals 2 and plan 100 over periods 1..3 give floor(10000/3 + 0.5)/100 = 33.33
    // in each, summing to 99.99.
    const double p = std::pow(10.0, in.decimals);
    // Any other method, such as M, leaves the rows inside the range as they were.
    const QChar m = in.method.toUpper();
    for (int i = 1; i <= 12; ++i) {
        PeriodQuantity& row = periods[i - 1];
        if (i >= in.von && i <= in.bis) {
            if (m == QLatin1Char('V')) {
                const int n = in.bis - in.von + 1;
                row.plan = std::floor(p * in.plan / n + 0.5) / p;
                if (in.actualEditable)
                    row.actual = std::floor(p * in.actual / n + 0.5) / p;
            } else if (m == QLatin1Char('Z')) {
                row.plan = in.plan;
                if (in.actualEditable)
                    row.actual = in.actual;
            }
        } else if (in.clearOthers) {
            row.plan = 0.0;
            if (in.actualEditable)
                row.actual = 0.0;
        }
    }
}

} // namespace vamo::postings::mengen
