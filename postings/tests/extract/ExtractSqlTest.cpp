// The statements of the document extracts without a database: origin sets, the allocation branch, bound values.
#include "postings/extract/ExtractSql.h"
#include "shell/ktools/MonthRange.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vamo::postings::extract;

TEST(CostExtractSql, OriginSetsAndTheAllocationBranch)
{
    // One row per origin code: herkunft is the typed origin, origins the values expected in the
    // bound parameters h0, h1, and so on, and kind the allocation kind expected from
    // allocationKind, where an empty kind means the postings branch.
    struct Case {
        const char* herkunft;
        QStringList origins;
        const char* kind;
    };
    // F expands to six origins and B to eleven, while a single code such as MU or IZ binds only
    // itself; the lowercase "ia" still yields ISTA.
    const Case cases[] = {
        {"F", {"M", "E", "MU", "MS", "EU", "ES"}, ""},
        {"B", {"M", "E", "MU", "MS", "EU", "ES", "IA", "IR", "IZ", "IV", "IU"}, ""},
        {"MU", {"MU"}, ""},
        {"IZ", {"IZ"}, ""},
        // Only the four allocation codes take the allocation branch; their letters alone are postings.
        {"R", {"R"}, ""},
        {"I", {"I"}, ""},
        {"V", {"V"}, ""},
        {"IV", {}, "ISTV"},
        {"IU", {}, "ISTU"},
        {"IR", {}, "ISTR"},
        {"ia", {}, "ISTA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.herkunft);
        // Checked for every row, so a code outside the four allocation codes must yield the empty
        // kind, not just any non-allocation value.
        EXPECT_EQ(allocationKind(QString::fromLatin1(c.herkunft)), QLatin1String(c.kind));
        CostExtractRequest r{QStringLiteral("K100"), 4711.0, 202401, 202412, QString::fromLatin1(c.herkunft), false};
        const ExtractStatement s = costExtractStatement(r);
        // A non-empty kind selects the allocation branch, which binds kostendef instead of
        // origins; the continue skips the posting checks, which do not apply to that statement.
        if (*c.kind) {
            EXPECT_EQ(s.params.value("kostendef").toString(), QLatin1String(c.kind));
            // The charged journals come from a derived table joined by journal number, never a list of numbers.
            EXPECT_TRUE(s.sql.contains("from (select distinct journalnr from k_autobuch where ktnr = :ktnr"))
                << s.sql.toStdString();
            EXPECT_TRUE(s.sql.contains(") j join k_buch a on a.journalnr = j.journalnr")) << s.sql.toStdString();
            continue;
        }
        // Collects h0, h1, and so on until the first missing index, so the origins must be bound
        // contiguously and in order; for F that is h0 to h5 equal to M, E, MU, MS, EU, ES.
        QStringList bound;
        for (int i = 0; s.params.contains(QStringLiteral("h%1").arg(i)); ++i)
            bound << s.params.value(QStringLiteral("h%1").arg(i)).toString();
        EXPECT_EQ(bound, c.origins);
        // The posting branch reads the account on both sides, once as ktnr and once as gktnr, and
        // the statement contains a negated amount.
        EXPECT_TRUE(s.sql.contains("where a.ktnr = :ktnr")) << s.sql.toStdString();
        EXPECT_TRUE(s.sql.contains("where a.gktnr = :ktnr")) << s.sql.toStdString();
        EXPECT_TRUE(s.sql.contains("-a.betrag"));
    }
}

// Each statement reads its table by the account's own index (account, month): the client databases keep no index
// statistics, and without them the engine would read a month range by the month index, every posting of the month.
namespace {

// One expectation on a built statement: fragments that must appear verbatim in its SQL, and the
// exact number of plan clauses.
struct PlanCase {
    ExtractStatement statement;
    std::vector<const char*> texts;
    int plans; // one per table read
};

// Besides the fragments, the exact count of " plan (" makes an added or missing plan clause fail
// even when every fragment is present.
void expectPlans(const std::vector<PlanCase>& cases)
{
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.statement.sql.toStdString());
        for (const char* text : c.texts)
            EXPECT_TRUE(c.statement.sql.contains(QLatin1String(text))) << text;
        EXPECT_EQ(c.statement.sql.count(QStringLiteral(" plan (")), c.plans);
    }
}

} // namespace

TEST(CostExtractSql, EachPartReadsByTheAccountsIndex)
{
    // Postings read two tables joined by union all, so they carry two plans even with no cost type
    // and period 0; the allocation branch carries one plan on k_autobuch whichever value the last
    // flag has.
    expectPlans({
        {costExtractStatement({QStringLiteral("K1"), 4711.0, 202406, 202406, QStringLiteral("M"), false}),
         {"k_buch a where a.ktnr = :ktnr", " plan (a index (k_buch_ktnr)) union all ",
          "k_buch a where a.gktnr = :ktnr", " plan (a index (k_buch_gktnr))) x order by"},
         2},
        {costExtractStatement({QStringLiteral("K1"), std::nullopt, 0, 202412, QStringLiteral("B"), false}),
         {" plan (a index (k_buch_ktnr)) union all ", " plan (a index (k_buch_gktnr))) x order by"}, 2},
        {costExtractStatement({QStringLiteral("K1"), 4711.0, 202406, 202406, QStringLiteral("IR"), true}),
         {"or monat = 0)) plan (k_autobuch index (k_autobuch_key))) j join"}, 1},
        {costExtractStatement({QStringLiteral("K1"), 4711.0, 202406, 202406, QStringLiteral("IV"), false}),
         {"or monat = 0)) plan (k_autobuch index (k_autobuch_key))) j join"}, 1},
    });
}

