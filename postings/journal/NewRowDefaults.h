#pragma once
// The defaults of a new manual posting and the posting period of a row: pure rules over the client settings.
#include "shell/ktools/FiscalYear.h"

#include <QDate>
#include <QString>
#include <optional>

namespace vamo::postings::journal {

// The settings a new row's posting date depends on.
struct NewRowDateInput {
    ktools::FiscalYearSettings fiscalYear;
    QDate vonGJahr;                  // setting "VonGJahr"
    int aktper = 0;                  // setting "AKTPER"; 0 (empty) counts as the first open period
    std::optional<QDate> snapshotDate; // posting date of the row current when the insertion began
    QDate abgerechBis;               // setting "AbgerechBis"; invalid when none
};

// The current period: AKTPER, or the first open period when it is empty or 0.
int effectiveCurrentPeriod(const ktools::FiscalYearSettings& fy, int aktper);

// The posting date of a new row, first rule that applies: the first day of the current period when "VonGJahr" is
// not after it; the snapshot row's date; the day after "AbgerechBis"; the first day of fiscal period 1. Outside
// period 13 a date at or before "AbgerechBis" (the closing date as the database holds it) becomes the day after it.
QDate newRowDate(const NewRowDateInput& in);

// The next automatic document number after the last one given out: "1" when there was none.
QString nextDocumentNumber(const QString& lastNumber);

// The posting period of a row: the closing period of the fiscal year while the current period is 13, else
// year * 100 + month of the posting date (0 without a date).
int postingMonat(const ktools::FiscalYearSettings& fy, int aktper, const QDate& budatum);

} // namespace vamo::postings::journal
