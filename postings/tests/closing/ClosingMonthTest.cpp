/*
 * Checks chooseClosingMonth against a table of closing dates for a fiscal year starting in July
 * 2024 and one starting in January 2025. For each case it compares the chosen month, its period
 * within the fiscal year, the period label, the text of its last day, the month text and whether
 * the fiscal year counts as closed.
 */
#include "postings/closing/ClosingMonth.h"

#include <gtest/gtest.h>

using namespace vamo::postings::closing;
using vamo::ktools::FiscalYearSettings;

TEST(ClosingMonth, ChoiceFromTheClosingDate)
{
    const FiscalYearSettings july = FiscalYearSettings::forStart(2024, 7);
    const FiscalYearSettings january = FiscalYearSettings::forStart(2025, 1);
    struct Case {
        const char* name;
        FiscalYearSettings fy;
        QDate closed;
        int monat;
        int period;
        const char* label;
        const char* lastDay;
        bool fiscalYearClosed;
    };
    // As the cases expect, the month after the closing date is chosen: 31.12.2024 in a July year
    // gives 202501, period 7 (July is 1). A date within a month, 15.01.2025, still gives the
    // following month, 202502. No date, or one before the year, gives the year's first month. From
    // the year's end on, 30.06.2025 or 31.08.2025, the closing date's own month is chosen and the
    // year is flagged closed.
    const Case cases[] = {
        {"none", july, QDate(), 202407, 1, "01 (07.2024)", "31.07.2024", false},
        {"before the year", july, QDate(2024, 3, 31), 202407, 1, "01 (07.2024)", "31.07.2024", false},
        {"december", july, QDate(2024, 12, 31), 202501, 7, "07 (01.2025)", "31.01.2025", false},
        {"mid month", july, QDate(2025, 1, 15), 202502, 8, "08 (02.2025)", "28.02.2025", false},
        {"last open", july, QDate(2025, 5, 31), 202506, 12, "12 (06.2025)", "30.06.2025", false},
        {"year end", july, QDate(2025, 6, 30), 202506, 12, "12 (06.2025)", "30.06.2025", true},
        {"after the year", july, QDate(2025, 8, 31), 202508, 2, "02 (08.2025)", "31.08.2025", true},
        {"january year", january, QDate(2025, 1, 31), 202502, 2, "02 (02.2025)", "28.02.2025", false},
        {"january none", january, QDate(), 202501, 1, "01 (01.2025)", "31.01.2025", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClosingMonth m = chooseClosingMonth(c.fy, c.closed);
        EXPECT_EQ(m.monat, c.monat);
        EXPECT_EQ(m.period, c.period);
        EXPECT_EQ(m.periodLabel, QString::fromLatin1(c.label));
        EXPECT_EQ(m.lastDayText, QString::fromLatin1(c.lastDay));
        // monthText is the label's seven characters from index 4: "07 (01.2025)" gives "01.2025".
        EXPECT_EQ(m.monthText, QString::fromLatin1(c.label).mid(4, 7));
        EXPECT_EQ(m.fiscalYearClosed, c.fiscalYearClosed);
    }
}
