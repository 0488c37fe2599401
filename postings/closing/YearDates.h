#pragma once
// The dates and texts of the year-end closing, the fiscal-year change and the prior-year take-over, without a
// database: the fiscal year after and before the current one, the fiscal-year text, the bound of the year-end
// deletions read from a line of its range combo and the remark of a row of the year table.
#include <QDate>
#include <QString>
#include <optional>
#include <utility>

namespace vamo::postings::closing {

// "dd.mm.yyyy".
QString dateText(const QDate& date);
// "dd.mm.yyyy - dd.mm.yyyy".
QString fiscalYearText(const QDate& from, const QDate& to);

// The fiscal year after one that ends on `to`: from the following day to the day before the same day a year later
// (a year ending 28.02.2023 is followed by 01.03.2023 - 29.02.2024).
std::pair<QDate, QDate> followingFiscalYear(const QDate& to);
// The fiscal year before: both dates a year back, day and month kept (29 February becomes the 28th).
std::pair<QDate, QDate> previousFiscalYear(const QDate& from, const QDate& to);

// The rows the year-end deletes: `monat` below `bismon` and, for fiscal years not starting in January, not after
// `lastMonat` (the last month of the chosen fiscal year); `monthText` names the bound ("MM.YYYY", "13.YYYY").
struct YearEndDeleteBound {
    int bismon = 0;
    int lastMonat = 0;
    QString monthText;
    bool operator==(const YearEndDeleteBound&) const = default;
};

// The bound of a line of the delete-range combo ("01 (07.2023) - 13 (13.2024)"): the period label after the first
// "-"; `startMonth` is the client's first fiscal month. Nothing for a line without a period label.
std::optional<YearEndDeleteBound> yearEndDeleteBound(const QString& rangeLine, int startMonth);

// The remark of a row of the year table: `s` is the row's start key (jahr * 100 + vmon), `closed` the key of the
// closing date, `currentStart` and `currentEnd` the keys of the current fiscal year. Translated.
QString yearRowRemark(int s, int closed, int currentStart, int currentEnd);
// Rows up to the closing date are drawn in the highlight colour.
inline bool yearRowClosed(int s, int closed) { return s <= closed; }

} // namespace vamo::postings::closing
