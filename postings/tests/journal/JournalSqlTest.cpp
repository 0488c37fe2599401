// The statements of the journal against the journal client: the balances of the import summary over a fiscal year
// that does not start in January.
#include "postings/journal/JournalSql.h"
#include "JournalClient.h"

#include <gtest/gtest.h>

using namespace vamo::postings::journal;
using namespace vamo::test;

TEST(JournalSql, BalancesOfAJulyYearAreItsMonthsAndItsOwnClosingPeriod)
{
    ClientDb client;
    fillJournalClient(client, true);
    // The fiscal year July 2024 to June 2025 as "Nur akt. Jahr" gives it: 202407 .. 202513.
    const struct {
        int monat;
        const char* kzsh;
        int betrag;
    } postings[] = {{202413, "S", 1}, {202407, "S", 10}, {202506, "H", 100}, {202513, "S", 1000}, {202507, "S", 10000}};
    for (const auto& p : postings)
        client.exec(QStringLiteral("insert into K_BUCH (UEBERJRNR, JOURNALNR, HERKUNFT, BUDATUM, MONAT, KTNR, KOARTNR, "
                                   "KZSH, BETRAG, IMPORTNR) values (0, 0, 'E', '15.05.2024', ?, 'K100', 4711, ?, ?, 1)"),
                    {p.monat, QString::fromLatin1(p.kzsh), p.betrag});
    const auto rows = client.rows(summarySelect(YearRange{202407, 202513}));
    ASSERT_EQ(1u, rows.size());
    // debit 10 + 1000, credit 100; the previous year's 202413 and the next year's 202507 are left out
    EXPECT_DOUBLE_EQ(1010.0, rows[0][0].toDouble());
    EXPECT_DOUBLE_EQ(100.0, rows[0][1].toDouble());
    EXPECT_DOUBLE_EQ(910.0, rows[0][2].toDouble());
    // without the year: everything
    EXPECT_DOUBLE_EQ(11011.0, client.rows(summarySelect(std::nullopt))[0][0].toDouble());
    // "Nur akt. Jahr" lists the same postings
    const QString list = journalSelect(YearRange{202407, 202513}, {}, QStringLiteral("monat"))
                             .replace(QStringLiteral(":ueberjrnr"), QStringLiteral("0"))
                             .replace(QStringLiteral(":herkunft"), QStringLiteral("'E'"));
    const auto listed = client.rows(list);
    ASSERT_EQ(3u, listed.size());
}

TEST(JournalSql, BalancesOfAJulyYearLeaveOutThePreviousClosingPeriod)
{
    ClientDb client;
    fillJournalClient(client, true);
    for (const auto& [monat, betrag] : {std::pair{202413, 1.0}, std::pair{202408, 10.0}, std::pair{202506, 100.0}})
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, "
                                   "FIXKOST, VARKOST) values ('K100', 4711, ?, 'IST', 0, 0, 'M', ?, 0)"),
                    {monat, betrag});
    // The fiscal year's months 202407 .. 202506 hold the number 202413 of the previous year's closing period.
    const QString sql = sumAutoCostsSelect(QStringLiteral("ktnr"))
                            .replace(QStringLiteral(":feldwert"), QStringLiteral("'K100'"))
                            .replace(QStringLiteral(":kostendef"), QStringLiteral("'IST'"))
                            .replace(QStringLiteral(":von"), QStringLiteral("202407"))
                            .replace(QStringLiteral(":bis"), QStringLiteral("202506"));
    EXPECT_DOUBLE_EQ(110.0, client.value(sql).toDouble());
}

// The names of cells: a cost centre's or cost type's number is read as the operator writes it; a text that is no
// finite number has no name (and never binds a non-finite number).
TEST(JournalSql, NameLookupsReadNumbersAsTypedAndRefuseTheRest)
{
    const struct {
        const char* field;
        const char* value;
        const char* param; // empty: no lookup
        double number;
    } cases[] = {
        {"koartnr", "4711", "koartnr", 4711},     {"koartnr", "4711,5", "koartnr", 4711.5},
        {"koartnr", "4.711,5", "koartnr", 4711.5}, {"koartnr", "-5", "koartnr", -5},
        {"ktnr", "K100", "kstnr", 100},           {"ktnr", "K 100", "kstnr", 100},
        {"koartnr", "nan", "", 0},                {"koartnr", "inf", "", 0},
        {"koartnr", "1e999", "", 0},              {"koartnr", "47x", "", 0},
        {"ktnr", "Knan", "", 0},                  {"ktnr", "Kinf", "", 0},
        {"ktnr", "K1e999", "", 0},                {"ktnr", "K1x", "", 0},
        {"koartnr", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        const auto lookup = nameLookup(QString::fromLatin1(c.field), QString::fromLatin1(c.value));
        ASSERT_EQ(lookup.has_value(), *c.param != 0);
        if (!lookup)
            continue;
        EXPECT_EQ(lookup->param, QLatin1String(c.param));
        EXPECT_DOUBLE_EQ(lookup->value.toDouble(), c.number);
    }
    EXPECT_EQ(nameLookup("ktnr", "TA1")->value.toString(), "A1");
}
