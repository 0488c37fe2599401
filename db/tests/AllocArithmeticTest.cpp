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
                                                            "where herkunft = 'IV' and monat = ? order by posnr"),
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
