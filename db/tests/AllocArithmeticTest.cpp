// The arithmetic of the allocation run on small clients: rounding of shares, the fiscal year across the year end,
// the cumulative base.
#include "db/tests/AllocSupport.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace vamo::dbtest;

namespace {

std::string str(const QString& s)
{
    return s.toStdString();
}

// A client with one sender K1 and a distribution of its cost type 4100 (definition V 1, row 1) by the fixed
// values or percentages of table 1.
struct SmallClient {
    ClientDatabase db;
    AssignmentRow row{1, QStringLiteral("V"), 1, QStringLiteral("K1"), 4100};

    explicit SmallClient(const QString& fiscalStart = QStringLiteral("01.01.2025"),
                         const QString& closedUpTo = QStringLiteral("31.12.2024"), const QString& basis = QStringLiteral("N"))
    {
        db.exec(QStringLiteral("insert into brqdef (satzart, ind1, w1) values ('KO1', '', ?)"), {fiscalStart});
        db.exec(QStringLiteral("insert into k_basis (lfdnr, abgerechbis, ilvgrundlage, ilvumlvertei, ilvohneminus) "
                               "values (1, ?, ?, 'J', 'N')"),
                {closedUpTo, basis});
        for (int k : {1, 2, 3, 4})
            db.exec(QStringLiteral("insert into kst (kstnr, bezeich1) values (?, 'Kst')"), {k});
        db.exec(QStringLiteral("insert into koart (koartnr, kontenart) values (4100, '1')"));
        db.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                               "values (1, 1, 'V', 1, 'K1', 4100)"));
    }
    void definition(const QString& kzverteil, const QStringList& weights, const QString& refleistnr = {})
    {
        db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, kzverteil, verteilnr, refleistnr) "
                               "values ('V', 1, ?, 1, ?)"),
                {kzverteil, refleistnr});
        for (int i = 0; i < weights.size(); ++i)
            db.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, istwert, planwert) values (1, ?, ?, ?, ?)"),
                    {i + 1, QStringLiteral("K%1").arg(i + 2), weights[i], weights[i]});
    }
    void cost(int monat, const QString& amount, const QString& part = QStringLiteral("V"))
    {
        db.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, kzsh, btrfixvar, betrag) "
                               "values ('M', ?, 'K1', 4100, 'S', ?, ?)"),
                {monat, part, amount});
    }
    // The variable parts of the lines of one month: "account amount" in POSNR order.
    QStringList varLines(int monat)
    {
        QStringList out;
        for (const QVariantList& r : db.rows(QStringLiteral("select ktnr, varkost from k_autobuch "
                                                            "where herkunft = 'IV' and monat = ? order by journalnr, posnr"),
                                             {monat}))
            out << r[0].toString().trimmed() + QLatin1Char(' ') + QString::number(r[1].toDouble(), 'f', 2);
        return out;
    }
    QList<int> postedMonths()
    {
        QList<int> out;
        for (const QVariantList& r :
             db.rows(QStringLiteral("select distinct monat from k_buch where herkunft = 'IV' order by monat")))
            out << r[0].toInt();
        return out;
    }
};

} // namespace

