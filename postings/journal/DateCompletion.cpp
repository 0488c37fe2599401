/*
 * Completes a posting date typed at fixed character positions and classifies it under the fiscal
 * year, the closing date and the current period. It also supplies the untranslated rule texts and
 * the refusal's arguments. completeDateText fills a month or year that reads below 1 from the
 * current period's first day, widens two-digit years, and reads the text back as a QDate.
 * postingDateRule then judges that date.
 */
#include "postings/journal/DateCompletion.h"

#include "framework/core/Helpers.h"

namespace vamo::postings::journal {

namespace {
QString dateText(int day, int month, int year)
{
    return QString::asprintf("%02d.%02d.%04d", day, month, year);
}

int part(const QString& text, int from, int length)
{
    return sStrToInt(text.mid(from, length).trimmed());
}
} // namespace

CompletedDate completeDateText(const QString& typed, const QDate& periodFirstDay)
{
    QString text = typed;
    // Example with a period that starts on 01.03.2024: the month of "05.00.24" reads 0, so the
    // text becomes "05.03.0024".
    int day = part(text, 0, 2), month = part(text, 3, 2), year = part(text, 6, 4);
    if (month < 1) {
        month = periodFirstDay.month();
        text = dateText(day, month, year);
    }
    // Read again because the month step may have rewritten the text. "05.03.0024" gives year 24,
    // which becomes "05.03.2024".
    day = part(text, 0, 2), month = part(text, 3, 2), year = part(text, 6, 4);
    if (year >= 1 && year <= 99)
        text = dateText(day, month, year + 2000);
    else if (year < 1)
        text = dateText(day, month, periodFirstDay.year());
    // Read back by position, so that the mask's separators do not matter.
    CompletedDate out;
    out.text = text;
    // An impossible date such as 31.02.2024 stays invalid, and out keeps the completed text
    // unchanged.
    const QDate date(part(text, 6, 4), part(text, 3, 2), part(text, 0, 2));
    if (date.isValid() && date.year() >= 1) {
        out.date = date;
        out.text = date.toString(QStringLiteral("dd.MM.yyyy"));
    }
    return out;
}

DateRule postingDateRule(const QDate& date, const ktools::FiscalYearSettings& fy, const QDate& abgerechBis, int aktper)
{
    // 15.05.2024 gives 202405, which is compared with the fiscal year's start and end months.
    const int m = date.year() * 100 + date.month();
    if (m > fy.endMonat)
        return DateRule::NoticeAfterYear;
    // Only a closing date after 30.12.1899 counts; otherwise only the prior-year rule applies.
    if (abgerechBis.isValid() && abgerechBis > QDate(1899, 12, 30)) {
        if (ktools::ClosingPeriodClosed(fy, abgerechBis) && (date <= abgerechBis || aktper == 13))
            return DateRule::Closed;
        return date <= abgerechBis && aktper != 13 ? DateRule::AskClosedPeriod : DateRule::Take;
    }
    return m < fy.startMonat && aktper != 13 ? DateRule::AskPriorYear : DateRule::Take;
}

RuleText afterYearNotice()
{
    return RuleText{QStringLiteral("Sie buchen jetzt außerhalb des aktuellen Wirtschaftsjahres"),
                      QStringLiteral("kbuchen_1108")};
}

RuleText closedPeriodQuestion()
{
    return RuleText{QStringLiteral("Wenn Sie in den Abgeschlossenen Zeitraum buchen wollen,\\nmüssen Sie zuerst auf "
                                     "die Periode 13 umschalten.\\n\\nJetzt auf Periode 13 umschalten?"),
                      QStringLiteral("kbuchen_1109")};
}

RuleText priorYearQuestion()
{
    return RuleText{QStringLiteral("Wenn Sie ins Vorjahr buchen wollen,\\nmüssen Sie zuerst auf die Periode 13 "
                                     "umschalten.\\n\\nJetzt auf Periode 13 umschalten?"),
                      QStringLiteral("kbuchen_1110")};
}

RuleText closedPeriodRefusal()
{
    return RuleText{QStringLiteral("In die Periode %s kann nicht mehr gebucht werden:\\ndie Kostenrechnung ist bis %s "
                                     "abgeschlossen."),
                      QStringLiteral("kbuchen_1111")};
}

QVariantList closedPeriodArgs(int monat, const QDate& closedTo)
{
    // The key as month and year, the closing period as 13: "05.2024", "13.2024".
    return {QString::asprintf("%02d.%04d", monat % 100, monat / 100), closedTo.toString(QStringLiteral("dd.MM.yyyy"))};
}

} // namespace vamo::postings::journal
