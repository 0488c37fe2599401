// The months of a range of month keys (db/README.md, "Accounts and periods") in SQL against ktools::monthRange:
// BRQ_VAMO_MONATSBEREICH with the test every procedure writes, the SQL text of ktools::MonthRange, and the sums of
// the procedures built on the helper, each over ranges that run through two fiscal years.
#include "db/tests/ClientDatabase.h"
#include "shell/ktools/MonthRange.h"

#include <QMap>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

using vamo::dbtest::ClientDatabase;
using vamo::ktools::monthRange;

namespace {

double num(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

int addMonths(int monat, int months)
{
    const int index = (monat / 100) * 12 + monat % 100 - 1 + months;
    return (index / 12) * 100 + index % 12 + 1;
}

// The keys of the three fiscal years starting in `startMonat` (their months and closing keys) and the closing key
// of the year before, in the order of time.
std::vector<int> keysOfThreeYears(int startMonat)
{
    std::vector<int> keys{(addMonths(startMonat, -1) / 100) * 100 + 13};
    for (int year = 0; year < 3; ++year) {
        const int first = addMonths(startMonat, 12 * year);
        for (int i = 0; i < 12; ++i)
            keys.push_back(addMonths(first, i));
        keys.push_back((addMonths(first, 11) / 100) * 100 + 13);
    }
    return keys;
}

void setFiscalStart(ClientDatabase& db, int startMonat)
{
    db.exec(QStringLiteral("delete from brqdef where satzart = 'KO1'"));
    db.exec(QStringLiteral("insert into brqdef (satzart, ind1, w1) values ('KO1', '', ?)"),
            {QStringLiteral("01.%1.%2").arg(startMonat % 100, 2, 10, QLatin1Char('0')).arg(startMonat / 100)});
}

// The test of "month M.MONAT lies in the range" as the procedures write it on the helper's results.
const char* const kRule =
    "((M.MONAT >= :MV AND M.MONAT <= :MB AND (M.MONAT - FLOOR(M.MONAT / 100) * 100) <> 13) OR M.MONAT = :M13 "
    "OR (M.MONAT >= :M13V AND M.MONAT <= :M13B AND (M.MONAT - FLOOR(M.MONAT / 100) * 100) = 13))";

} // namespace

// For every pair von, bis of the keys of three fiscal years (reversed pairs too) the helper's test takes in exactly
// the keys ktools::monthRange(...).contains() takes in, for fiscal years starting in January, April, July and
// October.
TEST(MonthRangeSql, TheHelperAndMonthRangeAgreeOnEveryPairOfKeys)
{
    ClientDatabase db;
    db.exec(QStringLiteral("create table t_monate (monat integer)"));
    for (const int start : {202601, 202604, 202607, 202610}) {
        SCOPED_TRACE(start);
        setFiscalStart(db, start);
        const std::vector<int> keys = keysOfThreeYears(start);
        db.exec(QStringLiteral("delete from t_monate"));
        for (const int k : keys)
            db.exec(QStringLiteral("insert into t_monate (monat) values (?)"), {k});
        std::set<std::tuple<int, int, int>> sql;
        for (const QVariantList& r : db.rows(QStringLiteral(
                 "execute block returns (von integer, bis integer, m integer) as "
                 "declare variable mv integer; declare variable mb integer; declare variable m13 integer; "
                 "declare variable m13v integer; declare variable m13b integer; "
                 "begin "
                 "  for select monat from t_monate into :von do "
                 "  for select monat from t_monate into :bis do "
                 "  begin "
                 "    execute procedure brq_vamo_monatsbereich (:von, :bis) "
                 "      returning_values :mv, :mb, :m13, :m13v, :m13b; "
                 "    for select m.monat from t_monate m where %1 into :m do suspend; "
                 "  end "
                 "end")
                                                       .arg(QLatin1String(kRule))))
            sql.emplace(r[0].toInt(), r[1].toInt(), r[2].toInt());
        std::set<std::tuple<int, int, int>> cpp;
        for (const int von : keys)
            for (const int bis : keys) {
                const auto range = monthRange(von, bis, start % 100);
                for (const int m : keys)
                    if (range.contains(m))
                        cpp.emplace(von, bis, m);
            }
        std::vector<std::tuple<int, int, int>> onlySql, onlyCpp;
        std::set_difference(sql.begin(), sql.end(), cpp.begin(), cpp.end(), std::back_inserter(onlySql));
        std::set_difference(cpp.begin(), cpp.end(), sql.begin(), sql.end(), std::back_inserter(onlyCpp));
        EXPECT_GT(cpp.size(), keys.size());
        for (const auto& [von, bis, m] : onlySql)
            ADD_FAILURE() << von << ".." << bis << ": SQL takes in " << m;
        for (const auto& [von, bis, m] : onlyCpp)
            ADD_FAILURE() << von << ".." << bis << ": SQL leaves out " << m;
    }
}

// The SQL text of a ktools::MonthRange selects from real rows what its contains() takes in (a July range
// 202607..202712 covers 2026/27 and holds 202713, above its last calendar month).
TEST(MonthRangeSql, TheSqlTextOfMonthRangeSelectsWhatContainsTakesIn)
{
    ClientDatabase db;
    db.exec(QStringLiteral("create table t_monate (monat integer)"));
    for (const int start : {202601, 202604, 202607, 202610}) {
        SCOPED_TRACE(start);
        const std::vector<int> keys = keysOfThreeYears(start);
        db.exec(QStringLiteral("delete from t_monate"));
        for (const int k : keys)
            db.exec(QStringLiteral("insert into t_monate (monat) values (?)"), {k});
        // One statement per first key: the rows of every range from it, each selected by the range's own text.
        for (const int von : keys) {
            QStringList parts;
            std::map<int, std::vector<int>> expected, selected;
            for (const int bis : keys) {
                const auto range = monthRange(von, bis, start % 100);
                parts << QStringLiteral("select %1 as bis, monat from t_monate where %2")
                             .arg(bis)
                             .arg(range.sqlCondition(QStringLiteral("monat")));
                expected[bis];
                for (const int m : keys)
                    if (range.contains(m))
                        expected[bis].push_back(m);
                std::sort(expected[bis].begin(), expected[bis].end());
                selected[bis];
            }
            for (const QVariantList& r : db.rows(parts.join(QStringLiteral(" union all ")) + QStringLiteral(" order by 1, 2")))
                selected[r[0].toInt()].push_back(r[1].toInt());
            for (const auto& [bis, months] : expected)
                EXPECT_EQ(months, selected[bis]) << von << ".." << bis;
        }
    }
}

namespace {

// A client whose fiscal years start in `startMonat`'s month, with a value on every key of three fiscal years from
// it: actual costs and plan of K3000 on cost type 4200, actual costs booked by the distribution V 5 on K3200,
// quantities of activity type 7 sent by K3100 to K3000. The value of the i-th key is 1 + i (plan 100 + i, plan
// quantity 2), so that any key taken in or left out changes the sums.
struct TwoYearClient {
    ClientDatabase db;
    int start;
    std::vector<int> keys;

