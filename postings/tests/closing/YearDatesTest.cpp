// The dates of the year-end closing, the fiscal-year change and the prior-year take-over, without a database: the
// following and the previous fiscal year, the bound of the year-end deletions and the remarks of the year table.
#include "postings/closing/YearDates.h"

#include <gtest/gtest.h>

using namespace vamo::postings::closing;

TEST(YearEndDates, TheFollowingYearEndsTheDayBeforeItsStartAYearOn)
{
    const struct {
        QDate to;
        const char* text;
    } cases[] = {
        {QDate(2025, 6, 30), "01.07.2025 - 30.06.2026"},
        {QDate(2024, 12, 31), "01.01.2025 - 31.12.2025"},
        // A year ending in February of a common year is followed by one ending on 29 February.
        {QDate(2023, 2, 28), "01.03.2023 - 29.02.2024"},
        {QDate(2024, 2, 29), "01.03.2024 - 28.02.2025"},
    };
    for (const auto& c : cases) {
        const auto [from, to] = followingFiscalYear(c.to);
        EXPECT_EQ(fiscalYearText(from, to), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(PriorYearDates, ThePreviousYearKeepsDayAndMonth)
{
    const auto [from, to] = previousFiscalYear(QDate(2024, 7, 1), QDate(2025, 6, 30));
    EXPECT_EQ(fiscalYearText(from, to), QStringLiteral("01.07.2023 - 30.06.2024"));
    const auto [from2, to2] = previousFiscalYear(QDate(2023, 3, 1), QDate(2024, 2, 29));
    EXPECT_EQ(fiscalYearText(from2, to2), QStringLiteral("01.03.2022 - 28.02.2023"));
}

TEST(YearEndDates, TheDeleteBoundComesFromTheLabelAfterTheFirstDash)
{
    const struct {
        const char* line;
        int startMonth;
        int bismon;
        int lastMonat;
        const char* monthText;
    } cases[] = {
        // A calendar year: everything before its closing period.
        {"01 (01.2008) - 13 (12.2008)", 1, 200813, 200813, "13.2008"},
        // From July: the rows of the fiscal year and before, not July to December of its end year.
        {"01 (07.2023) - 13 (06.2024)", 7, 202413, 202406, "13.2024"},
        {"01 (03.2022) - 13 (02.2023)", 3, 202313, 202302, "13.2023"},
    };
    for (const auto& c : cases) {
        const auto bound = yearEndDeleteBound(QString::fromLatin1(c.line), c.startMonth);
        ASSERT_TRUE(bound.has_value()) << c.line;
        EXPECT_EQ(*bound, (YearEndDeleteBound{c.bismon, c.lastMonat, QString::fromLatin1(c.monthText)})) << c.line;
    }
    EXPECT_FALSE(yearEndDeleteBound(QStringLiteral("(nicht durchführen)"), 1).has_value());
    EXPECT_FALSE(yearEndDeleteBound(QStringLiteral("01 (01.2008)"), 1).has_value());
    // The closing period's label may also carry "13." as its month.
    EXPECT_EQ(yearEndDeleteBound(QStringLiteral("01 (07.2023) - 13 (13.2024)"), 7)->bismon, 202413);
}

TEST(FiscalYearChangeRemarks, EachRowSaysWhatItIs)
{
    // Current 07.2024 - 06.2025, closed up to 12.2024.
    const int closed = 202412, start = 202407, end = 202506;
    EXPECT_EQ(yearRowRemark(202407, closed, start, end), QStringLiteral(" aktuelles Geschäftsjahr "));
    EXPECT_EQ(yearRowRemark(202307, closed, start, end), QStringLiteral(" abgeschlossen "));
    EXPECT_EQ(yearRowRemark(202507, closed, start, end), QStringLiteral(" Folgejahr "));
    // After a change back into a closed year, the year after it is open but not beyond the current one.
    EXPECT_EQ(yearRowRemark(202407, 202312, 202307, 202406), QStringLiteral(" Folgejahr "));
    EXPECT_EQ(yearRowRemark(202307, 202212, 202307, 202406), QStringLiteral(" aktuelles Geschäftsjahr "));
    EXPECT_EQ(yearRowRemark(202207, 202112, 202307, 202406), QStringLiteral(" Vorjahr "));
    EXPECT_TRUE(yearRowClosed(202407, 202407));
    EXPECT_FALSE(yearRowClosed(202507, 202412));
}
