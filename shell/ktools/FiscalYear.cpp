/*
 * Builds the client's fiscal year from its settings dates and decides which of its periods are
 * closed. Period keys are YYYYMM integers. IsMonatClosed compares them by monthOrder, so a closing
 * key 13 sorts right after its year's last month. fromDates must set start and end before it works
 * out the first open period, because that step reads them.
 */
#include "shell/ktools/FiscalYear.h"

#include "shell/ktools/MonthRange.h"
#include "shell/ktools/Periods.h"

namespace vamo::ktools {

namespace {

bool isMonthEnd(const QDate& d)
{
    return d.day() == d.daysInMonth();
}

// The same day and month in another year, clamped to the month's end; with keepMonthEnd a month end stays one.
QDate inYear(const QDate& d, int year, bool keepMonthEnd)
{
    // Moving by whole years as months reuses the clamping: 28.02.2023 moved into 2024 gives
    // 28.02.2024. With keepMonthEnd, 28.02.2023 is a month end, so the result is 29.02.2024.
    const QDate moved = AddMonthsClamped(d, (year - d.year()) * 12);
    if (keepMonthEnd && moved.isValid() && isMonthEnd(d))
        return QDate(moved.year(), moved.month(), moved.daysInMonth());
    return moved;
}

} // namespace

int MonatOfDate(const QDate& date)
{
    return date.year() * 100 + date.month();
}

FiscalYearSettings FiscalYearSettings::fromDates(const QDate& vonGJahr, const QDate& bisGJahr,
                                                 const QDate& abgerechBis, const QDate& today)
{
    QDate von = vonGJahr;
    QDate bis = bisGJahr;
    // If either date is missing, both are replaced, so a valid date on its own is dropped as well.
    if (!von.isValid() || !bis.isValid()) {
        von = QDate(today.year(), 1, 1);
        bis = QDate(today.year(), 12, 31);
    }
    FiscalYearSettings fy;
    fy.startMonat = MonatOfDate(von);
    fy.endMonat = MonatOfDate(bis);
    fy.firstOpenPeriod = FirstOpenPeriodOrNone(fy, abgerechBis);
    return fy;
}

FiscalYearSettings FiscalYearSettings::forStart(int startYear, int startMonth, int firstOpenPeriod)
{
    const QDate von(startYear, startMonth, 1);
    const QDate bis = von.addMonths(11);
    return FiscalYearSettings{MonatOfDate(von), MonatOfDate(bis), firstOpenPeriod};
}

int FirstOpenPeriodOf(const FiscalYearSettings& fy, const QDate& abgerechBis)
{
    if (!abgerechBis.isValid())
        return 1;
    const int g = MonatOfDate(abgerechBis);
    if (g < fy.startMonat)
        return 1;
    if (g < fy.endMonat)
        return MonthToFiscalPeriodText(fy, g % 100).toInt() + 1;
    return 13;
}

bool ClosingPeriodClosed(const FiscalYearSettings& fy, const QDate& abgerechBis)
{
    return IsMonatClosed(fy.endYear() * 100 + 13, abgerechBis, fy.startMonth());
}

int FirstOpenPeriodOrNone(const FiscalYearSettings& fy, const QDate& abgerechBis)
{
    return ClosingPeriodClosed(fy, abgerechBis) ? kNoOpenPeriod : FirstOpenPeriodOf(fy, abgerechBis);
}

bool IsMonatClosed(int monat, const QDate& closedTo, int fiscalStartMonth)
{
    if (!closedTo.isValid() || monat <= 0)
        return false;
    // Traced for a July year ending 202506 with the key 202513. Closed to 30.06.2025, the key's
    // order is one above the month's, so it is still open. Closed to 31.07.2025, it is closed.
    return monthOrder(monat, fiscalStartMonth) <= monthOrder(MonatOfDate(closedTo), fiscalStartMonth);
}

QDate AddMonthsClamped(const QDate& date, int months)
{
    if (!date.isValid())
        return {};
    const QDate first = QDate(date.year(), date.month(), 1).addMonths(months);
    return QDate(first.year(), first.month(), std::min(date.day(), first.daysInMonth()));
}

std::pair<QDate, QDate> FiscalYearDates(int year, const QDate& vonGJahr, const QDate& bisGJahr)
{
    const QDate from = inYear(vonGJahr, year, false);
    const QDate to = inYear(bisGJahr, vonGJahr.month() <= 1 ? year : year + 1, true);
    return {from, to};
}

} // namespace vamo::ktools