    explicit TwoYearClient(int startMonat) : start(startMonat), keys(keysOfThreeYears(startMonat))
    {
        setFiscalStart(db, startMonat);
        db.exec(QStringLiteral("insert into kst (kstnr, bezeich1) values (3000, 'Werk')"));
        db.exec(QStringLiteral("insert into kst (kstnr, bezeich1, leistnr) values (3100, 'Werkstatt', 7)"));
        db.exec(QStringLiteral("insert into kst (kstnr, bezeich1) values (3200, 'Lager')"));
        db.exec(QStringLiteral("insert into koart (koartnr, kzkostauft) values (4200, '1')"));
        db.exec(QStringLiteral("insert into k_leistung (leistnr, bezeich) values (7, 'Stunden')"));
        for (size_t i = 0; i < keys.size(); ++i) {
            const int k = keys[i];
            db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, "
                                   "herkunft, fixkost, varkost) values ('K3000', 4200, ?, 'IST', ?, 1, 'M', ?, 0)"),
                    {k, 900000 + int(i), ist(i)});
            db.exec(QStringLiteral("execute procedure brq_vamo_insert_plan ('K3000', 4200, ?, ?, 0, 'PLAN')"),
                    {k, plan(i)});
            db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen ('K3100', 7, 'K3000', ?, ?, 2, 'L')"),
                    {k, ist(i)});
            const QString text = QStringLiteral("ilv%1").arg(k);
            db.exec(QStringLiteral("insert into k_buch (herkunft, ktnr, koartnr, monat, kzsh, betrag, verrechnr, "
                                   "butext) values ('IV', 'K3200', 4200, ?, 'S', ?, 5, ?)"),
                    {k, ist(i), text});
            const QVariant journal = db.value(QStringLiteral("select journalnr from k_buch where butext = ?"), {text});
            db.exec(QStringLiteral("delete from k_autobuch where journalnr = ?"), {journal});
            db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, "
                                   "herkunft, fixkost, varkost) values ('K3200', 4200, ?, 'ISTV', ?, 1, 'IV', ?, 0)"),
                    {k, journal, ist(i)});
        }
    }
    static double ist(size_t i) { return 1.0 + double(i); }
    static double plan(size_t i) { return 100.0 + double(i); }

    // The sum of value(i) over the keys ktools::monthRange takes in.
    double expected(int von, int bis, const std::function<double(size_t)>& value) const
    {
        const auto range = monthRange(von, bis, start % 100);
        double sum = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (range.contains(keys[i]))
                sum += value(i);
        return sum;
    }
    int periodThirteenRows(int von, int bis) const
    {
        const auto range = monthRange(von, bis, start % 100);
        return int(std::count_if(keys.begin(), keys.end(),
                                 [&](int k) { return k % 100 == 13 && range.contains(k); }));
    }
    double sumOf(const QString& sql, int von, int bis)
    {
        double sum = 0;
        for (const QVariantList& r : db.rows(sql, {von, bis}))
            sum += num(r[0]);
        return sum;
    }
};

