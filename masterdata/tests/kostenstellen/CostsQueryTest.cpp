// The costs tab's column choice, statement and second footer row, and the rules of the other tabs.
#include "masterdata/kostenstellen/CostsQuery.h"
#include "masterdata/kostenstellen/DetailQueries.h"

#include <gtest/gtest.h>

using namespace vamo::masterdata;

// Each code picks three value columns a, b and c and the operands opA and opB; code 0 falls back
// to code 1's columns, and only code 11 has no second footer row.
TEST(CostColumns, CodesOneToElevenByTheTable)
{
    struct Case {
        int code, a, b, c, opA, opB;
        bool twoFooters;
    } cases[] = {{1, 3, 2, 1, 0, 0, true},    {2, 6, 5, 4, 0, 0, true},     {3, 9, 8, 7, 0, 0, true},
                 {4, 12, 11, 10, 0, 0, true}, {5, 15, 14, 13, 0, 0, true},  {6, 4, 1, 20, 4, 1, true},
                 {7, 4, 10, 1, 0, 0, true},   {8, 4, 1, 7, 0, 0, true},     {9, 4, 16, 20, 4, 16, true},
                 {10, 1, 16, 20, 1, 16, true}, {11, 1, 2, 19, 1, 2, false}, {0, 3, 2, 1, 0, 0, true}};
    for (const Case& c : cases) {
        // The same two trailing arguments, 1 and 2, go into every case; in code 11 they come back
        // as a and b and as opA and opB.
        const CostColumns got = costColumnsForCode(c.code, 1, 2);
        EXPECT_EQ(got.a, c.a) << c.code;
        EXPECT_EQ(got.b, c.b) << c.code;
        EXPECT_EQ(got.c, c.c) << c.code;
        EXPECT_EQ(got.opA, c.opA) << c.code;
        EXPECT_EQ(got.opB, c.opB) << c.code;
        EXPECT_EQ(got.twoFooters(), c.twoFooters) << c.code;
    }
    // Code 11: actual total and plan total differ in their first letter: the difference.
    EXPECT_EQ(costColumnsForCode(11, 1, 4).c, 20);
    // Traced: (1, 2) and (4, 6) give column 19, while (1, 4) gives column 20.
    EXPECT_EQ(costColumnsForCode(11, 4, 6).c, 19);
}

TEST(CostColumns, StatementBySelection)
{
    // Code 6 puts column 4 first and column 1 second, and the statement sums them as WERTA
    // (PLANGES) and WERTB (ISTGES), with WERTC as PLANGES minus ISTGES.
    const CostColumns c = costColumnsForCode(6, 0, 0);
    const QString kostenarten = costsStatement(0, c);
    EXPECT_TRUE(kostenarten.startsWith(QStringLiteral("select b.rkoartnr as koartnr,b.rherkunft as herkunft, sum (b.PLANGES) as WERTA, sum(b.ISTGES) as WERTB, sum( (b.PLANGES - b.ISTGES) ) as WERTC, ")))
        << kostenarten.toStdString();
    EXPECT_TRUE(kostenarten.contains(QStringLiteral(" from brq_vamo_kosten_ktnr (:ktnr,:von,:bis,\"N\",\"J\",\"E\") b  where b.rkoartnr > 0.0001 and b.rherkunft <> \"\" ")));
    EXPECT_TRUE(kostenarten.endsWith(QStringLiteral(" group by b.rkoartnr, b.rherkunft  Order by b.rkoartnr")));
    EXPECT_FALSE(kostenarten.contains(QStringLiteral("kontenart")));
    // Selection 0 reads every cost type without a join to KOART. Selection 1 joins KOART and keeps
    // only cost types whose KONTENART is "3". Selection 2 passes "B" instead of "E" to the
    // procedure.
    EXPECT_TRUE(costsStatement(1, c).contains(QStringLiteral(" left outer join  koart c on (b.rkoartnr = c.koartnr) ")));
    EXPECT_TRUE(costsStatement(1, c).contains(QStringLiteral(" and c.kontenart = \"3\" ")));
    EXPECT_TRUE(costsStatement(2, c).contains(QStringLiteral(" from brq_vamo_kosten_ktnr(:Ktnr,:von,:bis,\"N\",\"J\",\"B\") b ")));
    EXPECT_TRUE(costsStatement(2, c).startsWith(QStringLiteral("select b.rkoartnr as koartnr, b.rherkunft")));
}

