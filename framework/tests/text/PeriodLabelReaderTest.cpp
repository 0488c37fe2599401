// The period label reader, which the program and the report plug-in share (the labels themselves are made by the
// program's period helpers, whose tests read them back).
#include "framework/text/PeriodLabelReader.h"

#include <gtest/gtest.h>

using namespace vamo::text;

namespace {

TEST(PeriodLabelReader, PeriodLabelToMonthYear)
{
    EXPECT_EQ(PeriodLabelToMonthYear("10 (01.2025)"), "01.2025");
    EXPECT_EQ(PeriodLabelToMonthYear("13 (03.2025)"), "13.2025");
    EXPECT_EQ(PeriodLabelToMonthYear("13 (13.2024)"), "13.2024");
    EXPECT_EQ(PeriodLabelToMonthYear("10.2024"), "");
    EXPECT_EQ(PeriodLabelToMonat("10.2024"), 0);
    EXPECT_EQ(PeriodLabelToMonat(""), 0);
    EXPECT_EQ(PeriodLabelToMonat("13 (03.2025)"), 202513);
}

} // namespace
