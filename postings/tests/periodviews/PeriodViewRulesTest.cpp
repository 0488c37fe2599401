// The pure rules of the period views: value columns and captions of the presets, the origin of the drill-down,
// the widening of a range to the fiscal year and the deviation percentage.
#include "postings/periodviews/PeriodViewRules.h"
#include "shell/ktools/MonthRange.h"

#include "framework/core/Helpers.h"
#include "framework/data/FieldValues.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vamo::postings::periodviews;
using vamo::ktools::FiscalYearSettings;

namespace {

// One expected row per preset: the column number, the two cost selectors used only by preset 11,
// the three expected sum expressions for columns A, B and C, and the caption of column C.
struct PresetCase {
    int spalteNr, kost1, kost2;
    const char *a, *b, *c;
    const char *captionC;
};

const PresetCase presets[] = {
    {1, 0, 0, "sum(b.ISTVAR)", "sum(b.ISTFIX)", "sum(b.ISTGES)", "Ist ges."},
    {2, 0, 0, "sum(b.PLANVAR)", "sum(b.PLANFIX)", "sum(b.PLANGES)", "Plan ges."},
    {3, 0, 0, "sum(b.SOLLVAR)", "sum(b.SOLLFIX)", "sum(b.SOLLGES)", "Soll ges."},
    {4, 0, 0, "sum(b.APLANVAR)", "sum(b.APLANFIX)", "sum(b.APLANGES)", "A-Plan ges."},
    {5, 0, 0, "sum(b.ASOLLVAR)", "sum(b.ASOLLFIX)", "sum(b.ASOLLGES)", "A-Soll ges."},
    {6, 0, 0, "sum(b.PLANGES)", "sum(b.ISTGES)", " (sum(b.PLANGES) - sum(b.ISTGES)) ", "Abw. Plan ges. / Ist ges."},
    {7, 0, 0, "sum(b.PLANGES)", "sum(b.APLANGES)", "sum(b.ISTGES)", "Ist ges."},
    {8, 0, 0, "sum(b.PLANGES)", "sum(b.ISTGES)", "sum(b.SOLLGES)", "Soll ges."},
    {9, 0, 0, "sum(b.PLANGES)", "sum(b.STATGES)", " (sum(b.PLANGES) - sum(b.STATGES)) ", "Abw. Plan ges. / Stat. ges."},
    {10, 0, 0, "sum(b.ISTGES)", "sum(b.STATGES)", " (sum(b.ISTGES) - sum(b.STATGES)) ", "Abw. Ist ges. / Stat. ges."},
    // The free choice: the same first letter sums, otherwise Kost1 minus Kost2.
    {11, 2, 3, "sum(b.ISTFIX)", "sum(b.ISTVAR)", " (sum(b.ISTFIX) + sum(b.ISTVAR)) ", "Sum. Ist fix / Ist var."},
    {11, 4, 1, "sum(b.PLANGES)", "sum(b.ISTGES)", " (sum(b.PLANGES) - sum(b.ISTGES)) ", "Abw. Plan ges. / Ist ges."},
    {11, 18, 16, "sum(b.STATVAR)", "sum(b.STATGES)", " (sum(b.STATVAR) + sum(b.STATGES)) ", "Sum. Stat. var. / Stat. ges."},
    // PLANGES and PLANFIX begin alike, APLANGES does not.
    {11, 10, 4, "sum(b.APLANGES)", "sum(b.PLANGES)", " (sum(b.APLANGES) - sum(b.PLANGES)) ", "Abw. A-Plan ges. / Plan ges."},
};

} // namespace

