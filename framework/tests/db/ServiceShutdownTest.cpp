// Shutting a database down through the service manager and bringing it back online, on the test server.
#include "framework/db/TsService.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

namespace {

bool opens(const QString& name, const TsConnectParams& params)
{
    try {
        TsDatabase other;
        other.Open(name, params);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

TEST(ServiceShutdown, SingleLetsOneOwnerInFullNoneAndOnlineEveryone)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase database(*server);
    TsDatabase& db = database.db();
    db.ExecuteImmediate(QStringLiteral("create table T (I integer)"));
    TsService svc;
    svc.Attach(server->server, server->user, server->password);
    EXPECT_FALSE(svc.BringOnline(database.path())); // online already

    // Single: the attachment of the test ends, one owner's attachment is let in, a second one not.
    svc.ShutDown(database.path(), TsService::Shutdown::Single);
    EXPECT_THROW(db.SelectRow(QStringLiteral("select count(*) from T")), EDatabaseError);
    db.Close();
    {
        TsDatabase first;
        first.Open(database.name(), server->params());
        EXPECT_FALSE(opens(database.name(), server->params()));
    }
    svc.ShutDown(database.path(), TsService::Shutdown::Full);
    EXPECT_FALSE(opens(database.name(), server->params()));
    EXPECT_TRUE(svc.BringOnline(database.path()));
    EXPECT_TRUE(opens(database.name(), server->params()));
    EXPECT_FALSE(svc.BringOnline(database.path()));
}

// An action that fails (bringing an online database online) leaves its thread ending on the server while the error
// is already reported; the next action of the same attachment still starts. Repeated, since the gap is short.
TEST(ServiceShutdown, ActionAfterAFailedOneStarts)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase database(*server);
    database.db().Close();
    TsService svc;
    svc.Attach(server->server, server->user, server->password);
    for (int round = 0; round < 25; ++round) {
        ASSERT_FALSE(svc.BringOnline(database.path())) << round;
        ASSERT_NO_THROW(svc.ShutDown(database.path(), TsService::Shutdown::Full)) << round;
        ASSERT_TRUE(svc.BringOnline(database.path())) << round;
    }
}

} // namespace
