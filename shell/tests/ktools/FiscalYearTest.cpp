/*
 * Tests fiscal-year settings built from the settings dates, the first open period after a closing
 * date, the closed test for yyyymm period keys including the closing key mm = 13, and date
 * arithmetic that clamps to the end of the month.
 */
#include "shell/ktools/FiscalYear.h"
#include "shell/ktools/Periods.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace vamo::ktools;

TEST(FiscalYear, FromTheSettingsDates)
{
    // Arguments are start, end, closed-to and today; months are kept as yyyymm.
    const FiscalYearSettings fy =
        FiscalYearSettings::fromDates(QDate(2024, 4, 1), QDate(2025, 3, 31), QDate(2024, 10, 31), QDate(2026, 6, 1));
    EXPECT_EQ(fy.startMonat, 202404);
    EXPECT_EQ(fy.endMonat, 202503);
    EXPECT_EQ(fy.startMonth(), 4);
    EXPECT_EQ(fy.endMonth(), 3);
    EXPECT_EQ(fy.startYear(), 2024);
    EXPECT_EQ(fy.endYear(), 2025);
    // April is period 1, so October is period 7 and the first open one is 8.
    EXPECT_EQ(fy.firstOpenPeriod, 8); // closed up to October = period 7
}

TEST(FiscalYear, MissingDatesGiveTheCurrentCalendarYear)
{
    const QDate today(2026, 6, 15);
    for (const auto& [von, bis] : {std::pair{QDate(), QDate(2025, 3, 31)}, std::pair{QDate(2024, 4, 1), QDate()}}) {
        // A missing start or end falls back to the calendar year of the date given as today, with
        // nothing closed.
        const FiscalYearSettings fy = FiscalYearSettings::fromDates(von, bis, QDate(), today);
        EXPECT_EQ(fy.startMonat, 202601);
        EXPECT_EQ(fy.endMonat, 202612);
        EXPECT_EQ(fy.firstOpenPeriod, 1);
    }
}

TEST(FiscalYear, FirstOpenPeriod)
{
    // forStart(year, month) gives a twelve-month year starting in that month.
    const FiscalYearSettings apr = FiscalYearSettings::forStart(2024, 4);
    const FiscalYearSettings jan = FiscalYearSettings::forStart(2024, 1);
    struct {
        const FiscalYearSettings* fy;
        QDate closedTo;
        int expected;
    } cases[] = {
        {&apr, QDate(), 1},
        {&apr, QDate(2024, 3, 31), 1},
        {&apr, QDate(2024, 4, 30), 2},
        {&apr, QDate(2024, 10, 31), 8},
        {&apr, QDate(2025, 2, 28), 12},
        {&apr, QDate(2025, 3, 31), 13},
        // A month after the year closed: its period 13 is closed too, no period is open.
        {&apr, QDate(2025, 4, 30), kNoOpenPeriod},
        {&apr, QDate(2026, 1, 31), kNoOpenPeriod},
        {&jan, QDate(2024, 11, 30), 12},
        {&jan, QDate(2024, 12, 31), 13},
        {&jan, QDate(2025, 1, 31), kNoOpenPeriod},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstOpenPeriodOrNone(*c.fy, c.closedTo), c.expected) << c.closedTo.toString().toStdString();
        // The first period a current period may be stays within 1..13.
        EXPECT_EQ(FirstOpenPeriodOf(*c.fy, c.closedTo), std::min(c.expected, 13)) << c.closedTo.toString().toStdString();
        // fromDates with the same year, ending on day 28 of its last month, must give the same
        // first open period.
        EXPECT_EQ(FiscalYearSettings::fromDates(QDate(c.fy->startYear(), c.fy->startMonth(), 1),
                                                QDate(c.fy->endYear(), c.fy->endMonth(), 28), c.closedTo, QDate())
                      .firstOpenPeriod,
                  c.expected);
    }
}

