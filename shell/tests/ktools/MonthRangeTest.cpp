// One rule for the months of a range of month keys: calendar months without closing keys, plus the one closing key
// asked for.
#include "shell/ktools/MonthRange.h"

#include <gtest/gtest.h>

using namespace vamo::ktools;

TEST(MonthRange, AFiscalYearIsItsCalendarMonthsAndItsOwnClosingKey)
{
    struct Case {
        int von, bis, start;
        MonthRange expected;
    } cases[] = {
        {202501, 202513, 1, {202501, 202512, 202513}},
        {202407, 202513, 7, {202407, 202506, 202513}}, // July year 2024/25
        {202404, 202513, 4, {202404, 202503, 202513}},
        {202404, 202503, 4, {202404, 202503, 0}},      // no closing key asked for
        {202513, 202513, 7, {202507, 202506, 202513}}, // the closing period alone
        {202413, 202506, 7, {202407, 202506, 202413}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, monthRange(c.von, c.bis, c.start)) << c.von << ".." << c.bis;
    EXPECT_EQ((MonthRange{202407, 202506, 202513}), fiscalYearRange(202407));
    EXPECT_EQ((MonthRange{202501, 202512, 202513}), fiscalYearRange(202501));
}

TEST(MonthRange, AJulyYearLeavesOutThePreviousClosingKeyAndTheNextYearsMonths)
{
    const MonthRange r = monthRange(202407, 202513, 7);
    for (int in : {202407, 202412, 202501, 202506, 202513})
        EXPECT_TRUE(r.contains(in)) << in;
    for (int out : {202406, 202413, 202507, 202512, 202613})
        EXPECT_FALSE(r.contains(out)) << out;
    EXPECT_EQ("(monat + 0 >= 202407 and monat + 0 <= 202513 and ((monat + 0 >= 202407 and monat + 0 <= 202506 and "
              "monat + 0 - floor((monat + 0) / 100) * 100 <> 13) or monat + 0 = 202513))",
              r.sqlCondition(QStringLiteral("monat + 0")).toStdString());
}

// Over several fiscal years the closing key of every year covered before the range's last month counts, besides the
// one asked for; a range ending with a year's last month leaves that year's closing key out.
TEST(MonthRange, ARangeOverSeveralYearsTakesInTheClosingKeysInside)
{
    struct Case {
        int von, bis, start;
        MonthRange expected;
    } cases[] = {
        {202607, 202813, 7, {202607, 202806, 202813, 202713, 202713}}, // July years 2026/27 and 2027/28
        {202707, 202913, 7, {202707, 202906, 202913, 202813, 202813}},
        {202407, 202812, 7, {202407, 202812, 0, 202513, 202813}},       // four closings inside, none asked for
        {202601, 202713, 1, {202601, 202712, 202713, 202613, 202613}},  // January years 2026 and 2027
        {202601, 202612, 1, {202601, 202612, 0}},                       // one January year without its closing
        {202413, 202612, 7, {202407, 202612, 202413, 202513, 202613}},
        {202408, 202613, 7, {202408, 202606, 202613}},                  // 2024/25 not covered from its July
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, monthRange(c.von, c.bis, c.start)) << c.von << ".." << c.bis;
    const MonthRange july = monthRange(202607, 202813, 7);
    for (int in : {202607, 202706, 202713, 202707, 202806, 202813})
        EXPECT_TRUE(july.contains(in)) << in;
    for (int out : {202606, 202613, 202807, 202913})
        EXPECT_FALSE(july.contains(out)) << out;
    const MonthRange january = monthRange(202601, 202713, 1);
    EXPECT_TRUE(january.contains(202613));
    EXPECT_FALSE(january.contains(202513));
    EXPECT_EQ("(monat >= 202607 and monat <= 202813 and ((monat >= 202607 and monat <= 202806 and "
              "monat - floor((monat) / 100) * 100 <> 13) or monat = 202813 or (monat >= 202713 and monat <= 202713 and "
              "monat - floor((monat) / 100) * 100 = 13)))",
              july.sqlCondition(QStringLiteral("monat")).toStdString());
}

TEST(MonthRange, AClosingKeyComesRightAfterItsFiscalYearsLastMonth)
{
    EXPECT_LT(monthOrder(202506, 7), monthOrder(202513, 7));
    EXPECT_LT(monthOrder(202513, 7), monthOrder(202507, 7));
    EXPECT_LT(monthOrder(202412, 1), monthOrder(202413, 1));
    EXPECT_LT(monthOrder(202413, 1), monthOrder(202501, 1));
    EXPECT_LT(monthOrder(202412, 4), monthOrder(202501, 4));
}