TEST(AllocArithmetic, SharesAreCentsWithTheDifferenceOnTheLargestShare)
{
    struct Case {
        const char* kzverteil;
        const char* amount;
        QStringList weights;
        const char* expected; // the lines: row account first, then the receivers
    } cases[] = {
        {"F", "100.00", {"1", "1", "1"}, "K1 -100.00|K2 33.33|K3 33.33|K4 33.34"}, // ties: the last takes it
        {"F", "-100.00", {"1", "1", "1"}, "K1 100.00|K2 -33.33|K3 -33.33|K4 -33.34"},
        {"F", "0.05", {"1", "1"}, "K1 -0.05|K2 0.03|K3 0.02"}, // 0.025 each rounds up, the last gives back
        {"F", "10.00", {"1", "2"}, "K1 -10.00|K2 3.33|K3 6.67"},
        {"F", "10.00", {"2", "1"}, "K1 -10.00|K2 6.67|K3 3.33"},
        {"F", "1.00", {"0", "3"}, "K1 -1.00|K3 1.00"}, // weight 0: no line
        {"P", "1.005", {"100"}, "K1 -1.01|K2 1.01"},   // half away from zero despite the binary 1.00499..
        {"P", "2.675", {"100"}, "K1 -2.68|K2 2.68"},
        {"P", "100.00", {"33.333", "33.333"}, "K1 -66.67|K2 33.33|K3 33.34"}, // rest stays on the sender
        {"P", "333.33", {"40", "25", "10"}, "K1 -250.00|K2 133.34|K3 83.33|K4 33.33"},
    };
    for (const Case& c : cases) {
        SmallClient client;
        client.definition(QString::fromLatin1(c.kzverteil), c.weights);
        client.cost(202501, QString::fromLatin1(c.amount));
        runRow(client.db, client.row, QStringLiteral("IST"), 202501, 202501);
        EXPECT_EQ(c.expected, str(client.varLines(202501).join(QLatin1Char('|'))))
            << c.kzverteil << " " << c.amount << " " << str(c.weights.join(QLatin1Char(':')));
    }
}

TEST(AllocArithmetic, AprilFiscalYearWalksAcrossTheYearEndAndEndsWithPeriodThirteen)
{
    SmallClient client(QStringLiteral("01.04.2024"), QStringLiteral("31.03.2024"));
    client.definition(QStringLiteral("F"), {"1", "1"});
    for (int monat : {202411, 202412, 202501, 202503, 202504, 202513})
        client.cost(monat, QStringLiteral("10.00"));
    // Fiscal periods 1 to 13 of 2024/25: April 2024 to March 2025, then 202513; April 2025 is the next year.
    runRow(client.db, client.row, QStringLiteral("IST"), 202404, 202513);
    EXPECT_EQ((QList<int>{202411, 202412, 202501, 202503, 202513}), client.postedMonths());
    // A range without a 13 key leaves period 13 alone.
    runRow(client.db, client.row, QStringLiteral("IST"), 202404, 202503, QStringLiteral("R"));
    EXPECT_EQ((QList<int>{202513}), client.postedMonths());
}

TEST(AllocArithmetic, PeriodThirteenIsClosedOnlyAfterTheFiscalYearsEnd)
{
    SmallClient client(QStringLiteral("01.04.2024"), QStringLiteral("31.03.2025"));
    client.definition(QStringLiteral("F"), {"1"});
    client.cost(202513, QStringLiteral("10.00"));
    EXPECT_NO_THROW(runRow(client.db, client.row, QStringLiteral("IST"), 202513, 202513));
    client.db.exec(QStringLiteral("update k_basis set abgerechbis = '30.04.2025'"));
    EXPECT_ANY_THROW(runRow(client.db, client.row, QStringLiteral("IST"), 202513, 202513));
}

TEST(AllocArithmetic, AccrualIsDissolvedInFiscalPeriodTwelve)
{
    SmallClient client(QStringLiteral("01.04.2024"), QStringLiteral("31.03.2024"));
    client.db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, kzverteil) values ('A', 1, '1')"));
    for (int monat : {202412, 202501, 202503})
        client.db.exec(QStringLiteral("execute procedure brq_vamo_insert_plan ('K1', 4100, ?, 30, 0, 'PLAN')"), {monat});
    const AssignmentRow accrual{2, QStringLiteral("A"), 1, QStringLiteral("K1"), 4100};
    runRow(client.db, accrual, QStringLiteral("IST"), 202404, 202503);
    QStringList booked;
    for (const QVariantList& r : client.db.rows(QStringLiteral(
             "select monat, fixkost from k_autobuch where herkunft = 'IA' order by monat")))
        booked << r[0].toString() + QLatin1Char(' ') + QString::number(r[1].toDouble(), 'f', 2);
    // period 12 of the April year is March 2025: minus the year's earlier accruals
    EXPECT_EQ("202412 30.00|202501 30.00|202503 -60.00", str(booked.join(QLatin1Char('|'))));
}

