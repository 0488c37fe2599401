#pragma once
// Completion of a posting date typed into the date cell of the journal (edit mask "dd.mm.yyyy": day in characters
// 1-2, month in 4-5, year in 7-10) and the period rule the completed date falls under.
#include "shell/ktools/FiscalYear.h"

#include <QDate>
#include <QString>
#include <QVariantList>

namespace vamo::postings::journal {

struct CompletedDate {
    QString text;     // the completed text ("%0.2d.%0.2d.%0.4d" where it was completed)
    QDate date;       // invalid when the text gives no date
    bool valid() const { return date.isValid(); }
};

// A blank month takes the month of the current period's first day; a year 1..99 becomes 20xx; a blank year takes
// the year of the current period's first day. The text is then read as a date.
CompletedDate completeDateText(const QString& typed, const QDate& periodFirstDay);

enum class DateRule {
    Take,              // the date is taken
    NoticeAfterYear,   // taken, after the notice that it lies after the fiscal year
    AskClosedPeriod,   // in a closed month while the current period is not 13: switch to period 13?
    AskPriorYear,      // before the fiscal year (no closed day) while the current period is not 13: switch?
    Closed,            // refused: the date lies in a closed month and period 13 of the fiscal year is closed too
};

// The rule for a posting date (its `monat` m) under the fiscal year, "AbgerechBis" (invalid: none) and the
// current period. Once a month after the fiscal year is closed, its period 13 is closed as well: a date in the
// year, or any date while the current period is 13, has no open period left.
DateRule postingDateRule(const QDate& date, const ktools::FiscalYearSettings& fy, const QDate& abgerechBis, int aktper);

// The texts of the rules, untranslated, with their translation keys.
struct RuleText {
    QString text;
    QString key;
};
RuleText afterYearNotice();      // kbuchen_1108
RuleText closedPeriodQuestion(); // kbuchen_1109
RuleText priorYearQuestion();    // kbuchen_1110
// The refusal of a posting into a closed period: "%s" the period (month and year), "%s" the closing date.
RuleText closedPeriodRefusal();  // kbuchen_1111
// The refusal's arguments for the key `monat` under the closing date `closedTo`.
QVariantList closedPeriodArgs(int monat, const QDate& closedTo);

} // namespace vamo::postings::journal
