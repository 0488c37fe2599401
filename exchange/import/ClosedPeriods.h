#pragma once
// The import's period range against the client's closed months: a range that lies wholly up to the closed-to
// month is refused, one that begins in it starts at the month after it. The import run and the job's import and
// allocation actions keep to the same rule.
namespace vamo::exchange::import {

struct PeriodCheck {
    enum Result { Ok, Closed, Moved } result = Ok;
    int from = 0;
    int to = 0;
};

// The monat after a closing month: the next calendar month, after the fiscal year's last month its period 13.
int monatAfterClosing(int closedMonat, int fiscalEndMonat);
// The range [from, to] against the closed month (0: none); the keys compare in time order, period 13 right after
// its fiscal year's last month.
PeriodCheck checkPeriod(int from, int to, int closedMonat, int fiscalEndMonat);
// The last calendar month (year * 100 + month) of the fiscal year that holds the calendar month `monat`.
int fiscalYearEndMonat(int monat, int fiscalStartMonth);

} // namespace vamo::exchange::import
