#include "postings/closing/ClosingMonth.h"

#include "shell/ktools/Periods.h"

namespace vamo::postings::closing {

ClosingMonth chooseClosingMonth(const ktools::FiscalYearSettings& fy, const QDate& closingDate)
{
    const int closed = closingDate.isValid() ? closingDate.year() * 100 + closingDate.month() : 0;
    ClosingMonth m;
    int year = 0;
    int month = 0;
    if (closed < fy.startMonat) {
        year = fy.startYear();
        month = fy.startMonth();
    } else if (closed >= fy.endMonat) {
        // A closing date after the fiscal year's end (a fiscal-year change back to an earlier year) counts as a
        // closed fiscal year too; the month shown, the bound and the new date are then all that date's month.
        m.fiscalYearClosed = true;
        year = closed / 100;
        month = closed % 100;
    } else {
        year = closed / 100;
        month = closed % 100 + 1;
        if (month > 12) {
            month = 1;
            ++year;
        }
    }
    m.monat = year * 100 + month;
    m.period = (month - fy.startMonth() + 12) % 12 + 1;
    m.monthText = QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year, 4, 10, QLatin1Char('0'));
    const QDate first(year, month, 1);
    m.lastDay = first.addDays(first.daysInMonth() - 1);
    m.lastDayText = m.lastDay.toString(QStringLiteral("dd.MM.yyyy"));
    m.firstDayText = first.toString(QStringLiteral("dd.MM.yyyy"));
    m.periodLabel = ktools::PeriodLabel(m.period, month, year);
    m.fiscalYear = fy;
    return m;
}

bool followsClosingDate(const ClosingMonth& month, const QDate& closingDate)
{
    const ClosingMonth now = chooseClosingMonth(month.fiscalYear, closingDate);
    return now.monat == month.monat && now.fiscalYearClosed == month.fiscalYearClosed;
}

} // namespace vamo::postings::closing