TEST(AllocArithmetic, CumulativeBaseDistributesTheYearToDateLessWhatWasBooked)
{
    SmallClient client(QStringLiteral("01.01.2025"), QStringLiteral("31.12.2024"), QStringLiteral("A"));
    client.db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, kzverteil, refleistnr) "
                                  "values ('V', 1, 'L', '7')"));
    const struct {
        int monat;
        int k2, k3;
    } quantities[] = {{202501, 1, 1}, {202502, 3, 1}};
    for (const auto& q : quantities) {
        client.cost(q.monat, QStringLiteral("100.00"));
        client.db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen ('K1', 7, 'K2', ?, ?, 0, 'L')"),
                       {q.monat, q.k2});
        client.db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen ('K1', 7, 'K3', ?, ?, 0, 'L')"),
                       {q.monat, q.k3});
    }
    runRow(client.db, client.row, QStringLiteral("IST"), 202501, 202502);
    EXPECT_EQ("K1 -100.00|K2 50.00|K3 50.00", str(client.varLines(202501).join(QLatin1Char('|'))));
    // February: 200 year to date less 100 booked, by the year's quantities 4:2
    EXPECT_EQ("K1 -100.00|K2 66.67|K3 33.33", str(client.varLines(202502).join(QLatin1Char('|'))));
    // The cost type's own setting wins over the client's.
    client.db.exec(QStringLiteral("update koart set kzilv = 'N'"));
    runRow(client.db, client.row, QStringLiteral("IST"), 202501, 202502);
    EXPECT_EQ("K1 -100.00|K2 75.00|K3 25.00", str(client.varLines(202502).join(QLatin1Char('|'))));
}

TEST(AllocArithmetic, AJournalNumberInUseIsSkipped)
{
    SmallClient client;
    client.definition(QStringLiteral("F"), {"1"});
    client.cost(202501, QStringLiteral("10.00"));
    // imported lines carrying numbers the generator is about to give
    client.db.exec(QStringLiteral("insert into k_autobuch (ktnr, koartnr, monat, kostendef, journalnr, posnr, fixkost, "
                                  "varkost) values ('K4', 4100, 202501, 'IST', gen_id(brq_vamo_buch_journalnr, 0) + 1, "
                                  "1, 5, 0)"));
    runRow(client.db, client.row, QStringLiteral("IST"), 202501, 202501);
    EXPECT_EQ("K1 -10.00|K2 10.00", str(client.varLines(202501).join(QLatin1Char('|'))));
    EXPECT_EQ(QVariant(5.0), client.db.value(QStringLiteral("select fixkost from k_autobuch where ktnr = 'K4'")));
}

