/*
 * Decides how an import's month range meets the client's closing month, with keys written as year
 * * 100 + month and period 13 following the fiscal year's last month. checkPeriod needs the fiscal
 * year's end month, which fiscalYearEndMonat derives from a calendar month.
 */
#include "exchange/import/ClosedPeriods.h"

#include "shell/ktools/MonthRange.h"

namespace vamo::exchange::import {

int monatAfterClosing(int closedMonat, int fiscalEndMonat)
{
    // Closing on the fiscal year's last month moves on to that year's period 13, e.g. 202312 gives
    // 202313.
    if (closedMonat == fiscalEndMonat)
        return fiscalEndMonat / 100 * 100 + 13;
    const int month = closedMonat % 100;
    // Month 12 that is not the fiscal end, and period 13, roll to January of the next year: 202212
    // gives 202301, 202313 gives 202401.
    if (month >= 12)
        return (closedMonat / 100 + 1) * 100 + 1;
    return closedMonat + 1;
}

PeriodCheck checkPeriod(int from, int to, int closedMonat, int fiscalEndMonat)
{
    PeriodCheck c{PeriodCheck::Ok, from, to};
    if (closedMonat <= 0)
        return c;
    // Keys compare in time order: a closing period right after its fiscal year's last month.
    const int startMonth = fiscalEndMonat % 100 % 12 + 1;
    const auto order = [startMonth](int monat) { return ktools::monthOrder(monat, startMonth); };
    // A range ending at or before the closed month is refused whole.
    if (order(closedMonat) >= order(to)) {
        c.result = PeriodCheck::Closed;
        return c;
    }
    if (order(closedMonat) >= order(from)) {
        c.result = PeriodCheck::Moved;
        c.from = monatAfterClosing(closedMonat, fiscalEndMonat);
    }
    return c;
}

int fiscalYearEndMonat(int monat, int fiscalStartMonth)
{
    const int year = monat / 100;
    const int month = monat % 100;
    if (fiscalStartMonth <= 1 || fiscalStartMonth > 12)
        return year * 100 + 12;
    // Example with start month 4: 202402 lies before April, so it gives 202403; 202405 gives
    // 202503.
    const int endYear = month < fiscalStartMonth ? year : year + 1;
    return endYear * 100 + fiscalStartMonth - 1;
}

} // namespace vamo::exchange::import
