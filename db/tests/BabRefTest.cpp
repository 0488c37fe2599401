// The cost allocation sheet procedure BRQ_VAMO_BAB_REF (db/README.md, "Cost allocation sheet"): the worked example
// of the README, computed into K_BABREPORT and compared line by line.
#include "db/tests/ClientDatabase.h"

#include <QMap>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

using vamo::dbtest::ClientDatabase;

namespace {

std::string str(const QString& s)
{
    return s.toStdString();
}

// ISTGES and PLANGES of one result row; nullopt stands for NULL.
struct Values {
    std::optional<double> ist;
    std::optional<double> plan;
};

std::optional<double> opt(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}

std::string show(const std::optional<double>& v)
{
    return v ? QString::number(*v, 'f', 4).toStdString() : std::string("NULL");
}

// The example of the README: two lists, the value lines of January to December 2025 and around them.
struct BabRef : ::testing::Test {
    ClientDatabase db;

    void SetUp() override
    {
        ASSERT_TRUE(db.failures().isEmpty()) << str(db.failures().join(QLatin1Char('\n')));
        db.exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (1, 'BAB', '')"));
        db.exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (2, 'Kalk', '2')"));
        // KTNR, KOARTNR, MONAT, KOSTENDEF, FIXKOST, VARKOST
        const QList<QVariantList> values = {
            {"K100", 4000, 202501, "IST", 100, 50},   {"K100", 4000, 202501, "PLAN", 120, 60},
            {"K100", 4000, 202502, "ISTV", 10, 5},    {"K100", 4000, 202412, "IST", 500, 0},
            {"K100", 4000, 202513, "IST", 1000, 0},   {"K100", 4000, 202501, "APLAN", 999, 999},
            {"K100", 4000, 202501, "STAT", 777, 0},   {"A2", 4000, 202501, "PLAN", 333, 0},
            {"K200", 4000, 202501, "IST", 200, 0},    {"T1", 4000, 202501, "IST", 40, 10},
            {"K100", 4100, 202501, "IST", 25, 30},    {"T1", 4100, 202501, "PLANU", 7, 3},
            {"K100", 5000, 202501, "IST", 80, 20},    {"K100", 8000, 202501, "IST", 15, 0},
            {"K100", 8000, 202501, "PLAN", 18, 0},    {"K100", 8100, 202501, "PLAN", 5, 0},
        };
        int journal = 1;
        for (const QVariantList& v : values)
            db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, "
                                   "fixkost, varkost) values (?, ?, ?, ?, ?, 1, ?, ?)"),
                    {v[0], v[1], v[2], v[3], journal++, v[4], v[5]});