TEST(CostsPerPeriodRules, PresetsGiveThreeSummedColumnsAndTheirCaptions)
{
    // SCOPED_TRACE names the preset and selector pair of a failing row, since the same column
    // number 11 appears four times.
    for (const PresetCase& p : presets) {
        const CostColumnSet c = CostColumns(p.spalteNr, p.kost1, p.kost2);
        SCOPED_TRACE(testing::Message() << "SpalteNr " << p.spalteNr << " " << p.kost1 << "/" << p.kost2);
        EXPECT_EQ(c.exprA, QLatin1String(p.a));
        EXPECT_EQ(c.exprB, QLatin1String(p.b));
        EXPECT_EQ(c.exprC, QLatin1String(p.c));
        EXPECT_EQ(c.captionC, QString::fromUtf8(p.captionC));
    }
    // Only preset 6 has its A and B captions checked here; the table covers caption C alone.
    EXPECT_EQ(CostColumns(6, 0, 0).captionA, QStringLiteral("Plan ges."));
    EXPECT_EQ(CostColumns(6, 0, 0).captionB, QStringLiteral("Ist ges."));
    // Column number 0 yields exactly the set of preset 1, so an unset number falls back to the
    // actual values.
    EXPECT_EQ(CostColumns(0, 0, 0), CostColumns(1, 0, 0));
}

TEST(CostsPerPeriodRules, StatementOverTheCostProcedure)
{
    // The middle argument 0 selects the last procedure flag 'E'; the check below shows that 2
    // selects 'B'.
    const QString e = CostsPerPeriodStatement(CostColumns(1, 0, 0), 0, 1);
    EXPECT_TRUE(e.contains(QStringLiteral("from BRQ_VAMO_KOSTEN_KTNR(:ktnr, :von, :bis, 'J', 'J', 'E') b"))) << e.toStdString();
    // The year is cut from the yyyymm period, so 202403 groups under 2024.
    EXPECT_TRUE(e.contains(QStringLiteral("div(b.rmonat, 100) as Jahr")));
    EXPECT_TRUE(e.contains(QStringLiteral("sum(b.ISTGES) as WERTC")));
    // The periods in the order of time of the client's fiscal year.
    for (int start : {1, 7, 10})
        EXPECT_TRUE(CostsPerPeriodStatement(CostColumns(1, 0, 0), 0, start)
                        .endsWith(QStringLiteral("group by b.rmonat order by ")
                                  + vamo::ktools::monthOrderSql(QStringLiteral("b.rmonat"), start)))
            << start;
    EXPECT_TRUE(CostsPerPeriodStatement(CostColumns(1, 0, 0), 2, 1).contains(QStringLiteral("'J', 'J', 'B')")));
    // The list holds the twelve months plus a 13th entry, the closing period, and MonthLabel shows
    // 202413 as the bare "13".
    EXPECT_TRUE(MonthNameList().endsWith(QStringLiteral(",13")));
    EXPECT_EQ(MonthNameList().split(QLatin1Char(',')).size(), 13);
    EXPECT_EQ(MonthLabel(202413), QStringLiteral("13"));
}