TEST(AllocArithmetic, CumulativeAndMonthlyBasesPerShareKindOverThreeMonths)
{
    // K1 has 100.00 variable costs on 4100 in each of January to March 2025; its row distributes them to K2 and K3.
    // Base "N" shares each month alone; base "A" shares the year to date and subtracts what was booked before:
    // P and T give each receiver its percentage of the year-to-date base less what it got before (T: the month's
    // quantities as percentages), F and L share the year-to-date base less the receivers' earlier lines by the
    // year-to-date weights. Amounts worked out by hand, lines "account amount" in POSNR order.
    struct Case {
        const char* kzverteil;
        const char* basis;
        QStringList weights;                // K_VERTEIL values of K2, K3 (F, P)
        std::vector<std::pair<int, int>> q; // quantities K1 sent to K2, K3 per month (L, T)
        const char* months[3];
    } cases[] = {
        {"P", "A", {"50", "30"}, {},
         {"K1 -80.00|K2 50.00|K3 30.00", "K1 -80.00|K2 50.00|K3 30.00", "K1 -80.00|K2 50.00|K3 30.00"}},
        {"P", "N", {"50", "30"}, {},
         {"K1 -80.00|K2 50.00|K3 30.00", "K1 -80.00|K2 50.00|K3 30.00", "K1 -80.00|K2 50.00|K3 30.00"}},
        // 33.333 % each: January 33.33 + 33.33, total 66.67, the last takes the cent; February: 200 x 33.333 % =
        // 66.67 less 33.33 (K2) and 33.34 (K3), total 133.33 less 66.67 = 66.66, K2 gives the cent back; March:
        // 300 x 33.333 % = 100.00 less 66.66 and 66.67, total 200.00 less 133.33. The quarter ends on 100.00 each.
        {"P", "A", {"33.333", "33.333"}, {},
         {"K1 -66.67|K2 33.33|K3 33.34", "K1 -66.66|K2 33.33|K3 33.33", "K1 -66.67|K2 33.34|K3 33.33"}},
        {"P", "N", {"33.333", "33.333"}, {},
         {"K1 -66.67|K2 33.33|K3 33.34", "K1 -66.67|K2 33.33|K3 33.34", "K1 -66.67|K2 33.33|K3 33.34"}},
        {"T", "A", {}, {{60, 40}, {60, 40}, {60, 40}},
         {"K1 -100.00|K2 60.00|K3 40.00", "K1 -100.00|K2 60.00|K3 40.00", "K1 -100.00|K2 60.00|K3 40.00"}},
        {"T", "N", {}, {{60, 40}, {60, 40}, {60, 40}},
         {"K1 -100.00|K2 60.00|K3 40.00", "K1 -100.00|K2 60.00|K3 40.00", "K1 -100.00|K2 60.00|K3 40.00"}},
        {"F", "A", {"1", "3"}, {},
         {"K1 -100.00|K2 25.00|K3 75.00", "K1 -100.00|K2 25.00|K3 75.00", "K1 -100.00|K2 25.00|K3 75.00"}},
        {"F", "N", {"1", "3"}, {},
         {"K1 -100.00|K2 25.00|K3 75.00", "K1 -100.00|K2 25.00|K3 75.00", "K1 -100.00|K2 25.00|K3 75.00"}},
        // L, cumulative: February 200 less 100 booked by 4:2, March 300 less 200 by 5:5
        {"L", "A", {}, {{1, 1}, {3, 1}, {1, 3}},
         {"K1 -100.00|K2 50.00|K3 50.00", "K1 -100.00|K2 66.67|K3 33.33", "K1 -100.00|K2 50.00|K3 50.00"}},
        {"L", "N", {}, {{1, 1}, {3, 1}, {1, 3}},
         {"K1 -100.00|K2 50.00|K3 50.00", "K1 -100.00|K2 75.00|K3 25.00", "K1 -100.00|K2 25.00|K3 75.00"}},
    };
    for (const Case& c : cases) {
        SmallClient client(QStringLiteral("01.01.2025"), QStringLiteral("31.12.2024"), QString::fromLatin1(c.basis));
        client.definition(QString::fromLatin1(c.kzverteil), c.weights, c.q.empty() ? QString() : QStringLiteral("7"));
        for (int m = 0; m < 3; ++m) {
            client.cost(202501 + m, QStringLiteral("100.00"));
            if (!c.q.empty())
                for (const auto& [ktnr, amount] : {std::pair{"K2", c.q[size_t(m)].first}, std::pair{"K3", c.q[size_t(m)].second}})
                    client.db.exec(QStringLiteral("execute procedure brq_vamo_insert_mengen ('K1', 7, ?, ?, ?, 0, 'L')"),
                                   {QString::fromLatin1(ktnr), 202501 + m, amount});
        }
        runRow(client.db, client.row, QStringLiteral("IST"), 202501, 202503);
        for (int m = 0; m < 3; ++m)
            EXPECT_EQ(c.months[m], str(client.varLines(202501 + m).join(QLatin1Char('|'))))
                << c.kzverteil << " " << c.basis << " month " << m + 1;
        // booked again: the same lines
        runRow(client.db, client.row, QStringLiteral("IST"), 202501, 202503);
        EXPECT_EQ(c.months[2], str(client.varLines(202503).join(QLatin1Char('|')))) << c.kzverteil << " " << c.basis;
    }
}

