/*
 * Proposes the values of a new journal row: its posting date from the fiscal year, the current
 * period and the closing date, the next document number, and the monat key the posting is filed
 * under.
 */
#include "postings/journal/NewRowDefaults.h"

#include "framework/core/Helpers.h"
#include "shell/ktools/Periods.h"

#include <algorithm>

namespace vamo::postings::journal {

namespace {
QDate periodFirstDay(const ktools::FiscalYearSettings& fy, int period)
{
    return sStrToDate(ktools::FiscalPeriodDate(fy, period, false)).date();
}
} // namespace

int effectiveCurrentPeriod(const ktools::FiscalYearSettings& fy, int aktper)
{
    // An aktper outside 1..13 falls back to the fiscal year's first open period, clamped into
    // 1..13.
    if (aktper >= 1 && aktper <= 13)
        return aktper;
    return std::clamp(fy.firstOpenPeriod, 1, 13);
}

namespace {

QDate ruleDate(const NewRowDateInput& in)
{
    const QDate first = periodFirstDay(in.fiscalYear, effectiveCurrentPeriod(in.fiscalYear, in.aktper));
    // The current period's first day is taken when vonGJahr is invalid or not later than that day.
    // Otherwise the snapshot's date comes first, then the day after the closing date, then period
    // 1's first day.
    if (!in.vonGJahr.isValid() || in.vonGJahr <= first)
        return first;
    if (in.snapshotDate && in.snapshotDate->isValid())
        return *in.snapshotDate;
    if (in.abgerechBis.isValid() && in.abgerechBis > QDate(1899, 12, 30))
        return in.abgerechBis.addDays(1);
    return periodFirstDay(in.fiscalYear, 1);
}

} // namespace

QDate newRowDate(const NewRowDateInput& in)
{
    const QDate date = ruleDate(in);
    // Outside period 13 a new row never proposes a closed day: a current period closed meanwhile gives the day after
    // the closing date.
    if (in.aktper != 13 && date.isValid() && in.abgerechBis.isValid() && in.abgerechBis > QDate(1899, 12, 30)
        && date <= in.abgerechBis)
        return in.abgerechBis.addDays(1);
    return date;
}

QString nextDocumentNumber(const QString& lastNumber)
{
    // A blank last number starts at "1"; otherwise sNextKey derives the next one from the trimmed
    // text.
    return lastNumber.trimmed().isEmpty() ? QStringLiteral("1") : sNextKey(lastNumber.trimmed());
}

int postingMonat(const ktools::FiscalYearSettings& fy, int aktper, const QDate& budatum)
{
    // Period 13 files under the end year with month 13 (end year 2024 gives 202413). Otherwise the
    // date's year and month are used (15 Mar 2024 gives 202403), and 0 for an invalid date.
    if (aktper == 13)
        return fy.endYear() * 100 + 13;
    return budatum.isValid() ? budatum.year() * 100 + budatum.month() : 0;
}

} // namespace vamo::postings::journal
