/*
 * Checks DialogLogon built around an already open temporary database. While connected it reports
 * that database's name and user; it follows the database when the database is closed underneath
 * it; and logout closes the connection even when releasing the locks throws. The fixture saves the
 * global BasisDefs settings, sets Bedname and BED_PROG, and points BasisDefs().Database at the
 * test database. TearDown undoes all three, so no test leaks state into the next.
 */
#include "shell/main/DialogLogon.h"

#include "framework/core/BasisDefs.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

struct DialogLogonTest : ::testing::Test {
    vamo::test::TempDatabase t;
    QStringList saved;
    void SetUp() override
    {
        // settings() yields "key=value" lines, which TearDown splits at the first '=' to write
        // them back.
        saved = BasisDefs().settings();
        BasisDefs().SetValue(QStringLiteral("Bedname"), QString());
        BasisDefs().SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ANNA_VAMO"));
        BasisDefs().Database = &t.db();
    }
    void TearDown() override
    {
        BasisDefs().Database = nullptr;
        // Every current key is blanked first, which drops keys a test added; the saved lines then
        // put the old values back.
        for (const QString& line : BasisDefs().settings())
            BasisDefs().SetValue(line.left(line.indexOf(u'=')), QString());
        for (const QString& line : saved)
            BasisDefs().SetValue(line.left(line.indexOf(u'=')), line.mid(line.indexOf(u'=') + 1));
    }
};

TEST_F(DialogLogonTest, ConnectionOfTheSession)
{
    DialogLogon logon({{}, {}, &t.db(), nullptr, {}});
    ASSERT_TRUE(logon.connected());
    const ConnectionInfo c = logon.connection();
    EXPECT_EQ(c.databaseName, t.db().DatabaseName());
    EXPECT_EQ(c.userName, t.db().params().user);
    // The database is closed directly rather than through the logon, so connected() and
    // connection() must read the database's live state.
    t.db().Close();
    EXPECT_FALSE(logon.connected());
    EXPECT_EQ(logon.connection().databaseName, QString());
    logon.logout(); // nothing to do
}

// A database whose lock rows cannot be removed (no LOCKING table here) is disconnected all the same, and the
// failure is reported to the caller.
TEST_F(DialogLogonTest, LogoutClosesTheConnectionAlsoWhenReleasingTheLocksFails)
{
    DialogLogon logon({{}, {}, &t.db(), nullptr, {}});
    EXPECT_ANY_THROW(logon.logout());
    EXPECT_FALSE(t.db().Connected());
}

} // namespace