TEST(CostsPerPeriodRules, DrillDownOrigin)
{
    struct Case {
        const char* herkunft;
        int spalteNr;
        const char *kost1, *kost2, *expected;
    } cases[] = {
        {"R", 1, "", "", "IR"},  {"R", 6, "", "", "IR"},  {"R", 7, "", "", "IR"},   {"R", 8, "", "", "IR"},
        {"R", 2, "", "", "R"},   {"R", 9, "", "", "R"},   {"R", 10, "", "", "R"},   {"F", 1, "", "", "F"},
        {"B", 6, "", "", "B"},   {"V", 11, "1", "4", "IV"}, {"V", 11, "4", "2", "IV"}, {"V", 11, "4", "5", "V"}, {"V", 11, "4", "16", "IV"},
        {"Z", 11, "10", "5", "IZ"}, {"Z", 11, "3", "5", "Z"}, {"F", 11, "1", "2", "F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrillDownOrigin(QLatin1String(c.herkunft), c.spalteNr, QLatin1String(c.kost1), QLatin1String(c.kost2)),
                  QLatin1String(c.expected))
            << c.herkunft << " " << c.spalteNr << " " << c.kost1 << "/" << c.kost2;
}

TEST(CostsPerPeriodRules, RangeInsideTheFiscalYearBecomesTheWholeYear)
{
    const FiscalYearSettings calendar{202401, 202412, 1};
    const FiscalYearSettings july{202407, 202506, 1};
    struct Case {
        const FiscalYearSettings* fy;
        int von, bis;
        MonatRange expected;
    } cases[] = {
        {&calendar, 202402, 202405, {202401, 202413}},
        {&calendar, 202401, 202413, {202401, 202413}},
        {&calendar, 202312, 202403, {202312, 202403}}, // reaches into the year before
        {&calendar, 202411, 202502, {202411, 202502}}, // into the next year
        {&july, 202407, 202506, {202407, 202513}},
        {&july, 202409, 202501, {202407, 202513}},
        {&july, 202413, 202506, {202413, 202506}}, // the previous year's closing period
        {&july, 202406, 202412, {202406, 202412}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidenToFiscalYear(c.von, c.bis, *c.fy), c.expected) << c.von << ".." << c.bis;
}

// DeviationPercent takes the actual value first. It yields 0 when the plan is within 0.001 of
// zero, and otherwise (plan − actual) / plan × 100 rounded to two places, so 3/2 gives 33.333…,
// which becomes 33.33, and 1/13 gives −1200.
TEST(QuantitiesPerPeriodRules, DeviationPercent)
{
    struct Case {
        double plan, actual, percent;
    } cases[] = {{0, 5, 0}, {0.001, 5, 0}, {-0.001, 5, 0}, {3, 2, 33.33}, {210, 200, 4.76}, {100, 120, -20}, {1, 13, -1200}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(DeviationPercent(c.actual, c.plan), c.percent) << c.plan << "/" << c.actual;
        // The text for a near-zero plan is the literal "0.00" rather than a formatted zero.
        const QString text = std::fabs(c.plan) <= 0.001 ? QStringLiteral("0.00")
                                                        : vamo::data::formatFloat(QStringLiteral("###,###,##0.00"), c.percent);
        EXPECT_EQ(DeviationPercentText(c.actual, c.plan), text) << c.plan << "/" << c.actual;
    }
    EXPECT_EQ(EmploymentText(90, 100), vamo::data::formatFloat(QStringLiteral("###,###,##0.00"), 90) + QStringLiteral(" %"));
    // EmploymentText is empty when its second argument is 0 or within 0.001 of it.
    EXPECT_EQ(EmploymentText(5, 0.001), QString());
    EXPECT_EQ(EmploymentText(5, 0), QString());
}

TEST(QuantitiesPerPeriodRules, StatementsOfTheTwoViews)
{
    const vamo::ktools::MonthRange months{202401, 202412, 202413};
    // The flag false reads k_mengen by ktnr and true reads k_identbuch by identnr, and abwproz is
    // computed in SQL with the same rounded formula that DeviationPercent uses.
    const QString receiver = ReceiverStatement(false, months, 1);
    EXPECT_TRUE(receiver.contains(QStringLiteral("from k_mengen a where a.ktnr = :ktnr ")));
    EXPECT_TRUE(receiver.contains(QStringLiteral("a.empfktnr || '' = :empfktnr")));
    EXPECT_TRUE(receiver.contains(QStringLiteral("Runden(Division(sum(a.planmenge) - sum(a.istmenge), sum(a.planmenge)) * 100,2) as abwproz")));
    const QString sender = SenderStatement(false, months, 1);
    // The sender view has no receiver filter and groups by cost centre, activity and month.
    EXPECT_FALSE(sender.contains(QStringLiteral("empfktnr")));
    EXPECT_TRUE(sender.contains(QStringLiteral("group by a.ktnr, a.leistnr, a.monat")));
    EXPECT_TRUE(SenderStatement(true, months, 1).contains(QStringLiteral("from k_identbuch a where a.identnr = :identnr")));
    EXPECT_TRUE(ReceiverStatement(true, months, 1).contains(QStringLiteral("from k_identbuch a where a.identnr = :identnr")));
}
