#pragma once
// The month the month-end closing offers, from the client's closing date and current fiscal year.
#include "shell/ktools/FiscalYear.h"

#include <QDate>
#include <QString>

namespace vamo::postings::closing {

struct ClosingMonth {
    int period = 0;            // fiscal period of the month (1 .. 12)
    int monat = 0;             // year * 100 + month: the bound of the deletions
    QString monthText;         // "MM.YYYY"
    QDate lastDay;             // the new closing date
    QString lastDayText;       // "dd.mm.yyyy"
    QString periodLabel;       // "PP (MM.YYYY)", after "Monatsabschluss: "
    QString firstDayText;      // "dd.mm.yyyy"
    bool fiscalYearClosed = false; // nothing left to close: the month shown is the closed one
    ktools::FiscalYearSettings fiscalYear; // the fiscal year the month was chosen in
    bool operator==(const ClosingMonth&) const = default;
};

// No closing date (or one before the fiscal year): the first month of the fiscal year. The closing date in the
// fiscal year's last month or after it: the fiscal year is closed and the month shown is that date's month. Else
// the calendar month after the closing date.
ClosingMonth chooseClosingMonth(const ktools::FiscalYearSettings& fy, const QDate& closingDate);

// Whether `month` is still the month its fiscal year offers after the closing date `closingDate` (as the database
// holds it now): a run chosen before another program closed a month or took a closing back must not close it.
bool followsClosingDate(const ClosingMonth& month, const QDate& closingDate);

} // namespace vamo::postings::closing