struct Range {
    int von, bis;
};

// Ranges over two fiscal years, and ones beginning or ending inside them, of a July and of a January client.
const struct ClientCase {
    int start;
    std::vector<Range> ranges;
} kClients[] = {
    {202607,
     {{202607, 202713}, {202607, 202813}, {202607, 202812}, {202607, 202712}, {202613, 202813}, {202608, 202813},
      {202713, 202813}, {202607, 202806}}},
    {202601,
     {{202601, 202713}, {202601, 202613}, {202601, 202712}, {202613, 202713}, {202602, 202813}, {202601, 202812}}},
};

} // namespace

// Costs: the account's and the cost type's sums, and the rows per month with a row for every closing key inside.
TEST(MonthRangeSql, CostProceduresSumTheMonthsOfTheRange)
{
    for (const ClientCase& c : kClients) {
        TwoYearClient client(c.start);
        for (const Range& r : c.ranges) {
            SCOPED_TRACE(testing::Message() << c.start << ": " << r.von << ".." << r.bis);
            const double ist = client.expected(r.von, r.bis, TwoYearClient::ist);
            EXPECT_NEAR(client.sumOf(QStringLiteral("select istges from brq_vamo_kosten_ktnr('K3000', ?, ?, 'N', "
                                                    "'N', 'B')"),
                                     r.von, r.bis),
                        ist, 1e-6);
            EXPECT_NEAR(client.sumOf(QStringLiteral("select istges from brq_vamo_kosten_koart('4200', ?, ?, 'N', "
                                                    "'N', 'B') where rktnr = 'K3000'"),
                                     r.von, r.bis),
                        ist, 1e-6);
            const auto perMonth = client.db.rows(
                QStringLiteral("select rmonat from brq_vamo_kosten_ktnr('K3000', ?, ?, 'J', 'N', 'B') "
                               "where mod(rmonat, 100) = 13"),
                {r.von, r.bis});
            EXPECT_EQ(int(perMonth.size()), client.periodThirteenRows(r.von, r.bis));
        }
    }
}

// Plan: the plan costs and the degree of employment (actual over plan quantities of the reference activity).
TEST(MonthRangeSql, PlanProceduresSumTheMonthsOfTheRange)
{
    for (const ClientCase& c : kClients) {
        TwoYearClient client(c.start);
        for (const Range& r : c.ranges) {
            SCOPED_TRACE(testing::Message() << c.start << ": " << r.von << ".." << r.bis);
            EXPECT_NEAR(client.sumOf(QStringLiteral("select planges from brq_vamo_plankosten('K3000', ?, ?, 'N', "
                                                    "'N')"),
                                     r.von, r.bis),
                        client.expected(r.von, r.bis, TwoYearClient::plan), 1e-6);
            EXPECT_NEAR(client.sumOf(QStringLiteral("select istges from brq_vamo_plankosten('K3000', ?, ?, 'N', "
                                                    "'N')"),
                                     r.von, r.bis),
                        client.expected(r.von, r.bis, TwoYearClient::ist), 1e-6);
            const double quantities = client.expected(r.von, r.bis, TwoYearClient::ist);
            const double planned = client.expected(r.von, r.bis, [](size_t) { return 2.0; });
            EXPECT_NEAR(client.sumOf(QStringLiteral("select rbggrad from brq_vamo_bg_grad('K3100', ?, ?)"), r.von,
                                     r.bis),
                        100 * quantities / planned, 1e-6);
        }
    }
}

