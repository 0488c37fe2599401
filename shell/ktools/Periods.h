#pragma once
// Period keys and their text forms. A period key `monat` is calendar year * 100 + calendar month 1..12; the
// closing period 13 of a fiscal year is that fiscal year's end year * 100 + 13. Users see fiscal periods 1..13;
// fiscal period p of 1..12 lies in calendar month p + S - 1 (S the fiscal year's start month), wrapped into the
// following year beyond 12.
//
// Text forms: period label "PP (MM.YYYY)", month-year text "MM.YYYY", period-year text "PP.YYYY" (fiscal period
// and the fiscal year's start year), date text "dd.mm.yyyy".
#include "framework/text/PeriodLabelReader.h"
#include "shell/ktools/FiscalYear.h"

#include <QLocale>
#include <QString>

namespace vamo::ktools {

// The `monat` key of fiscal period p of the fiscal year; above 12 the closing period Ye * 100 + 13.
int FiscalPeriodToMonat(const FiscalYearSettings& fy, int p);
// "PP.YYYY" to a `monat` key, with YYYY as the fiscal start year; PP above 12 gives the closing period of the
// current fiscal year, whatever YYYY says.
int PeriodYearTextToMonat(const FiscalYearSettings& fy, const QString& text);
// The calendar month of fiscal period p; 13 above 12.
int FiscalPeriodToMonth(const FiscalYearSettings& fy, int p);
// The fiscal period of a calendar month as decimal text; "13" above 12.
QString MonthToFiscalPeriodText(const FiscalYearSettings& fy, int month);
// The short month name of fiscal period p in the locale (by default the program's, German); "Per. 13" above 12.
QString FiscalPeriodMonthName(const FiscalYearSettings& fy, int p, const QLocale& locale = QLocale());
// "dd.mm.yyyy" of the first (or with lastDay the last) day of fiscal period p; above 12 the first (or last) day of
// the whole fiscal year, which the closing period closes (a July year 2027/28: 01.07.2027, 30.06.2028). Throws
// EConvertError for a period that gives no month (below 1).
QString FiscalPeriodDate(const FiscalYearSettings& fy, int p, bool lastDay);
// "dd.mm.yyyy" of the first or last day of a `monat` key's month; a month part above 12 counts as December.
// Throws EConvertError for a month part below 1.
QString MonatToDateText(int monat, bool lastDay);
// year * 100 + month of a date text, read as the program reads typed dates (sStrToDate: "dd.mm.yyyy", one-digit
// days and months, two-digit years). Throws EConvertError for a text that is no date.
int DateTextToMonat(const QString& dateText);
// The period label "PP (MM.YYYY)" of fiscal period p of the fiscal year starting in `startYear`.
QString FiscalPeriodLabel(const FiscalYearSettings& fy, int p, int startYear);
// The period label of a `monat` key; a closing-period key YYYY13 gives "13 (MM.YYYY)" with its fiscal year's last
// month, as FiscalPeriodLabel does (a July year 2026/27: "13 (06.2027)").
QString MonatToPeriodLabel(const FiscalYearSettings& fy, int monat);
// "MM.YYYY" with MM clamped to 1..13 and a year below 80 taken as 20xx.
QString NormalizePeriodText(const QString& text);
// The label readers PeriodLabelToMonthYear and PeriodLabelToMonat, and leadingInt: framework/text/PeriodLabelReader.h.
using vamo::text::leadingInt;
using vamo::text::PeriodLabelToMonat;
using vamo::text::PeriodLabelToMonthYear;

// "PP (MM.YYYY)" from its parts.
QString PeriodLabel(int period, int month, int year);
// The fiscal start year of the fiscal year a `monat` key (closing periods included) belongs to.
int FiscalStartYearOfMonat(const FiscalYearSettings& fy, int monat);

} // namespace vamo::ktools