TEST(CostFooter, SecondRowByCode)
{
    // The sums are distinct values, so each expected text shows which sums the code divides.
    CostSums s;
    s.a = 200;
    s.b = 150;
    s.c = 100;
    s.planvar = 80;
    s.sollvar = 60;
    s.aplanvar = 50;
    s.asollvar = 40;
    // Code 1 divides SOLLVAR by PLANVAR (60 / 80) and gives no absolute text; code 4 divides the
    // alternative pair instead (40 / 50).
    EXPECT_EQ(costFooter2(1, s).percent, percentText(60, 80));
    EXPECT_EQ(costFooter2(1, s).absolute, QString());
    EXPECT_EQ(costFooter2(4, s).percent, percentText(40, 50));
    EXPECT_EQ(costFooter2(6, s).percent, percentText(50, 200));
    EXPECT_EQ(costFooter2(7, s).absolute, amountText(50));
    EXPECT_EQ(costFooter2(7, s).percent, percentText(50, 150));
    EXPECT_EQ(costFooter2(9, s).absolute, amountText(50));
    // Code 11's empty second row matches its twoFooters() being false.
    EXPECT_EQ(costFooter2(11, s), CostFooter2{});
    EXPECT_EQ(costFooter2(1, s).label, QStringLiteral("Beschäftigungsgrad"));
    EXPECT_EQ(costFooter2(10, s).label, QStringLiteral("Abw. Ist-Statistik"));
    // PLANVAR 0 falls back to the alternative plan; nothing to divide by gives "0.00 %".
    s.planvar = 0;
    // With PLANVAR at 0, code 2 divides the alternative pair, 40 / 50.
    EXPECT_EQ(costFooter2(2, s).percent, percentText(40, 50));
    // An alternative plan of 0.0005 counts as nothing to divide by, so code 3 shows "0.00 %".
    s.aplanvar = 0.0005;
    EXPECT_EQ(costFooter2(3, s).percent, QStringLiteral("0.00 %"));
    CostSums zero;
    EXPECT_EQ(costFooter2(6, zero).percent, QStringLiteral("0.00 %"));
    // 75 %, 33.33 %, commercial rounding of 2/3 %.
    EXPECT_TRUE(percentText(3, 4).startsWith(QStringLiteral("75")));
    EXPECT_TRUE(percentText(1, 3).contains(QStringLiteral("33")));
    EXPECT_TRUE(percentText(1, 3).endsWith(QStringLiteral(" %")));
}

TEST(DetailRules, PlanKindsKeysAndNodeKinds)
{
    // Codes 1 and 3 read the PLAN rows; code 2 reads APLAN.
    EXPECT_EQ(planCostKind(1), QStringLiteral("PLAN"));
    EXPECT_EQ(planCostKind(2), QStringLiteral("APLAN"));
    EXPECT_EQ(planCostKind(3), QStringLiteral("PLAN"));
    EXPECT_TRUE(planStatement(3).contains(QStringLiteral("(b.PLANGES - b.ISTGES)")));
    EXPECT_TRUE(planStatement(2).contains(QStringLiteral("abs(b.APLANVAR) > 0.009 or abs(b.APLANFIX) > 0.009")));
    struct Case {
        const char* keyval;
        qint64 value; // -1: refused
    } cases[] = {{"verrtabnr=12", 12}, {"VERRTABNR=7", 7}, {" verrtabnr=3 ", 3}, {"verrtabnr=1 or 1=1", -1},
                 {"verrechnr=5", -1}, {"verrtabnr=", -1},  {"", -1},           {"verrtabnr=-1", -1}};
    // Only "verrtabnr=<number>" is accepted, in any case and with surrounding blanks. A trailing
    // condition, another column name or a missing number gives no value.
    for (const Case& c : cases) {
        const auto got = parseVerrtabKey(QString::fromUtf8(c.keyval));
        EXPECT_EQ(got.value_or(-1), c.value) << c.keyval;
    }
    // "Z12" yields its leading letter, while "K3000" and an empty string yield no kind.
    EXPECT_EQ(allocationKindOf(QStringLiteral("Z12")).value_or(QChar()), QLatin1Char('Z'));
    EXPECT_FALSE(allocationKindOf(QStringLiteral("K3000")).has_value());
    EXPECT_FALSE(allocationKindOf(QString()).has_value());
}