// Activities: the activity type's row of the sender's tree (a range beginning with a closing key starts with the
// next fiscal year's first month, not with that key) and the quantities of an allocation's activity row.
TEST(MonthRangeSql, ActivityProceduresSumTheMonthsOfTheRange)
{
    for (const ClientCase& c : kClients) {
        TwoYearClient client(c.start);
        for (const Range& r : c.ranges) {
            SCOPED_TRACE(testing::Message() << c.start << ": " << r.von << ".." << r.bis);
            const double ist = client.expected(r.von, r.bis, TwoYearClient::ist);
            EXPECT_NEAR(client.sumOf(QStringLiteral("select rist from brq_vamo_load_leistung('K3100', ?, ?, 'J') "
                                                    "where rowner = 'L7'"),
                                     r.von, r.bis),
                        ist, 1e-6);
            EXPECT_NEAR(client.sumOf(QStringLiteral("select rist from brq_vamo_load_ilv_leistung('K3100', '7', 1, "
                                                    "'L1', 'verrtabnr=1', ?, ?, '')"),
                                     r.von, r.bis),
                        ist, 1e-6);
        }
    }
}

// Allocation inputs: what a definition booked in the range, and the costs the allocation tree shows for an account.
TEST(MonthRangeSql, AllocationInputsSumTheMonthsOfTheRange)
{
    for (const ClientCase& c : kClients) {
        TwoYearClient client(c.start);
        for (const Range& r : c.ranges) {
            SCOPED_TRACE(testing::Message() << c.start << ": " << r.von << ".." << r.bis);
            const double ist = client.expected(r.von, r.bis, TwoYearClient::ist);
            EXPECT_NEAR(client.sumOf(QStringLiteral(
                                         "execute block (von integer = ?, bis integer = ?) returns (s double precision) "
                                         "as declare variable p double precision; declare variable a double precision; "
                                         "declare variable t double precision; begin execute procedure "
                                         "brq_vamo_ilv_betraege ('V', 5, 'K3200', :von, :bis) returning_values :s, :p, "
                                         ":a, :t; suspend; end"),
                                     r.von, r.bis),
                        ist, 1e-6);
            EXPECT_NEAR(client.sumOf(QStringLiteral(
                                         "execute block (von integer = ?, bis integer = ?) returns (s double precision) "
                                         "as declare variable f double precision; declare variable v double precision; "
                                         "begin execute procedure brq_vamo_ilh_kosten_bereich ('K3000', 4200, null, "
                                         "'PLAN', :von, :bis) returning_values :f, :v; s = f + v; suspend; end"),
                                     r.von, r.bis),
                        client.expected(r.von, r.bis, TwoYearClient::plan), 1e-6);
        }
    }
}

// The cost allocation sheet: a line of cost type 4200 shows the actual and plan costs of the range.
TEST(MonthRangeSql, TheSheetSumsTheMonthsOfTheRange)
{
    for (const ClientCase& c : kClients) {
        TwoYearClient client(c.start);
        client.db.exec(QStringLiteral("insert into k_bablisten (listennr, bezeich, kzlistenart) values (1, 'BAB', '')"));
        client.db.exec(QStringLiteral("insert into k_bab (listennr, babnr, kzsummen, kzzuord, kzkstktr, kzzuschl, "
                                      "babzuschl, babop1, babop2) values (1, 10, '1', ' ', ' ', 'N', 0, 0, 0)"));
        client.db.exec(QStringLiteral("insert into k_babkoart (listennr, babnr, koartnr) values (1, 10, 4200)"));
        for (const Range& r : c.ranges) {
            SCOPED_TRACE(testing::Message() << c.start << ": " << r.von << ".." << r.bis);
            client.db.exec(QStringLiteral("execute procedure brq_vamo_bab_ref (1, ?, ?, 'ADMIN', 'N', 'N')"),
                           {r.von, r.bis});
            const auto line = client.db.rows(QStringLiteral(
                "select istges, planges from k_babreport where bedienername = 'ADMIN' and bablistennr = 1 "
                "and babnr = 10 and (ktnr is null or ktnr = '') "));
            ASSERT_EQ(line.size(), 1u);
            // The line holds K3000's costs and the costs the distribution booked on K3200.
            EXPECT_NEAR(num(line[0][0]), 2 * client.expected(r.von, r.bis, TwoYearClient::ist), 1e-6);
            EXPECT_NEAR(num(line[0][1]), client.expected(r.von, r.bis, TwoYearClient::plan), 1e-6);
        }
    }
}
