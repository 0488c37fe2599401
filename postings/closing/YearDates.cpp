/*
 * Date and text helpers for the year-end windows, built on the ktools period and fiscal-year
 * functions.
 */
#include "postings/closing/YearDates.h"

#include "framework/core/Translation.h"
#include "shell/ktools/FiscalYear.h"
#include "shell/ktools/Periods.h"

namespace vamo::postings::closing {

QString dateText(const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); }

QString fiscalYearText(const QDate& from, const QDate& to) { return dateText(from) + QStringLiteral(" - ") + dateText(to); }

std::pair<QDate, QDate> followingFiscalYear(const QDate& to)
{
    const QDate from = to.addDays(1);
    // For a year ending 31.12.2023, from is 01.01.2024; twelve months on is 01.01.2025, and the
    // day before gives 31.12.2024.
    return {from, ktools::AddMonthsClamped(from, 12).addDays(-1)};
}

std::pair<QDate, QDate> previousFiscalYear(const QDate& from, const QDate& to)
{
    return {ktools::AddMonthsClamped(from, -12), ktools::AddMonthsClamped(to, -12)};
}

std::optional<YearEndDeleteBound> yearEndDeleteBound(const QString& rangeLine, int startMonth)
{
    // Only the first '-' splits, and the label is everything after it, trimmed: "01 (07.2023) - 13
    // (13.2024)" gives "13 (13.2024)".
    const qsizetype dash = rangeLine.indexOf(u'-');
    if (dash < 0)
        return std::nullopt;
    const QString label = rangeLine.mid(dash + 1).trimmed();
    const int bismon = ktools::PeriodLabelToMonat(label);
    const QString monthText = ktools::PeriodLabelToMonthYear(label);
    // A label that yields no month key or no month text gives no bound.
    if (bismon <= 0 || monthText.isEmpty())
        return std::nullopt;
    const int year = bismon / 100;
    // A fiscal year from July to June ends in June of the bound's year: its July to December belong to the next one.
    const int lastMonat = startMonth > 1 && startMonth <= 12 ? year * 100 + startMonth - 1 : bismon;
    return YearEndDeleteBound{bismon, lastMonat, monthText};
}

QString yearRowRemark(int s, int closed, int currentStart, int currentEnd)
{
    // The current start is tested first, so it wins over the closed test.
    if (s == currentStart)
        return sTranslate(QStringLiteral(" aktuelles Geschäftsjahr "), QStringLiteral("kjahreswechsel_94"));
    if (s > closed)
        return s > currentEnd ? sTranslate(QStringLiteral(" Folgejahr "), QStringLiteral("kjahreswechsel_117"))
                              : sTranslate(QStringLiteral(" Vorjahr "), QStringLiteral("kjahreswechsel_117"));
    return sTranslate(QStringLiteral(" abgeschlossen "), QStringLiteral("kjahreswechsel_90"));
}

} // namespace vamo::postings::closing