        // List 1: LISTENNR, BABNR, KZSUMMEN, KZZUORD, KZKSTKTR, KZZUSCHL, BABZUSCHL, BABOP1, BABOP2, cost type
        const QList<QVariantList> lines1 = {
            {5, "0", " ", " ", "N", 0, 0, 0, 0},      {10, "1", " ", " ", "N", 0, 0, 0, 4000},
            {20, "1", "F", "K", "N", 0, 0, 0, 4100},  {30, "2", " ", " ", "N", 0, 0, 0, 0},
            {40, "1", "V", "K", "N", 0, 0, 0, 5000},  {45, "*", " ", " ", "N", 0, 0, 0, 0},
            {50, "2", " ", " ", "N", 0, 0, 0, 0},     {60, "3", " ", " ", "N", 0, 0, 0, 0},
            {70, "P", " ", " ", "N", 0, 40, 10, 0},   {80, "P", " ", " ", "N", 0, 10, 99, 0},
            {90, "1", " ", " ", "J", 10, 0, 0, 8000}, {95, "1", " ", " ", "J", 20, 0, 0, 8100},
        };
        for (const QVariantList& l : lines1) {
            db.exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, "
                                   "babzuschl, babop1, babop2) values (1, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7]});
            if (l[8].toInt() > 0)
                db.exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, ?, ?)"),
                        {l[0], l[8]});
        }
        // A cost type of list 1 belongs to no line of list 2: list 2 takes its lines by reference ranges.
        // BABNR, KZSUMMEN, KZZUORD, KZKSTKTR, KZZUSCHL, BABZUSCHL, ZUVERRNR, REFKST, KZREFKST, REFKTR, KZREFKTR,
        // REFKOART, ISTFIX
        const QList<QVariantList> lines2 = {
            {10, "1", " ", " ", "N", 0, 0, "100-199", "J", "", "J", "4000-4100", 0},
            {20, "1", " ", " ", "N", 0, 0, "100", "N", " -zzzzzzzzzzzz", "J", "4000", 0},
            {30, "1", " ", "T", "N", 0, 0, "1-999999999999", "J", " -zzzzzzzzzzzz", "J", "4000-4100", 0},
            {40, "1", " ", " ", "J", 20, 0, "1-999999999999", "J", " -zzzzzzzzzzzz", "J", "4000", 2},
            {50, "1", "F", " ", "J", 10, 7, "", "J", "", "J", "", 0},
            {60, "2", " ", " ", "N", 0, 0, "", "J", "", "J", "", 0},
        };
        for (const QVariantList& l : lines2)
            db.exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, "
                                   "babzuschl, zuverrnr, refkst, kzrefkst, refktr, kzrefktr, refkoart, istfix) "
                                   "values (2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    l);
        db.exec(QStringLiteral("insert into k_babzusch (listennr, babnr, ktnr, istfix, istvar, planfix, planvar) "
                               "values (2, 40, 'K200', 10, 5, 0, 0)"));
        db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, prozistfix, prozistvar, "
                               "prozplanfix, prozplanvar) values ('Z', 7, 'Zuschlag', 1, 1, 10, 0)"));
    }

    void run(int list, int von, int bis, const QString& op = QStringLiteral("ADMIN"),
             const QString& verdicht = QStringLiteral("N"), const QString& kalk = QStringLiteral("N"))
    {
        db.exec(QStringLiteral("execute procedure brq_vamo_bab_ref (?, ?, ?, ?, ?, ?)"),
                {list, von, bis, op, verdicht, kalk});
    }

    // The operator's rows of a list as "BABNR|KTNR|KOARTNR".
    QMap<QString, Values> report(int list, const QString& op = QStringLiteral("ADMIN"))
    {
        QMap<QString, Values> out;
        for (const QVariantList& r : db.rows(QStringLiteral(
                 "select babnr, ktnr, koartnr, istges, planges from k_babreport "
                 "where bedienername = ? and bablistennr = ?"),
                 {op, list}))
            out.insert(QStringLiteral("%1|%2|%3").arg(r[0].toInt()).arg(r[1].toString().trimmed()).arg(
                           r[2].toDouble(), 0, 'f', 0),
                       {opt(r[3]), opt(r[4])});
        return out;
    }
};

struct Expected {
    const char* key;
    std::optional<double> ist;
    std::optional<double> plan;
};

void expectRows(const QMap<QString, Values>& actual, std::initializer_list<Expected> expected)
{
    for (const Expected& e : expected) {
        const QString key = QString::fromLatin1(e.key);
        if (!actual.contains(key)) {
            ADD_FAILURE() << "no row " << e.key;
            continue;
        }
        const Values v = actual.value(key);
        for (const auto& [want, got, what] : {std::tuple{e.ist, v.ist, "IST"}, std::tuple{e.plan, v.plan, "PLAN"}})
            if (want.has_value() != got.has_value() || (want && std::abs(*want - *got) > 1e-6))
                ADD_FAILURE() << e.key << " " << what << ": expected " << show(want) << ", got " << show(got);
    }
}

} // namespace

TEST_F(BabRef, CostTypeLinesTakeTheirPartAndAccountKind)
{
    run(1, 202501, 202512);
    const QMap<QString, Values> r = report(1);
    expectRows(r, {
                      // IST by prefix (IST + ISTV), PLAN; APLAN, STAT, the accrual account and other months left out
                      {"10|K100|4000", 165, 180},
                      {"10|K200|4000", 200, 0},
                      {"10|T1|4000", 50, 0},
                      {"10||0", 415, 180},
                      // "F" fixed part only, "K" cost centres only (T1's PLANU line is not taken)
                      {"20|K100|4100", 25, 0},
                      {"20||0", 25, 0},
                      // "V" variable part only
                      {"40|K100|5000", 20, 0},
                      {"40||0", 20, 0},
                  });
    EXPECT_FALSE(r.contains(QStringLiteral("20|T1|4100")));
    EXPECT_EQ(r.size(), 17) << str(r.keys().join(QLatin1Char(' ')));
}