// A key is closed when it lies, in time order, at or before the closing date's month; a closing key comes right after
// its fiscal year's last month.
TEST(FiscalYear, ClosedKeys)
{
    struct {
        int monat;
        QDate closedTo;
        int startMonth;
        bool closed;
    } cases[] = {
        {202405, QDate(), 1, false},
        {202405, QDate(2024, 4, 30), 1, false},
        {202405, QDate(2024, 5, 31), 1, true},
        {202404, QDate(2024, 5, 31), 1, true},
        {202413, QDate(2024, 11, 30), 1, false},
        {202413, QDate(2024, 12, 31), 1, false}, // the year's last month closed: its period 13 stays open
        {202413, QDate(2025, 1, 31), 1, true},
        {202313, QDate(2024, 5, 31), 1, true},
        // July years: 202513 closes the year 07.2024-06.2025.
        {202513, QDate(2025, 6, 30), 7, false},
        {202513, QDate(2025, 7, 31), 7, true},
        {202513, QDate(2025, 3, 31), 7, false},
        {202507, QDate(2025, 6, 30), 7, false},
        {202413, QDate(2024, 7, 31), 7, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMonatClosed(c.monat, c.closedTo, c.startMonth), c.closed)
            << c.monat << " " << c.closedTo.toString().toStdString() << " " << c.startMonth;
}

TEST(FiscalYear, AddMonthsClampsToTheMonthEnd)
{
    // Day 29 of a leap February plus 12 months has no 29th and falls to 28.02.2025.
    EXPECT_EQ(AddMonthsClamped(QDate(2024, 2, 29), 12), QDate(2025, 2, 28));
    EXPECT_EQ(AddMonthsClamped(QDate(2024, 1, 31), 1), QDate(2024, 2, 29));
    EXPECT_EQ(AddMonthsClamped(QDate(2024, 3, 31), -1), QDate(2024, 2, 29));
    EXPECT_EQ(AddMonthsClamped(QDate(2023, 2, 28), 12), QDate(2024, 2, 28));
    EXPECT_EQ(AddMonthsClamped(QDate(2024, 4, 15), 12), QDate(2025, 4, 15));
    // An invalid date stays invalid.
    EXPECT_FALSE(AddMonthsClamped(QDate(), 12).isValid());
}

TEST(FiscalYear, FiscalYearDates)
{
    // The settings year is moved to the one starting in the given year, keeping its start and end
    // month.
    EXPECT_EQ(FiscalYearDates(2025, QDate(2024, 4, 1), QDate(2025, 3, 31)),
              (std::pair{QDate(2025, 4, 1), QDate(2026, 3, 31)}));
    EXPECT_EQ(FiscalYearDates(2025, QDate(2024, 1, 1), QDate(2024, 12, 31)),
              (std::pair{QDate(2025, 1, 1), QDate(2025, 12, 31)}));
    // A fiscal year ending with February ends on its last day in every year.
    EXPECT_EQ(FiscalYearDates(2023, QDate(2023, 3, 1), QDate(2024, 2, 29)),
              (std::pair{QDate(2023, 3, 1), QDate(2024, 2, 29)}));
    // The February end day is recalculated for each target year: 29 in 2024, 28 in 2025.
    EXPECT_EQ(FiscalYearDates(2024, QDate(2023, 3, 1), QDate(2024, 2, 29)),
              (std::pair{QDate(2024, 3, 1), QDate(2025, 2, 28)}));
    EXPECT_EQ(FiscalYearDates(2022, QDate(2024, 3, 1), QDate(2025, 2, 28)),
              (std::pair{QDate(2022, 3, 1), QDate(2023, 2, 28)}));
    EXPECT_EQ(FiscalYearDates(2023, QDate(2024, 3, 1), QDate(2025, 2, 28)),
              (std::pair{QDate(2023, 3, 1), QDate(2024, 2, 29)}));
}
