/*
 * Checks the helpers that turn a Firebird connection name into host, port and path and back again.
 * It also checks the helper that lists which servers a connection tries, and the one that shortens
 * long names for display. The split and build cases are table-driven through gtest value
 * parameters. Each struct row is one case, and the TEST_P body only converts the row's C strings
 * to QString and compares the parts one by one. The ServerTries and ShortDatabaseName tests call
 * their functions directly with fixed inputs.
 */
#include "framework/db/ConnectionName.h"

#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using namespace vamo::db;

namespace {

// One row of the split table holds the input name and the four parts expected back; an empty
// string means that part is absent.
struct SplitCase {
    const char* name;
    const char* host;
    const char* port;
    const char* filePath;
    const char* uncPath;
};

// Test names show the case as letters and digits.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << vamo::test::caseName(c.name); }

class SplitDatabaseNameTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitDatabaseNameTest, SplitsHostPortAndPath)
{
    const SplitCase& c = GetParam();
    const SplitName s = SplitDatabaseName(QString::fromUtf8(c.name));
    EXPECT_EQ(s.host, QString::fromUtf8(c.host));
    EXPECT_EQ(s.port, QString::fromUtf8(c.port));
    EXPECT_EQ(s.filePath, QString::fromUtf8(c.filePath));
    EXPECT_EQ(s.uncPath, QString::fromUtf8(c.uncPath));
}

// The rows show the rules. A "/port" between host and colon is optional. A drive letter such as
// "C:" belongs to the path, so "C:\\daten\\x.fdb" yields no host. A name starting with two
// backslashes goes whole into uncPath, its first component becomes the host, and filePath stays
// empty. A bare name stays the path.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitDatabaseNameTest,
    ::testing::Values(SplitCase{"server/3050:C:\\daten\\x.fdb", "server", "3050", "C:\\daten\\x.fdb", ""},
                      SplitCase{"server:C:\\data\\x.fdb", "server", "", "C:\\data\\x.fdb", ""},
                      SplitCase{"server:/data/x.fdb", "server", "", "/data/x.fdb", ""},
                      SplitCase{"127.0.0.1/3061:/tmp/a b/x.fdb", "127.0.0.1", "3061", "/tmp/a b/x.fdb", ""},
                      SplitCase{"\\\\srv\\share\\x.fdb", "srv", "", "", "\\\\srv\\share\\x.fdb"},
                      SplitCase{"/home/kr/Mandanten/x.fdb", "", "", "/home/kr/Mandanten/x.fdb", ""},
                      SplitCase{"C:\\daten\\x.fdb", "", "", "C:\\daten\\x.fdb", ""},
                      SplitCase{"x.fdb", "", "", "x.fdb", ""}));

// One row of the build table holds the host, port and path given, and the single joined name
// expected.
struct BuildCase {
    const char* host;
    const char* port;
    const char* path;
    const char* expected;
};

// Test names show the case as letters and digits.
void PrintTo(const BuildCase& c, std::ostream* os)
{
    *os << vamo::test::caseName((std::string(c.host) + "_" + c.port + "_" + c.path).c_str());
}

class BuildDatabaseNameTest : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildDatabaseNameTest, JoinsTheParts)
{
    const BuildCase& c = GetParam();
    EXPECT_EQ(BuildDatabaseName(QString::fromUtf8(c.host), QString::fromUtf8(c.port), QString::fromUtf8(c.path)),
              QString::fromUtf8(c.expected));
}

// Worked: ("h","3050","p") gives "h/3050:p", and a port that already starts with a slash does not
// get a second one. An empty port drops "/port" and an empty path drops ":path". An empty host
// drops the port too, leaving only the path.
INSTANTIATE_TEST_SUITE_P(Cases, BuildDatabaseNameTest,
                         ::testing::Values(BuildCase{"h", "/3050", "p", "h/3050:p"},
                                           BuildCase{"h", "3050", "p", "h/3050:p"},
                                           BuildCase{"h", "", "p", "h:p"},
                                           BuildCase{"h", "23050", "", "h/23050"},
                                           BuildCase{"", "3050", "/data/x.fdb", "/data/x.fdb"}));

TEST(ServerTries, ThisComputerTriesEmbeddedThenLoopbackPortsOnce)
{
    const auto tries = ServerTries(QStringLiteral("pc1"), QStringLiteral("23050"), true,
                                   {QStringLiteral("23050"), QStringLiteral("3050")});
    const QList<ServerTry> expected{{TryKind::Embedded, {}, {}},
                                    {TryKind::Tcp, QStringLiteral("127.0.0.1/23050"), QStringLiteral("23050")},
                                    {TryKind::Tcp, QStringLiteral("127.0.0.1/3050"), QStringLiteral("3050")}};
    EXPECT_EQ(tries, expected);
}

TEST(ServerTries, RemoteHostTriesConfiguredPortThenDefaults)
{
    // For another host the configured port 3061 leads, and each fallback follows, all over TCP to
    // that host's name.
    const auto tries = ServerTries(QStringLiteral("srv"), QStringLiteral("3061"), false,
                                   {QStringLiteral("23050"), QStringLiteral("3050")});
    const QList<ServerTry> expected{{TryKind::Tcp, QStringLiteral("srv/3061"), QStringLiteral("3061")},
                                    {TryKind::Tcp, QStringLiteral("srv/23050"), QStringLiteral("23050")},
                                    {TryKind::Tcp, QStringLiteral("srv/3050"), QStringLiteral("3050")}};
    EXPECT_EQ(tries, expected);
}

TEST(ShortDatabaseName, LongNamesKeepHeadAndTail)
{
    // The name is 10 + 20 + 34 = 64 characters long. ShortDatabaseName keeps the first 10, adds
    // "..." and then the last 33, giving 46 in all. A name of exactly 45 characters comes back
    // unchanged.
    const QString longName = QStringLiteral("0123456789") + QString(20, u'x') + QStringLiteral("/end/of/the/path/database-file.fdb");
    ASSERT_GT(longName.size(), 45);
    const QString shown = ShortDatabaseName(longName);
    EXPECT_EQ(shown, QStringLiteral("0123456789...") + longName.right(33));
    EXPECT_EQ(ShortDatabaseName(QString(45, u'a')), QString(45, u'a'));
}

} // namespace