TEST_F(BabRef, SumLinesCountEveryLevelOneLineOnceAndBlankLinesHaveNoRows)
{
    run(1, 202501, 202512);
    const QMap<QString, Values> r = report(1);
    expectRows(r, {
                      {"30||0", 440, 180}, // lines 10 and 20
                      {"50||0", 20, 0},    // since line 30: line 40
                      {"60||0", 460, 180}, // level 3: lines 10, 20, 40, not the sums between them again
                  });
    for (const char* none : {"5||0", "45||0"})
        EXPECT_FALSE(r.contains(QString::fromLatin1(none))) << none;
}

TEST_F(BabRef, PercentageLinesDivideTwoLinesAndAreNullForZero)
{
    run(1, 202501, 202512);
    expectRows(report(1), {
                              {"70||0", 100.0 * 20 / 415, 0}, // line 40 over line 10
                              {"80||0", std::nullopt, std::nullopt},     // line 99 does not exist
                          });
}

TEST_F(BabRef, ReferenceRangesOfAKindTwoList)
{
    run(2, 202501, 202512);
    const QMap<QString, Values> r = report(2);
    expectRows(r, {
                      // cost centres 100-199, cost types 4000-4100; an empty cost-object range with "J" holds none
                      {"10|K100|4000", 165, 180},
                      {"10|K100|4100", 55, 0},
                      {"10||0", 220, 180},
                      // "N": every cost centre but 100; all cost objects
                      {"20|K200|4000", 200, 0},
                      {"20|T1|4000", 50, 0},
                      {"20||0", 250, 0},
                      // KZKSTKTR "T" limits the accounts within the ranges
                      {"30|T1|4000", 50, 0},
                      {"30|T1|4100", 0, 10},
                      {"30||0", 50, 10},
                  });
    EXPECT_FALSE(r.contains(QStringLiteral("20|K100|4000")));
    EXPECT_FALSE(r.contains(QStringLiteral("30|K100|4000")));
}

TEST_F(BabRef, SurchargeLinesOfAKindTwoListTakeTheRateOfTheAccountTheLineOrTheDefinition)
{
    run(2, 202501, 202512);
    const QMap<QString, Values> r = report(2);
    expectRows(r, {
                      {"40|K200|0", 30, 0}, // K_BABZUSCH: 10 % + 5 % of 200
                      {"40|T1|0", 1, 0},    // the line's own 2 % of 50
                      {"40||0", 31, 0},
                      {"50|K100|0", 2.2, 18}, // definition 7, fixed part only: 1 % of 220, 10 % of 180
                      {"50||0", 2.2, 18},
                      {"60||0", 220 + 250 + 50 + 31 + 2.2, 180 + 10 + 18},
                  });
    // the reference ranges of a surcharge line are not summed as cost lines
    EXPECT_FALSE(r.contains(QStringLiteral("40|K200|4000")));
}

TEST_F(BabRef, CalculationTurnsSurchargeLinesIntoRatesOnTheirBase)
{
    run(1, 202501, 202512, QStringLiteral("ADMIN"), QStringLiteral("N"), QStringLiteral("J"));
    expectRows(report(1), {
                              {"90||0", 100.0 * 15 / 415, 10.0}, // on line 10
                              {"95||0", 0, std::nullopt},        // on line 20, whose plan is 0
                              {"90|K100|8000", 15, 18},          // the account rows keep their amounts
                          });
    run(2, 202501, 202512, QStringLiteral("ADMIN"), QStringLiteral("N"), QStringLiteral("J"));
    expectRows(report(2), {
                              {"40||0", 100.0 * 31 / 250, std::nullopt},
                              {"50||0", 1, 10},
                              {"60||0", 553.2, 208}, // the sums keep the amounts
                          });
}

