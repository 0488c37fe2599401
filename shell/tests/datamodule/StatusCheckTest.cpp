// The master status checks: the table of cases, automatic creation and a creation race of two operators.
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QDate>
#include <latch>
#include <thread>

#include <gtest/gtest.h>

using namespace vamo::datamodule;
using vamo::test::ClientDb;

namespace {

class StatusChecks : public ::testing::Test {
protected:
    void SetUp() override
    {
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("BedName"), QStringLiteral("MAI"));
        client.exec(QStringLiteral("insert into KST (KSTNR, KZSPERREN, EROEFDATUM, ABSCHDATUM) values (100, null, null, null)"));
        client.exec(QStringLiteral("insert into KST (KSTNR, KZSPERREN) values (101, '1')"));
        client.exec(QStringLiteral("insert into KST (KSTNR, KZSPERREN, EROEFDATUM, ABSCHDATUM) values (102, '2', ?, ?)"),
                    {QDate(2024, 1, 1).startOfDay(), QDate(2024, 12, 31).startOfDay()});
        client.exec(QStringLiteral("insert into KST (KSTNR, EROEFDATUM, ABSCHDATUM) values (103, ?, ?)"),
                    {QDate(2024, 3, 1).startOfDay(), QDate(2024, 6, 30).startOfDay()});
        client.exec(QStringLiteral("insert into KTR (KTRNR, KZSPERREN, EROEFDATUM) values ('AUF1', '0', ?)"),
                    {QDate(2024, 3, 1).startOfDay()});
        client.exec(QStringLiteral("insert into KOART (KOARTNR, KONTENART, KZMORVA) values (4000.5, '1', 'J')"));
        client.exec(QStringLiteral("insert into KOART (KOARTNR, KONTENART, KZMORVA) values (4100, '6', 'N')"));
        client.exec(QStringLiteral("insert into KOART (KOARTNR, KONTENART, KZMORVA) values (4200, '3', 'n')"));
        client.exec(QStringLiteral("insert into IDENT (IDENTNR) values ('ID1')"));
        client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR) values (0)"));
    }

    ClientDb client;
    TBasisDefs defs;
    TDM_Vamo dm{defs};
};

TEST_F(StatusChecks, CostCentresAndCostObjects)
{
    struct {
        bool costObject;
        const char* key;
        const char* date;
        MasterStatus expected;
    } cases[] = {
        {false, "100", "01.01.1900", msUsable},         // no dates: always active
        {false, "100", "31.12.2999", msUsable},
        {false, "101", "15.05.2024", msDeleteFlag},
        {false, "102", "15.05.2024", msBlocked},        // blocked inside its active period
        {false, "103", "29.02.2024", msInactive},       // before opening
        {false, "103", "01.03.2024", msUsable},
        {false, "103", "30.06.2024", msUsable},         // on the closing date
        {false, "103", "30.06.2024 10:00:00", msInactive}, // later that day
        {false, "103", "01.07.2024", msInactive},       // after closing
        {false, "999", "01.07.2024", msMissing},
        {true, "AUF1", "01.03.2024", msUsable},
        {true, "AUF1", "28.02.2024", msInactive},
        {true, "AUF2", "01.03.2024", msMissing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.date);
        const QString key = QString::fromLatin1(c.key), date = QString::fromLatin1(c.date);
        EXPECT_EQ(c.costObject ? dm.CheckCostObject(key, date, false) : dm.CheckCostCentre(key, date, false),
                  c.expected);
    }
    EXPECT_THROW(dm.CheckCostCentre(QStringLiteral("100"), QStringLiteral("kein Datum"), false), EVamo);
    // Flags come before the date: no conversion error for a blocked record.
    EXPECT_EQ(dm.CheckCostCentre(QStringLiteral("102"), QStringLiteral("kein Datum"), false), msBlocked);
}

TEST_F(StatusChecks, CostTypesIdentsAndActivityTypes)
{
    EXPECT_EQ(dm.CheckCostType(QStringLiteral("4000,5"), false), msUsable);
    EXPECT_EQ(dm.CheckCostType(QStringLiteral("4000.50"), false), msUsable);
    EXPECT_EQ(dm.CheckCostType(QStringLiteral("4100"), false), msBlocked); // blocked before not-taken-over
    EXPECT_EQ(dm.CheckCostType(QStringLiteral("4200"), false), msNotFromFinance);
    EXPECT_EQ(dm.CheckCostType(QStringLiteral("4300"), false), msMissing);
    EXPECT_TRUE(dm.IsAccrualCostType(QStringLiteral("4200")));
    EXPECT_FALSE(dm.IsAccrualCostType(QStringLiteral("4000,5")));
    EXPECT_FALSE(dm.IsAccrualCostType(QStringLiteral("4300")));
    EXPECT_EQ(dm.CheckIdent(QStringLiteral("ID1"), false), msUsable);
    EXPECT_EQ(dm.CheckIdent(QStringLiteral("ID2"), false), msMissing);
    EXPECT_EQ(dm.CheckActivityType(QStringLiteral("kein"), false), msUsable); // no number: activity type 0
    EXPECT_EQ(dm.CheckActivityType(QStringLiteral("5"), false), msMissing);
}

TEST_F(StatusChecks, AutoCreateInsertsKeyAndAuditColumns)
{
    EXPECT_EQ(dm.CheckCostCentre(QStringLiteral("500"), QStringLiteral("01.01.2024"), true), msUsable);
    EXPECT_EQ(dm.CheckCostObject(QStringLiteral("NEU"), QStringLiteral("01.01.2024"), true), msUsable);
    EXPECT_EQ(dm.CheckCostType(QStringLiteral("4711,25"), true), msUsable);
    EXPECT_EQ(dm.CheckIdent(QStringLiteral("ID9"), true), msUsable);
    EXPECT_EQ(dm.CheckActivityType(QStringLiteral("9"), true), msUsable);
    const auto rows = client.rows(QStringLiteral("select ANLBED, AENDBED, ANLDATUM from KST where KSTNR = 500"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("MAI"));
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("MAI"));
    EXPECT_FALSE(rows[0][2].isNull());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KOART where KOARTNR = 4711.25")).toInt(), 1);
    // Errors of the select reach the caller.
    EXPECT_THROW(dm.CheckIdent(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), true), EVamo);
}

TEST_F(StatusChecks, CreationRaceOfTwoOperatorsReadsTheRecordAgain)
{
    struct Result {
        MasterStatus kst = msMissing, ident = msMissing;
    };
    std::latch bothRead(2), bothReadIdent(2);
    const auto run = [&](Result& out) {
        std::unique_ptr<TsDatabase> db = client.connect();
        TDM_Vamo own(defs, db.get());
        own.beforeCreateHook = [&] { bothRead.arrive_and_wait(); };
        out.kst = own.CheckCostCentre(QStringLiteral("777"), QStringLiteral("01.01.2024"), true);
        own.beforeCreateHook = [&] { bothReadIdent.arrive_and_wait(); };
        out.ident = own.CheckIdent(QStringLiteral("RACE"), true);
    };
    Result a, b;
    std::thread first(run, std::ref(a));
    std::thread second(run, std::ref(b));
    first.join();
    second.join();
    EXPECT_EQ(a.kst, msUsable);
    EXPECT_EQ(b.kst, msUsable);
    EXPECT_EQ(a.ident, msUsable);
    EXPECT_EQ(b.ident, msUsable);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 777")).toInt(), 1);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from IDENT where IDENTNR = 'RACE'")).toInt(), 1);
}

} // namespace
