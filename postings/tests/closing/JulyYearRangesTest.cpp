// The month ranges of the journals' balances, the plan editor's year deletion and the carry-over on the demo client
// with a fiscal year July 2024 - June 2025: each takes in July (202407) and June (202506), none takes in the closing
// period of the year before (202413); the year's own closing period (202513) is summed or left as each range says.
#include "masterdata/leistungsarten/QuantityRules.h"
#include "postings/closing/CarryOver.h"
#include "postings/ident/IdentRules.h"
#include "postings/journal/JournalSql.h"
#include "postings/plan/PlanSql.h"
#include "shell/ktools/MonthRange.h"
#include "tests/client/JulyDemoClient.h"
#include "ClosingClient.h"

#include <gtest/gtest.h>
#include <set>

using namespace vamo;

namespace {

class JulyYearRanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The statements split month keys with the server function mod.
        if (const QString missing = test::missingServerFunctions(client); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString();
        test::fillJulyDemoClient(client);
    }

    // A statement's parameters written in as values (numbers as they are, texts quoted).
    static QString bound(QString sql, const std::vector<std::pair<QString, QVariant>>& params)
    {
        for (const auto& [name, value] : params)
            sql.replace(QLatin1Char(':') + name,
                        value.typeId() == QMetaType::QString ? QLatin1Char('\'') + value.toString() + QLatin1Char('\'')
                                                             : value.toString());
        return sql;
    }

    double sumOver(const QString& table, const QString& column, const QString& where, const std::set<int>& months)
    {
        QStringList keys;
        for (int m : months)
            keys << QString::number(m);
        return client
            .value(QStringLiteral("select coalesce(sum(%1), 0) from %2 where %3 and monat in (%4)")
                       .arg(column, table, where, keys.join(u',')))
            .toDouble();
    }

    std::set<int> months(const QString& sql)
    {
        std::set<int> out;
        for (const QVariantList& r : client.rows(sql))
            out.insert(r.value(0).toInt());
        return out;
    }

    // The twelve months of the fiscal year 2024/25.
    static std::set<int> fiscalMonths()
    {
        std::set<int> out;
        for (int m = 202407; m <= 202412; ++m)
            out.insert(m);
        for (int m = 202501; m <= 202506; ++m)
            out.insert(m);
        return out;
    }

    test::ClientDb client;
};

