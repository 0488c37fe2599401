#include "shell/ktools/FiscalYear.h"
#include "shell/ktools/Periods.h"

#include <gtest/gtest.h>

using namespace vamo::ktools;

TEST(FiscalYear, FromTheSettingsDates)
{
    const FiscalYearSettings fy =
        FiscalYearSettings::fromDates(QDate(2024, 4, 1), QDate(2025, 3, 31), QDate(2024, 10, 31), QDate(2026, 6, 1));
    EXPECT_EQ(fy.startMonat, 202404);
    EXPECT_EQ(fy.endMonat, 202503);
    EXPECT_EQ(fy.startMonth(), 4);
    EXPECT_EQ(fy.endMonth(), 3);
    EXPECT_EQ(fy.startYear(), 2024);
    EXPECT_EQ(fy.endYear(), 2025);
    EXPECT_EQ(fy.firstOpenPeriod, 8); // closed up to October = period 7
}

TEST(FiscalYear, MissingDatesGiveTheCurrentCalendarYear)
{
    const QDate today(2026, 6, 15);
    for (const auto& [von, bis] : {std::pair{QDate(), QDate(2025, 3, 31)}, std::pair{QDate(2024, 4, 1), QDate()}}) {
        const FiscalYearSettings fy = FiscalYearSettings::fromDates(von, bis, QDate(), today);
        EXPECT_EQ(fy.startMonat, 202601);
        EXPECT_EQ(fy.endMonat, 202612);
        EXPECT_EQ(fy.firstOpenPeriod, 1);
    }
}

TEST(FiscalYear, FirstOpenPeriod)
{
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
        {&apr, QDate(2026, 1, 31), 13},
        {&jan, QDate(2024, 11, 30), 12},
        {&jan, QDate(2024, 12, 31), 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstOpenPeriodOf(*c.fy, c.closedTo), c.expected) << c.closedTo.toString().toStdString();
}

TEST(FiscalYear, AddMonthsClampsToTheMonthEnd)
{
    EXPECT_EQ(AddMonthsClamped(QDate(2024, 2, 29), 12), QDate(2025, 2, 28));
    EXPECT_EQ(AddMonthsClamped(QDate(2024, 1, 31), 1), QDate(2024, 2, 29));
    EXPECT_EQ(AddMonthsClamped(QDate(2024, 3, 31), -1), QDate(2024, 2, 29));
    EXPECT_EQ(AddMonthsClamped(QDate(2023, 2, 28), 12), QDate(2024, 2, 28));
    EXPECT_EQ(AddMonthsClamped(QDate(2024, 4, 15), 12), QDate(2025, 4, 15));
    EXPECT_FALSE(AddMonthsClamped(QDate(), 12).isValid());
}

TEST(FiscalYear, FiscalYearDates)
{
    EXPECT_EQ(FiscalYearDates(2025, QDate(2024, 4, 1), QDate(2025, 3, 31)),
              (std::pair{QDate(2025, 4, 1), QDate(2026, 3, 31)}));
    EXPECT_EQ(FiscalYearDates(2025, QDate(2024, 1, 1), QDate(2024, 12, 31)),
              (std::pair{QDate(2025, 1, 1), QDate(2025, 12, 31)}));
    // A fiscal year ending with February ends on its last day in every year.
    EXPECT_EQ(FiscalYearDates(2023, QDate(2023, 3, 1), QDate(2024, 2, 29)),
              (std::pair{QDate(2023, 3, 1), QDate(2024, 2, 29)}));
    EXPECT_EQ(FiscalYearDates(2024, QDate(2023, 3, 1), QDate(2024, 2, 29)),
              (std::pair{QDate(2024, 3, 1), QDate(2025, 2, 28)}));
    EXPECT_EQ(FiscalYearDates(2022, QDate(2024, 3, 1), QDate(2025, 2, 28)),
              (std::pair{QDate(2022, 3, 1), QDate(2023, 2, 28)}));
    EXPECT_EQ(FiscalYearDates(2023, QDate(2024, 3, 1), QDate(2025, 2, 28)),
              (std::pair{QDate(2023, 3, 1), QDate(2024, 2, 29)}));
}
