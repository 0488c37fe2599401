#pragma once
// The mapping rules of the cost, quantity and posting conversion: fiscal periods of the old files to the months
// (`monat`, yyyymm, period 13 as yyyy13) of the client database, the DDMMYY posting dates, the import letters and
// the period blocks of the old value records. All pure.
#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QDate>
#include <QString>

namespace vamo::converter {

// The fiscal year the old files count from: its last month and the calendar year of that month.
struct FiscalEnd {
    int year = 0;
    int month = 12;
};

// The month of a period of the fiscal year `yearsBack` years before the current one (period 13 gives yyyy13).
int PeriodToMonth(const FiscalEnd& end, int yearsBack, int period);

// The calendar year in which the fiscal year holding the date ends.
int FiscalEndYearOf(const FiscalEnd& end, const QDate& date);

// The month of a posting: its period in the fiscal year that holds its date. A July-June year puts a September
// posting into the year that ends the following June, not a year earlier.
int PostingMonth(const FiscalEnd& end, const QDate& date, int period);

// A DDMMYY date: two-digit years below 71 are 20xx, others 19xx; the month clamped to 1..12; a day the month
// does not have (0, 31 in February) gives the last day of that month.
QDate OldPostingDate(const QString& ddmmyy);

// The import number of an import letter: none 0, "b" 21 (invoice postings), otherwise the letter's code minus 64
// ("A" 1 .. "T" 20).
int ImportNumberOf(const QString& letter);

// Period p (1..13) of a period block of amounts `width` characters wide; an amount within +-0.00001 is 0.
double PeriodAmount(const QString& block, int period, int width);
// The same from the bytes of a period block as the old file holds them (old code page): plain amounts are parsed
// from the bytes without a text of the block, with the same result.
double PeriodAmount(QByteArrayView block, int period, int width);

// A quantity rounded to the client's quantity decimals (NKOMMAMENGEN 0..5; anything else keeps 2).
double RoundQuantity(double value, int decimals);

} // namespace vamo::converter
