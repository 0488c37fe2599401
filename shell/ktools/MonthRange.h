#pragma once
// The months of a range of `monat` keys, one rule for every sum over a range (db/README.md, "Accounts and
// periods"): the calendar months from..to, where closing keys (year * 100 + 13) never count, plus the closing key
// asked for and, over several fiscal years, the closing keys of the years covered before the range's last month. A
// fiscal year's range is its twelve calendar months and its own closing key: for a July year 2024/25 that is
// 202407..202506 and 202513, never 202413 (the previous year's) nor 202507..202512.
#include <QString>

namespace vamo::ktools {

struct MonthRange {
    int fromMonat = 0;    // first calendar month
    int toMonat = 0;      // last calendar month
    int closingMonat = 0; // the closing key asked for, 0 for none
    // The closing keys of the fiscal years whose twelve months lie inside the range before its last month (a range
    // over several years takes them in): innerClosingFrom..innerClosingTo, 0 for none.
    int innerClosingFrom = 0;
    int innerClosingTo = 0;

    bool contains(int monat) const;
    // The same test as SQL on an integer column (or expression) written by the code, e.g. "monat" or "monat + 0":
    // "(col >= lo and col <= hi and ((col >= from and col <= to and col - floor((col) / 100) * 100 <> 13) or
    // col = closing))", lo and hi bounding the whole range for an index; with inner closing keys also
    // "or (col >= innerFrom and col <= innerTo and col - floor((col) / 100) * 100 = 13)".
    QString sqlCondition(const QString& column) const;
    bool operator==(const MonthRange&) const = default;
};

// The same test for a range whose ends are calendar months bound as parameters (e.g. ":von", ":bis"), as a
// statement prepared once needs it: the calendar months from..to without closing keys, which is what monthRange
// gives for such ends: "(col >= :from and col <= :to and mod(col, 100) <> 13)".
QString calendarMonthsCondition(const QString& column, const QString& fromParam, const QString& toParam);

bool isClosingMonat(int monat);
// The last calendar month of the fiscal year that the closing key `closingMonat` closes (start month 1..12).
int fiscalEndMonatOf(int closingMonat, int fiscalStartMonth);
// The range of the keys vonMonat..bisMonat: ending in a closing key, the calendar months end with that fiscal year's
// last month and the key is taken in; beginning with one, they begin with the next fiscal year's first month and
// the key is taken in unless the range ends in another one. Over several fiscal years the closing key of every
// fiscal year whose twelve months the range covers before its last month is taken in as well (a July range
// 202607..202813: 202713 and 202813; a January range 202601..202713: 202613 and 202713).
MonthRange monthRange(int vonMonat, int bisMonat, int fiscalStartMonth);
// The range of the fiscal year starting in `startMonat` (YYYYMM): its twelve months and its closing key.
MonthRange fiscalYearRange(int startMonat);
// A key's place in time: a closing key comes right after its fiscal year's last month. Keys compare by it.
int monthOrder(int monat, int fiscalStartMonth);
// An SQL expression that orders the keys of an integer column as monthOrder does, for an "order by": a calendar
// month as itself, a closing key right after its fiscal year's last month (a July year's 202713 after 202706, before
// 202707).
QString monthOrderSql(const QString& column, int fiscalStartMonth);

} // namespace vamo::ktools