TEST(AllocArithmetic, BookingTwiceEqualsBookingOnceWithTwoCalculations)
{
    // Calculation 1 distributes K1's 4100 to K2 (row 5); calculation 2, run after it, distributes K4's 4100 to K1
    // (row 2, a smaller number). Booked again, row 5 must not count what row 2 booked on K1 in the first run.
    SmallClient client;
    client.db.exec(QStringLiteral("delete from k_verrtab"));
    client.db.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                                  "values (1, 5, 'V', 1, 'K1', 4100)"));
    client.db.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                                  "values (2, 2, 'V', 2, 'K4', 4100)"));
    client.definition(QStringLiteral("F"), {"1"});
    client.db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, kzverteil, verteilnr) values ('V', 2, 'F', 2)"));
    client.db.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, istwert, planwert) values (2, 1, 'K1', 1, 1)"));
    client.cost(202501, QStringLiteral("100.00"));
    client.db.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, kzsh, btrfixvar, betrag) "
                                  "values ('M', 202501, 'K4', 4100, 'S', 'V', 50)"));
    const AssignmentRow first{5, QStringLiteral("V"), 1, QStringLiteral("K1"), 4100};
    const AssignmentRow second{2, QStringLiteral("V"), 2, QStringLiteral("K4"), 4100};
    const auto book = [&] {
        for (const AssignmentRow& row : {first, second})
            runRow(client.db, row, QStringLiteral("IST"), 202501, 202501);
    };
    book();
    const QStringList once = client.varLines(202501);
    EXPECT_EQ("K1 -100.00|K2 100.00|K4 -50.00|K1 50.00", str(once.join(QLatin1Char('|'))));
    book();
    EXPECT_EQ(str(once.join(QLatin1Char('|'))), str(client.varLines(202501).join(QLatin1Char('|'))));
}

TEST(AllocArithmetic, AccrualOfPeriodThirteenIsThePeriodsOwnDifference)
{
    // April fiscal year, cumulative base: period 12 (March 2025) dissolves the year's accruals; period 13 then books
    // its own PLAN 20.00 less IST 5.00, not the year's difference again.
    SmallClient client(QStringLiteral("01.04.2024"), QStringLiteral("31.03.2024"), QStringLiteral("A"));
    client.db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, kzverteil) values ('A', 1, '1')"));
    for (int monat : {202412, 202501, 202503})
        client.db.exec(QStringLiteral("execute procedure brq_vamo_insert_plan ('K1', 4100, ?, 30, 0, 'PLAN')"), {monat});
    client.db.exec(QStringLiteral("execute procedure brq_vamo_insert_plan ('K1', 4100, 202513, 20, 0, 'PLAN')"));
    client.cost(202513, QStringLiteral("5.00"), QStringLiteral("F"));
    const AssignmentRow accrual{2, QStringLiteral("A"), 1, QStringLiteral("K1"), 4100};
    runRow(client.db, accrual, QStringLiteral("IST"), 202404, 202513);
    QStringList booked;
    for (const QVariantList& r : client.db.rows(QStringLiteral(
             "select monat, fixkost from k_autobuch where herkunft = 'IA' order by monat")))
        booked << r[0].toString() + QLatin1Char(' ') + QString::number(r[1].toDouble(), 'f', 2);
    EXPECT_EQ("202412 30.00|202501 30.00|202503 -60.00|202513 15.00", str(booked.join(QLatin1Char('|'))));
}

