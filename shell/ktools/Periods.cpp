/*
 * Converts between `monat` keys, fiscal periods 1..13 and their text and date forms. Every offset
 * comes from fy.startMonth() and is wrapped into the next calendar year by periodMonth. Each
 * function handles the closing period (anything above 12) on its own branch before that mapping.
 * Dates and labels are built with zero-padded fields, and invalid months end in EConvertError.
 */
#include "shell/ktools/Periods.h"

#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"

#include <QDate>

namespace vamo::ktools {

namespace {

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString dateText(int day, int month, int year)
{
    return twoDigits(day) + u'.' + twoDigits(month) + u'.' + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

QString dateText(const QDate& d)
{
    return dateText(d.day(), d.month(), d.year());
}

// Calendar month and year of fiscal period p (1..12) in the fiscal year starting in startYear.
std::pair<int, int> periodMonth(const FiscalYearSettings& fy, int p, int startYear)
{
    // With start month 7, period 7 gives m = 13, which becomes January of startYear + 1; period 6
    // gives December of startYear.
    const int m = p + fy.startMonth() - 1;
    return m > 12 ? std::pair{m - 12, startYear + 1} : std::pair{m, startYear};
}

} // namespace

QString PeriodLabel(int period, int month, int year)
{
    return twoDigits(period) + QStringLiteral(" (") + twoDigits(month) + u'.'
           + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + u')';
}

int FiscalPeriodToMonat(const FiscalYearSettings& fy, int p)
{
    // Any p above 12 gives the closing key of the current fiscal year, keyed by its end year.
    if (p > 12)
        return fy.endYear() * 100 + 13;
    const auto [month, year] = periodMonth(fy, p, fy.startYear());
    return year * 100 + month;
}

int PeriodYearTextToMonat(const FiscalYearSettings& fy, const QString& text)
{
    // The text is read at fixed positions: PP at 0..1, YYYY at 3..6. On a July year "03.2024"
    // gives period 3 of 2024/25, which is 202409.
    const int pp = leadingInt(QStringView(text).left(2));
    const int yyyy = leadingInt(QStringView(text).mid(3, 4));
    if (pp > 12)
        return fy.endYear() * 100 + 13;
    const auto [month, year] = periodMonth(fy, pp, yyyy);
    return year * 100 + month;
}

int FiscalPeriodToMonth(const FiscalYearSettings& fy, int p)
{
    if (p > 12)
        return 13;
    return periodMonth(fy, p, fy.startYear()).first;
}

QString MonthToFiscalPeriodText(const FiscalYearSettings& fy, int month)
{
    if (month > 12)
        return QStringLiteral("13");
    // A month before the start month wraps around: start 7 and month 3 give -3 + 12 = 9.
    int p = month - fy.startMonth() + 1;
    if (p < 1)
        p += 12;
    return QString::number(p);
}

QString FiscalPeriodMonthName(const FiscalYearSettings& fy, int p, const QLocale& locale)
{
    if (p > 12)
        return QStringLiteral("Per. 13");
    return locale.monthName(FiscalPeriodToMonth(fy, p), QLocale::ShortFormat);
}

QString FiscalPeriodDate(const FiscalYearSettings& fy, int p, bool lastDay)
{
    // The closing period spans its fiscal year: its first day is the year's first, its last day the year's last
    // (for a January year the end year's 1 January and 31 December).
    const int period = p > 12 ? (lastDay ? 12 : 1) : p;
    const auto [month, year] = periodMonth(fy, period, fy.startYear());
    const QDate first(year, month, 1);
    // A period below 1 gives a month of 0 or less, so the date is invalid; with start month 1, p =
    // 0 gives month 0.
    if (!first.isValid())
        throw EConvertError(QStringLiteral("Ungültiges Argument für Datumskodierung"));
    return dateText(lastDay ? QDate(year, month, first.daysInMonth()) : first);
}

QString MonatToDateText(int monat, bool lastDay)
{
    // The closing key 202413 reads as December 2024.
    const int month = std::min(monat % 100, 12);
    const int year = monat / 100;
    const QDate first(year, month, 1);
    if (!first.isValid())
        throw EConvertError(QStringLiteral("Ungültiges Argument für Datumskodierung"));
    return dateText(lastDay ? QDate(year, month, first.daysInMonth()) : first);
}

int DateTextToMonat(const QString& dateText)
{
    const QDateTime date = sStrToDate(dateText);
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(dateText));
    return date.date().year() * 100 + date.date().month();
}

QString FiscalPeriodLabel(const FiscalYearSettings& fy, int p, int startYear)
{
    // The closing period shows the last month of the fiscal year: start 7 gives n = 18, which is
    // June of startYear + 1; start 1 gives December of startYear.
    const int n = p > 12 ? fy.startMonth() + 11 : p + fy.startMonth() - 1;
    return n > 12 ? PeriodLabel(p, n - 12, startYear + 1) : PeriodLabel(p, n, startYear);
}

QString MonatToPeriodLabel(const FiscalYearSettings& fy, int monat)
{
    const int month = monat % 100;
    if (month > 12) // the closing period shows its fiscal year's last month, as the period lists do
        return FiscalPeriodLabel(fy, 13, FiscalStartYearOfMonat(fy, monat));
    // A regular key keeps its calendar year and month; only the period number is derived from the
    // month.
    return PeriodLabel(MonthToFiscalPeriodText(fy, month).toInt(), month, monat / 100);
}

QString NormalizePeriodText(const QString& text)
{
    const int mm = std::clamp(leadingInt(QStringView(text).left(2)), 1, 13);
    int yyyy = leadingInt(QStringView(text).mid(3, 4));
    // A year of 80 or more is kept as read, and arg pads it with spaces, not zeros.
    if (yyyy < 80)
        yyyy += 2000;
    return twoDigits(mm) + u'.' + QStringLiteral("%1").arg(yyyy, 4);
}

int FiscalStartYearOfMonat(const FiscalYearSettings& fy, int monat)
{
    const int year = monat / 100;
    const int month = monat % 100;
    if (month > 12) // closing period: keyed by the end year
        return fy.startMonth() > 1 ? year - 1 : year;
    // On a July year, 202503 belongs to 2024 and 202507 belongs to 2025.
    return month < fy.startMonth() ? year - 1 : year;
}

} // namespace vamo::ktools
