/*
 * Runs the selects built by carryOverCopy directly against a test client database and compares the
 * rows they would copy. The cases are actual lines summed into one plan line a year on, statistic
 * lines into APLAN, accrual plan lines, period 13 skipped inside a July fiscal year, and quantity
 * rows keeping their keys. Each test is skipped when the div and mod server functions are missing.
 */
#include "postings/closing/CarryOver.h"
#include "ClosingClient.h"

#include <gtest/gtest.h>

using namespace vamo::postings::closing;

namespace {

// One selected row reduced to its keys and one amount; the defaulted == lets whole vectors be
// compared.
struct Line {
    QString ktnr;
    int koartnr;
    QString kostendef;
    int monat;
    double amount;
    bool operator==(const Line&) const = default;
};

class CarryOverSelect : public ::testing::Test {
protected:
    // The shift of the month key by a year uses the server functions div and mod.
    void SetUp() override
    {
        if (const QString missing = vamo::test::missingServerFunctions(client); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
    }

    // Inserts a K_AUTOBUCH line of source 'M' with the given fixed amount and variable amount 0.
    void add(const char* ktnr, int koartnr, const char* kostendef, int monat, int journal, int posnr, double fix)
    {
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, "
                                   "FIXKOST, VARKOST) values (?, ?, ?, ?, ?, ?, 'M', ?, 0)"),
                    {QString::fromLatin1(ktnr), koartnr, monat, QString::fromLatin1(kostendef), journal, posnr, fix});
    }

    std::vector<Line> rows(const CarryOverCopy& copy)
    {
        std::vector<Line> out;
        // Ordering by account, cost type and month makes the result independent of server order;
        // the amount is columns 4 and 5, fixed plus variable.
        for (const QVariantList& r : client.rows(copy.select + QStringLiteral(" order by 1, 2, 4")))
            out.push_back({r.value(0).toString().trimmed(), r.value(1).toInt(), r.value(2).toString().trimmed(),
                           r.value(3).toInt(), r.value(4).toDouble() + r.value(5).toDouble()});
        return out;
    }

    vamo::test::ClientDb client;
};

TEST_F(CarryOverSelect, ActualSidesSumIntoOnePlanLineAYearOn)
{
    add("K100", 4711, "IST", 202403, 1, 1, 100);
    add("K100", 4711, "IST", 202403, 2, 1, 50);
    add("K100", 4711, "STAT", 202403, 3, 1, 7);
    add("A900", 4711, "PLAN", 202405, 0, 0, 12);
    // Month 202313 lies before 202401 and must not be copied.
    add("K100", 4711, "IST", 202313, 4, 1, 999); // the closing period of the year before
    const CarryOverCopy ist = carryOverCopy(CarryOverStep::Plan, 1, 202401, 202412);
    // Journals 1 and 2 of 202403 (100 + 50) sum into one line of 150 in 202503; the STAT and PLAN
    // lines are not picked by choice 1.
    EXPECT_EQ(rows(ist), (std::vector<Line>{{"K100", 4711, "PLAN", 202503, 150}}));
    const auto r = client.rows(ist.select);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].value(6).toInt(), 0); // JOURNALNR
    EXPECT_EQ(r[0].value(7).toInt(), 0); // POSNR
    EXPECT_EQ(rows(carryOverCopy(CarryOverStep::APlan, 2, 202401, 202412)),
              (std::vector<Line>{{"K100", 4711, "APLAN", 202503, 7}}));
    EXPECT_EQ(rows(carryOverCopy(CarryOverStep::Abgrenzung, 0, 202401, 202412)),
              (std::vector<Line>{{"A900", 4711, "PLAN", 202505, 12}}));
}

TEST_F(CarryOverSelect, ClosingPeriodInsideAJulyYearIsSkipped)
{
    add("K100", 4711, "IST", 202412, 1, 1, 10);
    add("K100", 4711, "IST", 202413, 2, 1, 20);
    add("K100", 4711, "IST", 202506, 3, 1, 30);
    // In 202407..202506 the month 202413 lies inside the range but is period 13, so only 202412 →
    // 202512 and 202506 → 202606 remain.
    EXPECT_EQ(rows(carryOverCopy(CarryOverStep::Plan, 1, 202407, 202506)),
              (std::vector<Line>{{"K100", 4711, "PLAN", 202512, 10}, {"K100", 4711, "PLAN", 202606, 30}}));
}

TEST_F(CarryOverSelect, QuantitySelectsCarryTheKeys)
{
    client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, "
                               "ISTMENGE) values ('L', 'K100', 1, 'K200', 202402, 0, 5, 8)"));
    // Choice 2 of Leistung moves 202402 to 202502 and selects the actual quantity 8 as plan
    // quantity, with 0 beside it.
    const auto r = client.rows(carryOverCopy(CarryOverStep::Leistung, 2, 202401, 202412).select);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].value(4).toInt(), 202502);
    EXPECT_DOUBLE_EQ(r[0].value(5).toDouble(), 8); // ISTMENGE as PLANMENGE
    EXPECT_DOUBLE_EQ(r[0].value(6).toDouble(), 0);
}

} // namespace
