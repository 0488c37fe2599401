// The calculation of plan periods: the worked examples of every method and remainder rule, as one table.
#include "postings/plan/PlanCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace vamo::postings::plan;

namespace {

// Periods 1..12 each holding fixed 7 and variable 3, to see which rows a calculation leaves alone.
PeriodRows filledRows()
{
    // Every case that starts filled begins with these rows; the backwards-range cases expect
    // variable 3 and fixed 7 back in all twelve periods.
    PeriodRows rows;
    rows.fill({7.0, 3.0});
    return rows;
}

// One expectation covers the inclusive periods from..to. An empty optional means the period must
// hold no value at all, not zero, because presence is compared before the amount.
struct Expect {
    int from, to; // periods
    std::optional<double> var, fix;
};

// name becomes the test's suffix and input fills a default input. startFilled chooses filledRows
// or empty rows as the rows before. expected names only the periods the case checks; every other
// period must come back equal to its row before.
struct PlanCalcCase {
    const char* name;
    std::function<void(PlanCalcInput&)> input;
    bool startFilled;
    std::vector<Expect> expected;
};

// Cases assign this over the whole input, so every field but the method keeps its default.
PlanCalcInput base(char method)
{
    PlanCalcInput in;
    in.method = QLatin1Char(method);
    return in;
}

class PlanCalculation : public ::testing::TestWithParam<PlanCalcCase> {};

TEST_P(PlanCalculation, GivesTheWorkedAmounts)
{
    const PlanCalcCase& c = GetParam();
    PlanCalcInput in;
    c.input(in);
    const PeriodRows before = c.startFilled ? filledRows() : PeriodRows{};
    // The calculation gets the rows before and returns new rows; before is kept so the untouched
    // periods can be compared with it.
    const PeriodRows after = calculatePlan(in, before);
    // Marks each period that any Expect names; it is value-initialised to all false.
    std::array<bool, 12> checked{};
    for (const Expect& e : c.expected)
        for (int p = e.from; p <= e.to; ++p) {
            // Periods are 1-based and the rows 0-based, so every Expect range must lie within
            // 1..12.
            checked[p - 1] = true;
            const PeriodAmounts& row = after[p - 1];
            SCOPED_TRACE("period " + std::to_string(p));
            // Presence is asserted first, so an empty period stops the check before the optional
            // is dereferenced.
            ASSERT_EQ(row.var.has_value(), e.var.has_value());
            ASSERT_EQ(row.fix.has_value(), e.fix.has_value());
            if (e.var) {
                // The expected amounts are already whole cents, and the tight tolerance demands
                // them to the cent.
                EXPECT_NEAR(*row.var, *e.var, 1e-9);
            }
            if (e.fix) {
                EXPECT_NEAR(*row.fix, *e.fix, 1e-9);
            }
        }
    // Periods the case names nothing for keep what they held.
    for (int p = 1; p <= 12; ++p)
        if (!checked[p - 1]) {
            // This uses PeriodAmounts equality, which compares both optional amounts.
            EXPECT_EQ(after[p - 1], before[p - 1]) << "period " << p;
        }
}

// A, S monthly and yearly, V with and without clearing, negative, Z, and seasonal fixed modes.
INSTANTIATE_TEST_SUITE_P(
    PlanTable, PlanCalculation,
    ::testing::Values(
        PlanCalcCase{"VariatorYearly",
                 [](PlanCalcInput& in) {
                     in = base('A');
                     // Variable 700/12 = 58.333… rounds to 58.33 in periods 1..11, which add up to
                     // 641.63. Period 12 takes 700 − 641.63 = 58.37. Fixed 300/12 = 25 exactly.
                     in.yearly = true;
                     in.fix = 300;
                     in.var = 700;
                     in.variator = 7;
                 },
                 false,
                 {{1, 11, 58.33, 25.00}, {12, 12, 58.37, 25.00}}},
        PlanCalcCase{"VariatorMonthly",
                 [](PlanCalcInput& in) {
                     in = base('A');
                     // Without yearly, each period gets the whole split amount; the expected
                     // 700/300 shows variator 7 giving 70% of 1000 to variable.
                     in.fix = 1000;
                     in.variator = 7;
                 },
                 false,
                 {{1, 12, 700.00, 300.00}}},
        PlanCalcCase{"DistributeKeepsOthers",
                 [](PlanCalcInput& in) {
                     in = base('V');
                     // 100 over periods 3..5 gives 33.33 twice, and period 5 takes 100 − 66.66 =
                     // 33.34. Without clearOthers, the filled periods 1, 2 and 6..12 must stay
                     // 7/3.
                     in.von = 3;
                     in.bis = 5;
                     in.fix = 100;
                 },
                 true,
                 {{3, 4, 0.0, 33.33}, {5, 5, 0.0, 33.34}}},
        PlanCalcCase{"DistributeClearsOthers",
                 [](PlanCalcInput& in) {
                     in = base('V');
                     in.von = 3;
                     in.bis = 5;
                     in.fix = 100;
                     // Cleared periods are set to 0, not emptied, as the expectations hold 0.0
                     // values.
                     in.clearOthers = true;
                 },
                 true,
                 {{1, 2, 0.0, 0.0}, {3, 4, 0.0, 33.33}, {5, 5, 0.0, 33.34}, {6, 12, 0.0, 0.0}}},
        PlanCalcCase{"DistributeWholeYear",
                 [](PlanCalcInput& in) {
                     in = base('V');
                     // With no range set, the split covers all twelve periods: 83.33 eleven times
                     // is 916.63, leaving 83.37 for period 12.
                     in.fix = 1000;
                 },
                 false,
                 {{1, 11, 0.0, 83.33}, {12, 12, 0.0, 83.37}}},
        PlanCalcCase{"DistributeNegative",
                 [](PlanCalcInput& in) {
                     in = base('V');
                     in.von = 3;
                     in.bis = 5;
                     // The remainder keeps the sign: −100 − (−66.66) = −33.34.
                     in.fix = -100;
                 },
                 false,
                 {{3, 4, 0.0, -33.33}, {5, 5, 0.0, -33.34}}},
        PlanCalcCase{"AssignFullAmounts",
                 [](PlanCalcInput& in) {
                     in = base('Z');
                     // Z gives each period of 2..4 the full amounts, undivided.
                     in.von = 2;
                     in.bis = 4;
                     in.fix = 10;
                     in.var = 5;
                 },
                 true,
                 {{2, 4, 5.0, 10.0}}},
        PlanCalcCase{"SeasonalYearlyRemainderToLastFactor",
                 [](PlanCalcInput& in) {
                     in = base('S');
                     // The factors sum to 11 + 2 = 13. 1000/13 = 76.923… gives 76.92, and eleven
                     // of them make 846.12. Period 12 takes 1000 − 846.12 = 153.88, not 2 × 76.92.
                     in.yearly = true;
                     in.var = 1000;
                     in.seasonal.factor.fill(1);
                     in.seasonal.factor[11] = 2;
                     in.seasonal.gesamt = 13;
                 },
                 true,
                 // fixed mode M: the fixed amounts typed in the grid stay
                 {{1, 11, 76.92, 7.0}, {12, 12, 153.88, 7.0}}},
        PlanCalcCase{"SeasonalAllFactorsZero",
                 [](PlanCalcInput& in) {
                     in = base('S');
                     // With every factor left at zero, both the variable 1000 and the fixed 500
                     // come out as 0 in all periods.
                     in.yearly = true;
                     in.var = 1000;
                     in.fixedSeasonalMode = QLatin1Char('S');
                     in.fix = 500;
                 },
                 false,
                 {{1, 12, 0.0, 0.0}}},
        PlanCalcCase{"SeasonalMonthlyByHundred",
                 [](PlanCalcInput& in) {
                     in = base('S');
                     // Monthly, the factor acts as a percentage: 500 × 10 / 100 = 50, not 500 × 10
                     // / 10. The fixed part stays empty.
                     in.var = 500;
                     in.seasonal.factor[0] = 10;
                     in.seasonal.gesamt = 10;
                 },
                 false,
                 {{1, 1, 50.0, std::nullopt}, {2, 12, 0.0, std::nullopt}}},
        PlanCalcCase{"SeasonalFixedByVariatorRemainderInPeriod12",
                 [](PlanCalcInput& in) {
                     in = base('S');
                     // Fixed mode A spreads 1000 like the variator method: 83.33 in periods 1..11
                     // and 83.37 in period 12.
                     in.yearly = true;
                     in.fix = 1000;
                     in.fixedSeasonalMode = QLatin1Char('A');
                 },
                 false,
                 {{1, 11, 0.0, 83.33}, {12, 12, 0.0, 83.37}}},
        PlanCalcCase{"SeasonalFixedBySeasonRemainderToLastFactor",
                 [](PlanCalcInput& in) {
                     in = base('S');
                     // 100 over factors 1, 1, 1 of total 3 gives 33.33 twice; the remainder 33.34
                     // goes to period 3, the last with a factor. Periods with factor 0 get 0.
                     in.yearly = true;
                     in.fix = 100;
                     in.fixedSeasonalMode = QLatin1Char('S');
                     in.seasonal.factor = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
                     in.seasonal.gesamt = 3;
                 },
                 false,
                 {{1, 2, 0.0, 33.33}, {3, 3, 0.0, 33.34}, {4, 12, 0.0, 0.0}}},
        PlanCalcCase{"SeasonalFixedDistributedAndAssigned",
                 [](PlanCalcInput& in) {
                     in = base('S');
                     // Even without yearly, fixed mode V divides the amount over twelve periods:
                     // 120/12 = 10.
                     in.fix = 120;
                     in.fixedSeasonalMode = QLatin1Char('V');
                 },
                 false,
                 {{1, 12, 0.0, 10.0}}},
        PlanCalcCase{"SeasonalFixedDistributedRemainderInPeriod12",
                 [](PlanCalcInput& in) {
                     in = base('S');
                     in.fix = 1000;
                     in.fixedSeasonalMode = QLatin1Char('V');
                 },
                 false,
                 {{1, 11, 0.0, 83.33}, {12, 12, 0.0, 83.37}}},
        PlanCalcCase{"DistributeRangeBackwardsCalculatesNothing",
                 [](PlanCalcInput& in) {
                     in = base('V');
                     // von 5 after bis 5 → 3 calculates nothing, even with clearOthers, so every
                     // filled period keeps variable 3 and fixed 7.
                     in.von = 5;
                     in.bis = 3;
                     in.fix = 100;
                     in.clearOthers = true;
                 },
                 true,
                 {{1, 12, 3.0, 7.0}}},
        PlanCalcCase{"AssignRangeBackwardsCalculatesNothing",
                 [](PlanCalcInput& in) {
                     in = base('Z');
                     in.von = 12;
                     in.bis = 1;
                     in.var = 100;
                     in.clearOthers = true;
                 },
                 true,
                 {{1, 12, 3.0, 7.0}}},
        PlanCalcCase{"ManualCalculatesNothing", [](PlanCalcInput& in) { in = base('M'); }, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlanCalcTotals, SeasonalFixedDistributedAddsUpToTheTotal)
{
    // Both settings must add up to exactly 1000.00. Summing rounded cents avoids the drift of
    // adding doubles, and value_or counts empty periods as 0.
    for (const bool yearly : {false, true}) {
        PlanCalcInput in = base('S');
        in.yearly = yearly;
        in.fix = 1000;
        in.fixedSeasonalMode = QLatin1Char('V');
        const PeriodRows rows = calculatePlan(in, {});
        long cents = 0;
        for (const PeriodAmounts& row : rows)
            cents += std::lround(row.fix.value_or(0) * 100);
        EXPECT_EQ(cents, 100000) << yearly;
    }
}

TEST(PlanRounding, RoundsHalfCentsAwayFromZeroAndFloorsCents)
{
    // Half a cent rounds away from zero in both signs.
    EXPECT_DOUBLE_EQ(planRound(0.005), 0.01);
    EXPECT_DOUBLE_EQ(planRound(-0.005), -0.01);
    EXPECT_DOUBLE_EQ(planRound(83.333333), 83.33);
    // floorCent cuts toward zero: −33.335 gives −33.33, not −33.34, and 83.3349 gives 83.33.
    EXPECT_DOUBLE_EQ(floorCent(-33.335), -33.33);
    EXPECT_DOUBLE_EQ(floorCent(83.3349), 83.33);
}

} // namespace
