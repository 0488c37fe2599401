// The cost split of a cost type and the field and cell rules of the plan editor, as tables.
#include "postings/plan/PlanRules.h"

#include <gtest/gtest.h>

#include <string>

using namespace vamo::postings::plan;

namespace {

// One row of the split table: the inputs that vary per case for determineCostSplit, and the result
// expected.
struct SplitCase {
    const char* name;
    bool accrual;
    const char* kzkostauft;
    const char* kzfixvar;
    bool checked;
    char method;
    CostSplit expected;
};

class PlanCostSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PlanCostSplit, FollowsTheCostTypeTheVariatorFlagAndTheMethod)
{
    const SplitCase& c = GetParam();
    CostSplitInput in;
    in.accrualOrNoCostType = c.accrual;
    in.kzkostauft = QLatin1String(c.kzkostauft);
    in.kzfixvar = QLatin1String(c.kzfixvar);
    // The three variators are given different values: 4 for the cost type, 6 for the edit field, 9
    // for the current one. The second number in each expected result therefore shows which of them
    // was taken. EmptyIsByPlanning keeps 9, PlanningStays takes 4, OwnVariator takes 6.
    in.costTypeVariator = 4;
    in.variatorChecked = c.checked;
    in.method = QLatin1Char(c.method);
    in.editVariator = 6;
    in.currentVariator = 9;
    EXPECT_EQ(determineCostSplit(in), c.expected);
}

// Each case's name becomes its test name through the last argument.
INSTANTIATE_TEST_SUITE_P(
    PlanTable, PlanCostSplit,
    ::testing::Values(
        SplitCase{"EmptyIsByPlanning", false, "", "", false, 'M', {1, 9, false, SplitText::ByPlanning}},
        SplitCase{"PlanningStays", false, "1", "F", false, 'V', {3, 4, false, SplitText::CostTypeVariator}},
        SplitCase{"VariableOnly", false, "1", "v", false, 'M', {4, 4, false, SplitText::CostTypeVariator}},
        SplitCase{"CostTypeByVariator", false, "2", "", false, 'M', {2, 4, false, SplitText::CostTypeVariator}},
        SplitCase{"MethodVariator", false, "1", "F", false, 'A', {2, 4, false, SplitText::CostTypeVariator}},
        SplitCase{"OwnVariator", false, "3", "F", true, 'M', {2, 6, false, SplitText::Empty}},
        SplitCase{"AccrualManual", true, "", "", false, 'M', {0, 9, true, SplitText::Unchanged}},
        SplitCase{"AccrualVariator", true, "3", "", false, 'A', {2, 6, true, SplitText::Unchanged}},
        SplitCase{"AccrualChecked", true, "1", "", true, 'V', {2, 6, true, SplitText::Unchanged}}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the field table: method letter, fixed mode and split, whether the editor is visible,
// and the expected enabled states in the order given beside the field.
struct FieldCase {
    const char* name;
    char method;
    char fixedMode;
    int split;
    bool visible;
    FieldStates expected; // grid, range, calculate, fix, var, grand, variator, reference, seasonal
};

class PlanFieldRules : public ::testing::TestWithParam<FieldCase> {};

TEST_P(PlanFieldRules, EnableTheControlsOfTheMethod)
{
    const FieldCase& c = GetParam();
    // fieldStates gets only these four values; the results in the table depend on nothing else.
    EXPECT_EQ(fieldStates(QLatin1Char(c.method), QLatin1Char(c.fixedMode), c.split, c.visible), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    PlanTable, PlanFieldRules,
    ::testing::Values(
        FieldCase{"ManualPlanning", 'M', 'M', 1, true, {true, false, false, false, false, false, false, false, false}},
        FieldCase{"ManualEmbedded", 'M', 'M', 2, false, {false, false, false, false, false, false, true, false, false}},
        FieldCase{"VariatorMethod", 'A', 'M', 2, true, {false, false, true, false, false, true, true, true, false}},
        FieldCase{"DistributePlanning", 'V', 'M', 1, true, {false, true, true, true, true, false, false, false, false}},
        FieldCase{"AssignFixedOnly", 'Z', 'M', 3, true, {false, true, true, true, false, false, false, false, false}},
        FieldCase{"AssignByVariator", 'Z', 'M', 2, true, {false, true, true, false, false, true, true, false, false}},
        FieldCase{"SeasonalFixedManual", 'S', 'M', 1, true, {true, false, true, false, true, false, false, true, true}},
        FieldCase{"SeasonalFixedVariator", 'S', 'A', 4, true, {false, false, true, false, true, false, false, true, true}},
        FieldCase{"SeasonalFixedSeasonal", 'S', 'S', 1, true, {false, false, true, true, true, false, false, true, true}}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the cell table: method letter, fixed mode and split, then whether the Kost, Fix and
// Var cells can be edited.
struct CellCase {
    char method;
    char fixedMode;
    int split;
    bool kost, fix, var;
};

TEST(PlanCellRules, OnlyTheCellsOfTheSplitAreEditable)
{
    const CellCase cases[] = {
        {'M', 'M', 1, false, true, true},   {'M', 'M', 2, true, false, false}, {'M', 'M', 3, false, true, false},
        {'M', 'M', 4, false, false, true},  {'S', 'M', 1, false, true, false}, {'S', 'M', 4, false, false, false},
        {'S', 'A', 1, false, false, false}, {'A', 'M', 2, false, false, false}, {'V', 'M', 1, false, false, false},
    };
    for (const CellCase& c : cases) {
        // The trace label joins method, fixed mode and split, for example "MM1", so a failing row
        // can be named.
        SCOPED_TRACE(std::string(1, c.method) + c.fixedMode + std::to_string(c.split));
        const QChar m = QLatin1Char(c.method), f = QLatin1Char(c.fixedMode);
        EXPECT_EQ(cellEditable(m, f, c.split, PlanColumn::Kost), c.kost);
        EXPECT_EQ(cellEditable(m, f, c.split, PlanColumn::Fix), c.fix);
        EXPECT_EQ(cellEditable(m, f, c.split, PlanColumn::Var), c.var);
    }
    // Split 1 and split 4 both begin at Var; split 0 has no editable column at all.
    EXPECT_EQ(firstEditableColumn(1), PlanColumn::Var);
    EXPECT_EQ(firstEditableColumn(2), PlanColumn::Kost);
    EXPECT_EQ(firstEditableColumn(3), PlanColumn::Fix);
    EXPECT_EQ(firstEditableColumn(4), PlanColumn::Var);
    EXPECT_EQ(firstEditableColumn(0), std::nullopt);
    // A label that starts with a space and a lower-case letter still gives the upper-case letter
    // 'S'. An empty label gives 'M'.
    EXPECT_EQ(methodLetter(QStringLiteral(" s-Saisonfaktoren")), QLatin1Char('S'));
    EXPECT_EQ(methodLetter(QString()), QLatin1Char('M'));
}

} // namespace