// A surcharge line whose base is a later surcharge line takes that line's amount, not the rate it becomes:
// line 20 (10) on line 30 (50) is 20 %, line 30 on line 10 (200) is 25 %.
TEST_F(BabRef, ASurchargeOnALaterSurchargeLineTakesItsAmountAsBase)
{
    db.exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (3, 'Hand', '')"));
    // BABNR, KZZUSCHL, BABZUSCHL, cost type, actual amount
    const QList<QVariantList> lines = {{10, "N", 0, 6000, 200}, {20, "J", 30, 6100, 10}, {30, "J", 10, 6200, 50}};
    int journal = 100;
    for (const QVariantList& l : lines) {
        db.exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, babzuschl, "
                               "babop1, babop2) values (3, ?, '1', ' ', ' ', ?, ?, 0, 0)"),
                {l[0], l[1], l[2]});
        db.exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (3, ?, ?)"), {l[0], l[3]});
        db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, fixkost, "
                               "varkost) values ('K300', ?, 202503, 'IST', ?, 1, ?, 0)"),
                {l[3], journal++, l[4]});
    }
    run(3, 202501, 202512, QStringLiteral("ADMIN"), QStringLiteral("N"), QStringLiteral("J"));
    expectRows(report(3), {
                              {"20||0", 20, std::nullopt},
                              {"30||0", 25, std::nullopt},
                          });
}

TEST_F(BabRef, PeriodThirteenCountsOnlyInsideTheRange)
{
    struct Case {
        int von, bis;
        double line10;
    };
    for (const Case& c : {Case{202501, 202512, 415}, Case{202501, 202513, 1415}, Case{202513, 202513, 1000},
                          Case{202502, 202512, 15}, Case{202412, 202412, 500}}) {
        run(1, c.von, c.bis);
        const Values v = report(1).value(QStringLiteral("10||0"));
        EXPECT_NEAR(v.ist.value_or(-1), c.line10, 1e-6) << c.von << ".." << c.bis;
    }
}

TEST_F(BabRef, CondensedValuesComeFromTheCondensedTable)
{
    db.exec(QStringLiteral("insert into k_verdicht (ktnr, koartnr, monat, kostendef, fixkost, varkost) "
                           "values ('K100', 4000, 202503, 'IST', 1, 2)"));
    db.exec(QStringLiteral("insert into k_verdicht (ktnr, koartnr, monat, kostendef, fixkost, varkost) "
                           "values ('K100', 4000, 202503, 'PLAN', 4, 0)"));
    run(1, 202501, 202512, QStringLiteral("ADMIN"), QStringLiteral("J"));
    const QMap<QString, Values> r = report(1);
    expectRows(r, {{"10|K100|4000", 3, 4}, {"10||0", 3, 4}, {"20||0", 0, 0}});
    EXPECT_FALSE(r.contains(QStringLiteral("10|K200|4000")));
}

TEST_F(BabRef, ARunReplacesOnlyTheOperatorsRowsOfThatList)
{
    run(1, 202501, 202512, QStringLiteral("A"));
    run(2, 202501, 202512, QStringLiteral("A"));
    run(1, 202501, 202513, QStringLiteral("B"));
    const int list2OfA = report(2, QStringLiteral("A")).size();

    run(1, 202513, 202513, QStringLiteral("A"));
    EXPECT_NEAR(report(1, QStringLiteral("A")).value(QStringLiteral("10||0")).ist.value_or(-1), 1000, 1e-6);
    EXPECT_FALSE(report(1, QStringLiteral("A")).contains(QStringLiteral("10|K200|4000"))); // old rows gone
    EXPECT_NEAR(report(1, QStringLiteral("B")).value(QStringLiteral("10||0")).ist.value_or(-1), 1415, 1e-6);
    EXPECT_EQ(report(2, QStringLiteral("A")).size(), list2OfA);
}

// The values are summed per cost type and account across their kinds: an account with only other kinds gets no row,
// and a cost type that no line takes changes nothing for the next one.
TEST_F(BabRef, OnlyAccountsWithIstOrPlanValuesGetRows)
{
    // KTNR, KOARTNR, KOSTENDEF, FIXKOST
    const QList<QVariantList> values = {{"K300", 4000, "STAT", 50}, {"K300", 4000, "APLAN", 60}, {"K100", 3900, "IST", 70}};
    int journal = 200;
    for (const QVariantList& v : values)
        db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, fixkost, "
                               "varkost) values (?, ?, 202504, ?, ?, 1, ?, 0)"),
                {v[0], v[1], v[2], journal++, v[3]});
    for (const int list : {1, 2}) {
        run(list, 202501, 202512);
        const QMap<QString, Values> r = report(list);
        for (const QString& key : r.keys())
            EXPECT_FALSE(key.contains(QStringLiteral("K300")) || key.contains(QStringLiteral("|3900"))) << str(key);
        expectRows(r, {{"10|K100|4000", 165, 180}});
    }
    expectRows(report(2), {{"10||0", 220, 180}, {"20||0", 250, 0}});
}
