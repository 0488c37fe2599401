/*
 * Tests the private Firebird server that the program starts below its own folder. It covers the
 * configuration the server gets, finding the executable, starting, stopping, and connecting
 * through it. PrivateServerConf rows give installed configuration text and the text expected after
 * the rewrite for port 23050. The PrivateServerInstall fixture builds a program folder whose
 * server is a script running the system's Firebird binary, and it picks a free loopback port. The
 * fixture skips when no test server or security database is at hand. Started servers are tracked
 * in detail::startedServers(), which StartedServerCount reports and TearDown empties, so each
 * fixture test begins at a count of 0.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/Connect.h"
#include "framework/db/PrivateServer.h"
#include "tests/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using vamo::test::TempDir;

// One row holds the installed firebird.conf text and the text the private server's configuration
// must contain.
struct ConfCase {
    const char* installed;
    const char* expected;
};

class PrivateServerConf : public ::testing::TestWithParam<ConfCase> {};

void PrintTo(const ConfCase& c, std::ostream* os) { *os << vamo::test::caseName(c.installed); }

TEST_P(PrivateServerConf, TheListenerIsAlwaysLoopbackOnThePortAndReadersCollect)
{
    EXPECT_EQ(vamo::db::PrivateServerConf(QString::fromLatin1(GetParam().installed), QStringLiteral("23050")),
              QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateServerConf,
    ::testing::Values(
        ConfCase{"", "GCPolicy = cooperative\nRemoteBindAddress = 127.0.0.1\nRemoteServicePort = 23050\n"},
        ConfCase{"UdfAccess = Restrict UDF\n", "UdfAccess = Restrict UDF\nGCPolicy = cooperative\n"
                                                "RemoteBindAddress = 127.0.0.1\nRemoteServicePort = 23050\n"},
        ConfCase{"RemoteBindAddress = 0.0.0.0\nremoteserviceport=3050\nRemoteServiceName = gds_db\nA = 1",
                 "A = 1\nGCPolicy = cooperative\nRemoteBindAddress = 127.0.0.1\nRemoteServicePort = 23050\n"},
        ConfCase{"#RemoteBindAddress = 0.0.0.0\n#GCPolicy = combined\n",
                 "#RemoteBindAddress = 0.0.0.0\n#GCPolicy = combined\nGCPolicy = cooperative\n"
                 "RemoteBindAddress = 127.0.0.1\nRemoteServicePort = 23050\n"},
        ConfCase{"  gcpolicy = background\n", "  gcpolicy = background\nRemoteBindAddress = 127.0.0.1\nRemoteServicePort = 23050\n"}),
    [](const auto& info) { return std::to_string(info.index); });

// The local addresses of the TCP listeners on a port (IPv4 and IPv6, as hexadecimal text of /proc/net).
QStringList listenerAddresses(const QString& port)
{
    QStringList addresses;
    // The port becomes four upper-case hexadecimal digits, as /proc/net writes it; for example
    // 23050 becomes "5A0A".
    const QString hexPort = QStringLiteral("%1").arg(port.toUInt(), 4, 16, QLatin1Char('0')).toUpper();
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            // After simplified() the columns are slot, local address, remote address and state. 0A
            // is the listening state, and the header line never matches because its fourth column
            // is "st".
            const QStringList cols = QString::fromLatin1(raw).simplified().split(u' ');
            if (cols.size() > 3 && cols[3] == QLatin1String("0A") && cols[1].endsWith(u':' + hexPort))
                addresses << cols[1].section(u':', 0, 0);
        }
    }
    // An empty list means nothing listens on the port or neither table could be read.
    return addresses;
}

TEST(PrivateServer, StopWithoutAStartedServerDoesNothing)
{
    // Precondition: no tracked server is left over from an earlier test.
    ASSERT_EQ(vamo::db::StartedServerCount(), 0);
    EXPECT_FALSE(StopDatabaseServer(QStringLiteral("SYSDBA"), QStringLiteral("x")));
}

TEST(PrivateServer, NoExecutableBelowTheProgramFolderStartsNothing)
{
    TempDir dir;
    // An empty program folder holds no server executable, so the start fails without adding a
    // tracked server.
    EXPECT_FALSE(vamo::db::PrivateServerExecutable(dir.path()));
    EXPECT_FALSE(StartDatabaseServer(dir.path(), QStringLiteral("23050")));
    EXPECT_EQ(vamo::db::StartedServerCount(), 0);
}

// A program folder with a Firebird server below it: the system's server binary in an instance folder of its own
// (a copy of the security database, so it does not compete with the test command's server).
class PrivateServerInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = vamo::test::testServer();
        if (!server)
            GTEST_SKIP() << vamo::test::noServerReason();
        // The system security database is copied into the instance below, so a test that cannot
        // read it is skipped rather than failed.
        QFile security(QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb"));
        if (!security.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "the server's security database is not readable";
        const QString root = program.path() + QStringLiteral("/Firebird");
        QDir().mkpath(root + QStringLiteral("/bin"));
        const QString fbRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
        // Every entry of the system Firebird folder is linked in except two. firebird.conf is
        // written below with test settings, and intl gets real file copies instead of links.
        for (const QString& entry : QDir(fbRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            if (entry == QLatin1String("firebird.conf") || entry == QLatin1String("intl"))
                continue;
            QFile::link(fbRoot + u'/' + entry, root + u'/' + entry);
        }
        QDir().mkpath(root + QStringLiteral("/intl"));
        for (const QString& entry : QDir(fbRoot + QStringLiteral("/intl")).entryList(QDir::Files))
            QFile::copy(fbRoot + QStringLiteral("/intl/") + entry, root + QStringLiteral("/intl/") + entry);
        QFile copy(root + QStringLiteral("/security3.fdb"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(security.readAll());
        copy.close();
        QFile conf(root + QStringLiteral("/firebird.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("RemoteBindAddress = 0.0.0.0\nUdfAccess = Restrict UDF\nSecurityDatabase = " +
                   (root + QStringLiteral("/security3.fdb")).toLocal8Bit() + "\n");
        conf.close();
        QFile exe(root + QStringLiteral("/bin/firebird"));
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        // The executable is a shell script that execs the system server with the same arguments,
        // so the started process id is the server's own.
        exe.write("#!/bin/sh\nexec /usr/sbin/firebird \"$@\"\n");
        exe.close();
        exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTcpServer probe;
        // Listening on port 0 lets the system pick a free port. The probe closes when SetUp
        // returns, which leaves that port for the server.
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = QString::number(probe.serverPort());
    }

    void TearDown() override
    {
        // Whatever a test left running is stopped here by its process id.
        auto& started = vamo::db::detail::startedServers();
        for (const auto& s : started)
            vamo::db::detail::terminateProcess(s.pid);
        started.clear();
    }

    std::optional<vamo::test::TestServer> server;
    TempDir program;
    QString port;
};

TEST_F(PrivateServerInstall, StartsOnLoopbackAndAnswers)
{
    ASSERT_TRUE(vamo::db::PrivateServerExecutable(program.path()));
    ASSERT_TRUE(StartDatabaseServer(program.path(), port));
    EXPECT_EQ(vamo::db::StartedServerCount(), 1);
    // Listening on the loopback address only, although the installed configuration binds to every interface.
    EXPECT_EQ(listenerAddresses(port), QStringList{QStringLiteral("0100007F")});
    TempDir data;
    TsDatabase db;
    // The name is in host/port:path form, the same form BuildDatabaseName produces.
    db.Create(QStringLiteral("127.0.0.1/%1:%2").arg(port, data.file(QStringLiteral("p.fdb"))), server->params());
    EXPECT_TRUE(db.Connected());
}

TEST_F(PrivateServerInstall, StoppedWhenNoDatabaseIsAttached)
{
    ASSERT_TRUE(StartDatabaseServer(program.path(), port));
    // The instance folder is read before stopping because the stop removes the entry from the
    // list.
    const QString instance = vamo::db::detail::startedServers().back().instance;
    EXPECT_TRUE(QFile::exists(instance + QStringLiteral("/firebird.conf")));
    EXPECT_TRUE(StopDatabaseServer(server->user, server->password));
    EXPECT_EQ(vamo::db::StartedServerCount(), 0);
    EXPECT_FALSE(QFile::exists(instance)); // the instance folder goes with the server
    EXPECT_FALSE(StopDatabaseServer(server->user, server->password)); // only servers this process started
}

TEST_F(PrivateServerInstall, KeepsRunningWhileAnotherProgramUsesIt)
{
    ASSERT_TRUE(StartDatabaseServer(program.path(), port));
    const qint64 pid = vamo::db::detail::startedServers().back().pid;
    TempDir data;
    const QString path = data.file(QStringLiteral("in-use.fdb"));
    TsDatabase db;
    db.Create(QStringLiteral("127.0.0.1/%1:%2").arg(port, path), server->params());

    std::vector<MessageRequest> shown;
    // The seam catches message dialogs instead of showing them, and answering mrOk lets
    // StopDatabaseServer go on. Resetting the seam right after the call keeps later code from
    // writing into this local vector.
    setMessageSeam([&](const MessageRequest& r) {
        shown.push_back(r);
        return int(mrOk);
    });
    // The attached database keeps the server running: the stop returns false and shows one message
    // naming the file. The server still leaves the tracked list, so TearDown will not see it, and
    // the test ends the process itself by the id saved above.
    EXPECT_FALSE(StopDatabaseServer(server->user, server->password));
    setMessageSeam({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, QStringLiteral("Datenbankverbindung"));
    EXPECT_EQ(shown[0].key, QStringLiteral("SLOGIN_572"));
    EXPECT_TRUE(shown[0].text.contains(path)) << shown[0].text.toStdString();
    EXPECT_EQ(vamo::db::StartedServerCount(), 0);
    // Still serving.
    EXPECT_EQ(db.SelectRow(QStringLiteral("select 1 from rdb$database")).value(0).toInt(), 1);
    db.Close();
    vamo::db::detail::terminateProcess(pid);
}

TEST_F(PrivateServerInstall, AServerThatRefusesTheStopIsEndedByItsProcessId)
{
    ASSERT_TRUE(StartDatabaseServer(program.path(), port));
    const qint64 pid = vamo::db::detail::startedServers().back().pid;
    ASSERT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
    // The return value is not checked; what counts is that the process is gone afterwards.
    StopDatabaseServer(server->user, QStringLiteral("falsches Passwort")); // the service refuses the attach
    EXPECT_EQ(vamo::db::StartedServerCount(), 0);
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has exited but not yet been collected shows state Z and counts as gone, as
    // does a missing /proc entry.
    const bool gone = !status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ");
    EXPECT_TRUE(gone) << "the server is still running";
}

TEST_F(PrivateServerInstall, NotStartedForAFileAnotherServerHolds)
{
    vamo::test::ServerDatabase held(*server); // the test command's server holds the file
    TempDir aux;
    ConnectEnvironment env;
    env.rechnerName = QStringLiteral("vamo-test-pc");
    env.programDir = program.path();
    // With empty fallbackPorts, req.port is the only port in play, and nothing listens there.
    env.fallbackPorts = {};
    env.auxiliaryFolder = aux.path();
    ConnectRequest req;
    req.databaseName = held.path();
    req.port = port; // nothing listens there yet
    req.user = server->user;
    req.password = server->password;
    // A private server could not take the file from the other server: none is started.
    EXPECT_FALSE(ConnectDatabase(nullptr, req, env));
    EXPECT_EQ(vamo::db::StartedServerCount(), 0);
}

} // namespace