TEST(QuantityExtractSql, ReadsByTheIdentOrAccountIndex)
{
    expectPlans({
        {quantityExtractStatement({QStringLiteral("I1"), 1, 202406, 202406}),
         {"or monat = 0)) plan (k_identbuch index (k_identbuch_identnr)) order by"}, 1},
        {quantityExtractStatement({QStringLiteral("K1"), 1, 202406, 202406}),
         {"or monat = 0)) plan (k_identbuch index (k_identbuch_ktnr, k_identbuch_empfktnr)) order by"}, 1},
        {quantityExtractStatement({QStringLiteral("T1"), std::nullopt, 202406, 202406}),
         {"or monat = 0)) plan (k_identbuch index (k_identbuch_ktnr, k_identbuch_empfktnr)) order by"}, 1},
    });
}

TEST(CostExtractSql, ValuesAreBoundAndTheCostTypeIsOptional)
{
    // Account and origin carry quote and comment text; they must appear only as bound values, and
    // a missing cost type leaves the koartnr filter out entirely.
    CostExtractRequest r{QStringLiteral("K1' or 1=1 --"), std::nullopt, 0, 202412, QStringLiteral("M'"), false};
    ExtractStatement s = costExtractStatement(r);
    EXPECT_FALSE(s.sql.contains("1=1"));
    EXPECT_FALSE(s.sql.contains("koartnr"));
    EXPECT_EQ(s.params.value("ktnr").toString(), "K1' or 1=1 --");
    EXPECT_EQ(s.params.value("h0").toString(), "M'");
    // With a cost type set, the filter appears and binds 4711.5 unrounded.
    r.koartnr = 4711.5;
    s = costExtractStatement(r);
    EXPECT_TRUE(s.sql.contains("a.koartnr = :koartnr"));
    EXPECT_DOUBLE_EQ(s.params.value("koartnr").toDouble(), 4711.5);
}

TEST(CostExtractSql, PeriodEdits)
{
    // Converts YYYYMM to MM.YYYY; month 13, the closing period, is kept as it stands, and an empty
    // text stays empty.
    EXPECT_EQ(periodEditText("202409"), "09.2024");
    EXPECT_EQ(periodEditText("202413"), "13.2024");
    EXPECT_EQ(periodEditText(""), "");
    EXPECT_EQ(periodOfEdit("09.2024"), 202409);
    EXPECT_EQ(periodOfEdit("13.2024"), 202413);
    // A blank "Von Periode" reads as 0: every earlier period is included.
    EXPECT_EQ(periodOfEdit("  .    "), 0);
    EXPECT_EQ(periodOfEdit(""), 0);
    // A one-digit month, as typed or as the edit's mask keeps it, and a text without the point.
    EXPECT_EQ(periodOfEdit("9.2024"), 202409);
    EXPECT_EQ(periodOfEdit("9 .2024"), 202409);
    EXPECT_EQ(periodOfEdit("092024"), 202409);
}

TEST(QuantityExtractSql, IdentKeyOrAccountAndOptionalActivity)
{
    ExtractStatement s = quantityExtractStatement({QStringLiteral("I1001"), 1, 202401, 202412});
    EXPECT_TRUE(s.sql.contains("where identnr = :ktnr and leistnr = :leistnr")) << s.sql.toStdString();
    EXPECT_EQ(s.params.value("leistnr").toInt(), 1);
    // An account key without an activity filters both account columns, and leistnr does not appear
    // at all.
    s = quantityExtractStatement({QStringLiteral("K100"), std::nullopt, 202401, 202412});
    EXPECT_TRUE(s.sql.contains("(ktnr = :ktnr or empfktnr = :ktnr)")) << s.sql.toStdString();
    EXPECT_FALSE(s.sql.contains("leistnr"));
    // An empty key with periods of 0 still takes the account branch.
    s = quantityExtractStatement({QString(), std::nullopt, 0, 0});
    EXPECT_TRUE(s.sql.contains("(ktnr = :ktnr or empfktnr = :ktnr)"));
}