TEST_F(JulyYearRanges, BalancesSumTheTwelveMonthsOfTheYear)
{
    // The balances of the cost journal and of the ident journal: from the fiscal year's first to its last month;
    // the closing periods lie outside.
    struct Case {
        const char* name;
        QString sql;
        std::vector<std::pair<QString, QVariant>> params;
        QString table, column, where;
    };
    const Case cases[] = {
        {"cost journal, plan of a cost centre",
         postings::journal::sumAutoCostsSelect(QStringLiteral("ktnr")),
         {{"feldwert", QStringLiteral("K3000")}, {"kostendef", QStringLiteral("PLAN")}, {"von", 202407}, {"bis", 202506}},
         QStringLiteral("K_AUTOBUCH"), QStringLiteral("fixkost + varkost"),
         QStringLiteral("ktnr = 'K3000' and kostendef starting with 'PLAN'")},
        {"cost journal, actual of a cost type",
         postings::journal::sumAutoCostsSelect(QStringLiteral("koartnr")),
         {{"feldwert", 4000}, {"kostendef", QStringLiteral("IST")}, {"von", 202407}, {"bis", 202506}},
         QStringLiteral("K_AUTOBUCH"), QStringLiteral("fixkost + varkost"),
         QStringLiteral("koartnr = 4000 and kostendef starting with 'IST'")},
        {"ident journal, planned quantities of a sender",
         postings::ident::sumQuantitiesSelect(QStringLiteral("ktnr"), QStringLiteral("L")),
         {{"satzart", QStringLiteral("L")}, {"wert", QStringLiteral("K3000")}, {"von", 202407}, {"bis", 202506}},
         QStringLiteral("K_MENGEN"), QStringLiteral("planmenge"), QStringLiteral("satzart = 'L' and ktnr = 'K3000'")},
        {"ident journal, actual quantities to a receiver",
         postings::ident::sumQuantitiesSelect(QStringLiteral("empfktnr"), QStringLiteral("I")),
         {{"satzart", QStringLiteral("I")}, {"wert", QStringLiteral("T100")}, {"von", 202407}, {"bis", 202506}},
         QStringLiteral("K_MENGEN"), QStringLiteral("istmenge"),
         QStringLiteral("satzart = 'I' and ktnr not starting with 'I' and empfktnr = 'T100'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double sum = client.value(bound(c.sql, c.params)).toDouble();
        // July and June hold values, so the expected sum shows whether they are taken in.
        EXPECT_GT(sumOver(c.table, c.column, c.where, {202407}), 0);
        EXPECT_GT(sumOver(c.table, c.column, c.where, {202506}), 0);
        EXPECT_NEAR(sum, sumOver(c.table, c.column, c.where, fiscalMonths()), 0.005);
        EXPECT_LT(sum, test::kPriorClosingAmount);
        // June alone: the year's last month, neither closing period nor the next year's July.
        auto june = c.params;
        for (auto& [name, value] : june)
            if (name == QLatin1String("von"))
                value = 202506;
        EXPECT_NEAR(client.value(bound(c.sql, june)).toDouble(), sumOver(c.table, c.column, c.where, {202506}), 0.005);
    }
}

TEST_F(JulyYearRanges, DeletingTheYearsPlanLeavesBothClosingPeriodsAndTheNextYear)
{
    client.exec(bound(postings::plan::planYearDeleteStatement(),
                      {{"ktnr", QStringLiteral("K3000")}, {"koartnr", 4000}, {"kostendef", QStringLiteral("PLAN")},
                       {"vonmonat", 202407}, {"bismonat", 202506}}));
    // Both closing periods and the next year's months stay.
    EXPECT_EQ(months("select monat from K_AUTOBUCH where ktnr = 'K3000' and koartnr = 4000 and kostendef = 'PLAN'"),
              (std::set<int>{202413, 202507, 202508, 202509, 202510, 202511, 202512, 202513}));
    // The other kind stays whole.
    EXPECT_EQ(months("select distinct monat from K_AUTOBUCH where ktnr = 'K3000' and koartnr = 4000 and "
                     "kostendef = 'APLAN' and monat in (202407, 202506)"),
              (std::set<int>{202407, 202506}));
}

TEST_F(JulyYearRanges, TheCarryOverMovesTheTwelveMonthsOnAYear)
{
    using postings::closing::CarryOverStep;
    std::set<int> next;
    for (int m : fiscalMonths())
        next.insert(m + 100);
    // The plans run over the whole year, the planned quantities over its first three months and its June.
    const std::pair<CarryOverStep, std::set<int>> cases[] = {{CarryOverStep::Plan, next},
                                                             {CarryOverStep::APlan, next},
                                                             {CarryOverStep::Leistung, {202507, 202508, 202509, 202606}}};
    for (const auto& [step, expected] : cases) {
        SCOPED_TRACE(int(step));
        const postings::closing::CarryOverCopy copy = postings::closing::carryOverCopy(step, 0, 202407, 202506);
        EXPECT_EQ(months(QStringLiteral("select distinct monat from (") + copy.select + QStringLiteral(") t")), expected);
    }
}

TEST_F(JulyYearRanges, QuantitiesOfPeriodsOneToThirteenTakeTheYearsOwnClosingPeriod)
{
    // The quantities tabs of the activity types and ident numbers over the periods 1 to 13 of the year.
    const ktools::MonthRange year = ktools::monthRange(202407, 202513, 7);
    std::set<int> withClosing = fiscalMonths();
    withClosing.insert(202513);
    struct Case {
        const char* name;
        QString sql;
        std::vector<std::pair<QString, QVariant>> params;
        QString table, column, where;
    };
    const Case cases[] = {
        {"activity type, sending accounts",
         masterdata::activityQuantitiesStatement(masterdata::QuantitySender::Accounts, year), {{"leistnr", 1}},
         QStringLiteral("K_MENGEN"), QStringLiteral("planmenge"),
         QStringLiteral("leistnr = 1 and not (ktnr starting with 'I')")},
        {"activity type, ident numbers",
         masterdata::activityQuantitiesStatement(masterdata::QuantitySender::IdentNumbers, year), {{"leistnr", 1}},
         QStringLiteral("K_IDENTBUCH"), QStringLiteral("buchmenge"), QStringLiteral("leistnr = 1")},
        {"ident number", masterdata::identQuantitiesStatement(year), {{"identnr", QStringLiteral("I1001")}},
         QStringLiteral("K_IDENTBUCH"), QStringLiteral("buchmenge"), QStringLiteral("identnr = 'I1001'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double sum = 0;
        for (const QVariantList& r : client.rows(bound(c.sql, c.params)))
            sum += r.value(c.column == QLatin1String("planmenge") ? 3 : 2).toDouble();
        EXPECT_GT(sumOver(c.table, c.column, c.where, {202407}), 0);
        EXPECT_GT(sumOver(c.table, c.column, c.where, {202506}), 0);
        EXPECT_NEAR(sum, sumOver(c.table, c.column, c.where, withClosing), 0.005);
        EXPECT_GT(sum, test::kOwnClosingAmount);
        EXPECT_LT(sum, test::kPriorClosingAmount);
    }
}

} // namespace