TEST(AllocArithmetic, TreeAmountsOfAnAprilYearAreItsMonthsAndItsOwnClosingPeriod)
{
    // Fiscal year April 2024 to March 2025 (range 202404..202513): the previous year's closing period 202413 and
    // the next year's May 2025 lie between those keys but not in the year.
    SmallClient client(QStringLiteral("01.04.2024"), QStringLiteral("31.03.2023"));
    client.definition(QStringLiteral("F"), {"1"});
    client.db.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values ('0', 1, 'Kalk')"));
    const struct {
        int monat;
        const char* amount;
    } costs[] = {{202413, "1.00"}, {202405, "10.00"}, {202513, "100.00"}, {202505, "1000.00"}};
    for (const auto& c : costs) {
        client.cost(c.monat, QString::fromLatin1(c.amount));
        runRow(client.db, client.row, QStringLiteral("IST"), c.monat, c.monat);
    }
    const auto amount = [&](const char* where) {
        return client.db.value(QStringLiteral("select rist from brq_vamo_load_ilv (202404, 202513, '0', 'T') where ")
                               + QString::fromLatin1(where)).toDouble();
    };
    EXPECT_NEAR(110.0, amount("rkeyval = 'verrtabnr=1' and coalesce(rdetailinfo, '') <> '1'"), 1e-9);
    EXPECT_NEAR(110.0, amount("rowner = 'C1'"), 1e-9);
}

TEST(AllocArithmetic, CostSumsOfAJulyYearLeaveOutThePreviousClosingPeriodAndTheNextYear)
{
    SmallClient client(QStringLiteral("01.07.2024"), QStringLiteral("30.06.2024"));
    const struct {
        int monat;
        int amount;
    } plans[] = {{202413, 1}, {202407, 10}, {202506, 100}, {202513, 1000}, {202507, 10000}};
    for (const auto& p : plans)
        client.db.exec(QStringLiteral("execute procedure brq_vamo_insert_plan ('K1', 4100, ?, ?, 0, 'PLAN')"),
                       {p.monat, p.amount});
    // the fiscal year 2024/25: 202407..202513 as the forms pass it
    EXPECT_NEAR(1110.0, client.db.value(QStringLiteral(
                            "select sum(planges) from brq_vamo_plankosten ('K1', 202407, 202513, 'N', 'J')")).toDouble(), 1e-9);
    EXPECT_NEAR(1110.0, client.db.value(QStringLiteral(
                            "select sum(planges) from brq_vamo_kosten_ktnr ('K1', 202407, 202513, 'N', 'N', 'B')")).toDouble(), 1e-9);
    EXPECT_NEAR(1110.0, client.db.value(QStringLiteral(
                            "select sum(planges) from brq_vamo_kosten_koart ('4100', 202407, 202513, 'N', 'N', 'B')")).toDouble(), 1e-9);
    // a range without a closing key is its calendar months; the closing period alone is itself
    EXPECT_NEAR(110.0, client.db.value(QStringLiteral(
                           "select sum(planges) from brq_vamo_plankosten ('K1', 202407, 202506, 'N', 'J')")).toDouble(), 1e-9);
    EXPECT_NEAR(1000.0, client.db.value(QStringLiteral(
                            "select sum(planges) from brq_vamo_plankosten ('K1', 202513, 202513, 'N', 'J')")).toDouble(), 1e-9);
    const QVariantList bounds = client.db.rows(QStringLiteral(
        "execute procedure brq_vamo_monatsbereich (202407, 202513)"))[0];
    // its calendar months, its closing key and no closing keys inside (0 and 0)
    EXPECT_EQ((QVariantList{202407, 202506, 202513, 0, 0}), bounds);
}

TEST(AllocArithmetic, PlusAndMinusSidesCountAsDebitAndCredit)
{
    ClientDatabase db;
    const struct {
        const char* side;
        double soll, haben, betrag;
    } cases[] = {{"S", 10, 0, 10}, {"H", 0, 10, -10}, {"+", 10, 0, 10}, {"-", 0, 10, -10}, {"h", 0, 10, -10}, {"X", 0, 0, 0}};
    for (const auto& c : cases) {
        const QVariantList r = db.rows(QStringLiteral("select shsoll(?, 10), shhaben(?, 10), shbetrag(?, 10) from rdb$database"),
                                       {QString::fromLatin1(c.side), QString::fromLatin1(c.side), QString::fromLatin1(c.side)})[0];
        EXPECT_EQ(c.soll, r[0].toDouble()) << c.side;
        EXPECT_EQ(c.haben, r[1].toDouble()) << c.side;
        EXPECT_EQ(c.betrag, r[2].toDouble()) << c.side;
    }
}
