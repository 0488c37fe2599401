/*
 * Turns ranges of YYYYMM period keys, where month 13 is a fiscal year's closing key, into a
 * MonthRange that tests keys both in C++ and as SQL, and orders keys in time. Month arithmetic
 * runs on a month index, year * 12 + month - 1. fiscalEndMonatOf maps a closing key to its year's
 * last calendar month, and both monthRange and monthOrder rely on it.
 */
#include "shell/ktools/MonthRange.h"

#include <algorithm>

namespace vamo::ktools {

namespace {

int addMonths(int monat, int months)
{
    const int index = (monat / 100) * 12 + (monat % 100 - 1) + months;
    // 202407 + 11: the index is 2024 * 12 + 6 + 11 = 24305, which is year 2025 and month index 5,
    // so 202506.
    return (index / 12) * 100 + index % 12 + 1;
}

} // namespace

bool isClosingMonat(int monat)
{
    return monat % 100 == 13;
}

int fiscalEndMonatOf(int closingMonat, int fiscalStartMonth)
{
    const int year = closingMonat / 100;
    // A start month outside 2..12 means a year ending in December. Otherwise the year ends in the
    // month before the start: 202513 with start 7 gives 202506.
    return fiscalStartMonth <= 1 || fiscalStartMonth > 12 ? year * 100 + 12 : year * 100 + fiscalStartMonth - 1;
}

MonthRange monthRange(int vonMonat, int bisMonat, int fiscalStartMonth)
{
    MonthRange r{vonMonat, bisMonat, 0};
    if (isClosingMonat(bisMonat)) {
        r.closingMonat = bisMonat;
        r.toMonat = fiscalEndMonatOf(bisMonat, fiscalStartMonth);
    }
    if (isClosingMonat(vonMonat)) {
        // When both ends are closing keys, the one at the end becomes closingMonat.
        if (r.closingMonat == 0)
            r.closingMonat = vonMonat;
        r.fromMonat = addMonths(fiscalEndMonatOf(vonMonat, fiscalStartMonth), 1);
    }
    // The fiscal years inside fromMonat..toMonat that end before toMonat: the first one starting at or after
    // fromMonat, the last one ending before toMonat.
    const int startMonth = fiscalStartMonth >= 1 && fiscalStartMonth <= 12 ? fiscalStartMonth : 1;
    int firstStart = (r.fromMonat / 100) * 100 + startMonth;
    if (firstStart < r.fromMonat)
        firstStart += 100;
    const int firstEnd = addMonths(firstStart, 11);
    int lastEnd = fiscalEndMonatOf((r.toMonat / 100) * 100 + 13, startMonth);
    // Traced for July 202607..202813: toMonat is 202806, firstStart 202607 and firstEnd 202706.
    // lastEnd from 202813 is 202806, which is not before toMonat, so it becomes 202706, and the
    // inner key is 202713.
    if (lastEnd >= r.toMonat)
        lastEnd -= 100;
    if (firstEnd <= lastEnd) {
        r.innerClosingFrom = (firstEnd / 100) * 100 + 13;
        r.innerClosingTo = (lastEnd / 100) * 100 + 13;
    }
    return r;
}

MonthRange fiscalYearRange(int startMonat)
{
    const int end = addMonths(startMonat, 11);
    return MonthRange{startMonat, end, (end / 100) * 100 + 13};
}

bool MonthRange::contains(int monat) const
{
    // Closing keys count only as the key asked for or within the inner span; calendar months count
    // only between fromMonat and toMonat.
    if (!isClosingMonat(monat))
        return monat >= fromMonat && monat <= toMonat;
    return (closingMonat != 0 && monat == closingMonat)
           || (innerClosingFrom != 0 && monat >= innerClosingFrom && monat <= innerClosingTo);
}

QString MonthRange::sqlCondition(const QString& column) const
{
    // The bounds take in every key contains() takes in: an inner closing key may lie above the last calendar month
    // (a July range 202607..202712 holds 202713).
    int lo = fromMonat;
    int hi = toMonat;
    for (const int key : {closingMonat, innerClosingFrom, innerClosingTo})
        if (key != 0) {
            lo = std::min(lo, key);
            hi = std::max(hi, key);
        }
    const QString c = column;
    const QString inner = innerClosingFrom == 0
                              ? QString()
                              : QStringLiteral(" or (%1 >= %2 and %1 <= %3 and %1 - floor((%1) / 100) * 100 = 13)")
                                    .arg(c)
                                    .arg(innerClosingFrom)
                                    .arg(innerClosingTo);
    // The remainder is written as "col - floor((col) / 100) * 100". With no closing key asked for,
    // the equality term compares with 0.
    return QStringLiteral("(%1 >= %2 and %1 <= %3 and ((%1 >= %4 and %1 <= %5 and %1 - floor((%1) / 100) * 100 <> 13) "
                          "or %1 = %6%7))")
        .arg(c)
        .arg(lo)
        .arg(hi)
        .arg(fromMonat)
        .arg(toMonat)
        .arg(closingMonat)
        .arg(inner);
}

QString calendarMonthsCondition(const QString& column, const QString& fromParam, const QString& toParam)
{
    return QStringLiteral("(%1 >= %2 and %1 <= %3 and mod(%1, 100) <> 13)").arg(column, fromParam, toParam);
}

int monthOrder(int monat, int fiscalStartMonth)
{
    const int m = isClosingMonat(monat) ? fiscalEndMonatOf(monat, fiscalStartMonth) : monat;
    return ((m / 100) * 12 + m % 100 - 1) * 2 + (isClosingMonat(monat) ? 1 : 0);
}

QString monthOrderSql(const QString& column, int fiscalStartMonth)
{
    const int lastMonth = fiscalStartMonth <= 1 || fiscalStartMonth > 12 ? 12 : fiscalStartMonth - 1;
    // The values differ from monthOrder; only their order agrees. A calendar key is doubled, while
    // a closing key becomes its year with the last month, doubled plus one, so a July 202713 gives
    // 202706 * 2 + 1.
    return QStringLiteral("(case when %1 - floor((%1) / 100) * 100 = 13 then (floor((%1) / 100) * 100 + %2) * 2 + 1 "
                          "else (%1) * 2 end)")
        .arg(column)
        .arg(lastMonth);
}

} // namespace vamo::ktools