TEST(QuantityExtractSql, HeadAndCellNames)
{
    EXPECT_TRUE(quantityHeadName("L1")->sql.contains("' Einheit: '"));
    EXPECT_EQ(quantityHeadName("L1")->value.toInt(), 1);
    EXPECT_EQ(quantityHeadName("I1001")->value.toString(), "1001");
    EXPECT_TRUE(quantityHeadName("K100")->sql.contains("from kst"));
    // A bare number has no quantity head name but does have a cost head name from koart; an empty
    // cell key has no name.
    EXPECT_FALSE(quantityHeadName("4711"));
    EXPECT_TRUE(costHeadName("4711")->sql.contains("from koart"));
    EXPECT_TRUE(quantityCellName("2")->sql.contains("from k_leistung"));
    EXPECT_TRUE(costCellName("4711")->sql.contains("from koart"));
    EXPECT_FALSE(costCellName(""));
}

// The postings in the order of time of the client's fiscal year: a closing period right after its fiscal year's last
// month, before the next year's first (on a July year 202513 between 202506 and 202507).
TEST(ExtractSql, PostingsStandInTheOrderOfTime)
{
    // Fiscal years starting in January, July and October; the range 202407 to 202613 includes
    // closing periods.
    for (int start : {1, 7, 10}) {
        // The expected order comes from monthOrderSql on monat, followed by the date column and
        // journalnr as tie breakers; cost uses budatum and quantity uses buchdatum.
        const QString order = QStringLiteral(" order by ") + vamo::ktools::monthOrderSql(QStringLiteral("monat"), start);
        CostExtractRequest cost{QStringLiteral("K1"), 4711.0, 202407, 202613, QStringLiteral("M"), false, start};
        EXPECT_TRUE(costExtractStatement(cost).sql.endsWith(order + QStringLiteral(", budatum, journalnr")))
            << start << costExtractStatement(cost).sql.toStdString();
        QuantityExtractRequest quantity{QStringLiteral("I1"), 1, 202407, 202613, start};
        EXPECT_TRUE(quantityExtractStatement(quantity).sql.endsWith(order + QStringLiteral(", buchdatum, journalnr")))
            << start;
        // The account branch of the quantity statement must end with the same order as the ident
        // branch.
        quantity.ktnr = QStringLiteral("K1");
        EXPECT_TRUE(quantityExtractStatement(quantity).sql.endsWith(order + QStringLiteral(", buchdatum, journalnr")))
            << start;
    }
}

// Keys typed into the head and the names of cells: numbers as the operator writes them; a text that is no finite
// number is no key (refused with the words a number field gives) and has no name.
TEST(ExtractSql, TypedKeysAndNamesRefuseWhatIsNoNumber)
{
    // An empty optional, the expected result for any text that is no key.
    const std::optional<double> none;
    const struct {
        const char* text;
        std::optional<double> costType;
        std::optional<double> activity;
    } keys[] = {
        {"4711", 4711, 4711}, {"4711,5", 4711.5, 4711}, {"1.234,50", 1234.5, 1234}, {" 7 ", 7, 7}, {"-5", -5, -5},
        {"", none, none},     {"nan", none, none},       {"inf", none, none},      {"-inf", none, none},
        {"1e999", none, none}, {"12abc", none, none},    {"3e9", 3e9, none},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.text);
        const QString text = QString::fromLatin1(k.text);
        EXPECT_EQ(typedHeadKey(text, false), k.costType);
        EXPECT_EQ(typedHeadKey(text, true), k.activity);
        const QString typed = text.trimmed();
        // A blank text is no key but is not refused either; otherwise the message quotes the
        // trimmed text, so " 7 " would appear as 7.
        EXPECT_EQ(refusedHeadKey(text, false),
                  typed.isEmpty() || k.costType ? QString() : QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(typed));
        EXPECT_EQ(refusedHeadKey(text, true),
                  typed.isEmpty() || k.activity ? QString() : QStringLiteral("'%1' ist kein gültiger Integerwert").arg(typed));
    }
    // Names by key: "4711,5" has no quantity head name; L2 has only a quantity head name; a
    // non-finite number after K or L has no name anywhere, and neither does L3e9, which is beyond
    // an activity's range.
    const struct {
        const char* key;
        bool costHead, quantityHead, costCell, quantityCell;
    } names[] = {
        {"4711,5", true, false, true, true}, {"K100", true, true, true, true}, {"L2", false, true, false, false},
        {"nan", false, false, false, false}, {"1e999", false, false, false, false}, {"Knan", false, false, false, false},
        {"K1e999", false, false, false, false}, {"Lnan", false, false, false, false}, {"L1e999", false, false, false, false},
        {"L3e9", false, false, false, false},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.key);
        const QString key = QString::fromLatin1(n.key);
        EXPECT_EQ(costHeadName(key).has_value(), n.costHead);
        EXPECT_EQ(quantityHeadName(key).has_value(), n.quantityHead);
        EXPECT_EQ(costCellName(key).has_value(), n.costCell);
        EXPECT_EQ(quantityCellName(key).has_value(), n.quantityCell);
    }
    // The cost head keeps the fraction, while the L head drops it, so "L2,5" binds 2.
    EXPECT_DOUBLE_EQ(costHeadName("1.234,5")->value.toDouble(), 1234.5);
    EXPECT_EQ(quantityHeadName("L2,5")->value.toInt(), 2);
    EXPECT_EQ(quantityCellName("2")->value.toInt(), 2);
}
