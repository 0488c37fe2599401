#pragma once
// The client's current fiscal year as the period helpers need it: start and end as period keys (`monat`,
// year * 100 + month, from the settings VonGJahr and BisGJahr) and the first fiscal period not yet closed.
// The data module fills it from the client settings; the helpers take it as a value.
#include <QDate>
#include <utility>

namespace vamo::ktools {

// The first open period of a fiscal year none of whose periods is open: a month after its end is closed, and with it
// its closing period 13.
inline constexpr int kNoOpenPeriod = 14;

struct FiscalYearSettings {
    int startMonat = 0;      // YYYYMM of the first month (VonGJahr)
    int endMonat = 0;        // YYYYMM of the last month (BisGJahr)
    int firstOpenPeriod = 1; // 1..13, or kNoOpenPeriod

    int startMonth() const { return startMonat % 100; } // S
    int endMonth() const { return endMonat % 100; }     // E
    int startYear() const { return startMonat / 100; }  // Ys
    int endYear() const { return endMonat / 100; }      // Ye

    // From the dates of the settings: when either date is missing, the calendar year of `today`. The first open
    // period follows from AbgerechBis (the date up to which periods are closed; invalid for none), FirstOpenPeriodOrNone.
    static FiscalYearSettings fromDates(const QDate& vonGJahr, const QDate& bisGJahr, const QDate& abgerechBis,
                                        const QDate& today);

    // A fiscal year starting in January or another month of the given start year.
    static FiscalYearSettings forStart(int startYear, int startMonth, int firstOpenPeriod = 1);

    // Every period of the year is closed, its closing period 13 too.
    bool closed() const { return firstOpenPeriod >= kNoOpenPeriod; }

    bool operator==(const FiscalYearSettings&) const = default;
};

// The `monat` key of a date.
int MonatOfDate(const QDate& date);

// The first fiscal period a current period may be when periods are closed up to `abgerechBis`: 1 with no date or a
// date before the fiscal year; the period after the date's month within the fiscal year; 13 from the fiscal year's
// end on, whether or not period 13 itself is still open (see FirstOpenPeriodOrNone).
int FirstOpenPeriodOf(const FiscalYearSettings& fy, const QDate& abgerechBis);

// Period 13 of the fiscal year is closed: a month after the year's end is closed (the month close of that month
// takes the year's closing period with it). With the date at the year's last day period 13 is still open.
bool ClosingPeriodClosed(const FiscalYearSettings& fy, const QDate& abgerechBis);

// The first open fiscal period: FirstOpenPeriodOf, or kNoOpenPeriod when period 13 is closed as well.
int FirstOpenPeriodOrNone(const FiscalYearSettings& fy, const QDate& abgerechBis);

// Whether the key `monat` (a calendar month or a closing key year * 100 + 13) is closed when periods are closed up to
// `closedTo` (invalid: none): the key lies, in time order, at or before the month of the closing date. A closing key
// comes right after its fiscal year's last month, so it is closed once a month after that year is closed.
bool IsMonatClosed(int monat, const QDate& closedTo, int fiscalStartMonth);

// The date `months` months on; a day beyond the end of the target month becomes its last day
// (29.02.2024 + 12 months is 28.02.2025).
QDate AddMonthsClamped(const QDate& date, int months);

// The first and last day of the fiscal year starting in `year`: the day and month of VonGJahr in that year, and the
// day and month of BisGJahr in that year (fiscal years starting in January) or the next one. Days beyond the end
// of a month become its last day, and an end on the last day of a month stays on the last day (a fiscal year
// ending 28.02.2023 moved to 2024 ends 29.02.2024).
std::pair<QDate, QDate> FiscalYearDates(int year, const QDate& vonGJahr, const QDate& bisGJahr);

} // namespace vamo::ktools
