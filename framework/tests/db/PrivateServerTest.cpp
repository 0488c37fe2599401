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

struct BindCase {
    const char* conf;
    bool local;
};

class PrivateServerBinding : public ::testing::TestWithParam<BindCase> {};

void PrintTo(const BindCase& c, std::ostream* os) { *os << vamo::test::caseName(c.conf); }

TEST_P(PrivateServerBinding, OnlyALoopbackListenerCounts)
{
    TempDir dir;
    dir.write(QStringLiteral("firebird.conf"), QByteArray(GetParam().conf));
    EXPECT_EQ(vamo::db::PrivateServerBindsLocally(dir.path()), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(Cases, PrivateServerBinding,
                         ::testing::Values(BindCase{"RemoteBindAddress = 127.0.0.1\n", true},
                                           BindCase{"RemoteBindAddress = localhost\n", true},
                                           BindCase{"#RemoteBindAddress = 127.0.0.1\n", false},
                                           BindCase{"RemoteBindAddress =\n", false},
                                           BindCase{"RemoteBindAddress = 0.0.0.0\n", false},
                                           BindCase{"RemoteBindAddress = 127.0.0.1\nRemoteBindAddress = 10.0.0.1\n",
                                                    false}));

TEST(PrivateServer, StopWithoutAStartedServerDoesNothing)
{
    ASSERT_EQ(vamo::db::StartedServerCount(), 0);
    EXPECT_FALSE(StopDatabaseServer(QStringLiteral("SYSDBA"), QStringLiteral("x")));
}

TEST(PrivateServer, NoExecutableBelowTheProgramFolderStartsNothing)
{
    TempDir dir;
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
        QFile security(QStringLiteral("/var/lib/firebird/3.0/system/security3.fdb"));
        if (!security.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "the server's security database is not readable";
        const QString root = program.path() + QStringLiteral("/Firebird");
        QDir().mkpath(root + QStringLiteral("/bin"));
        const QString fbRoot = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");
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
        conf.write("RemoteBindAddress = 127.0.0.1\nUdfAccess = Restrict UDF\nSecurityDatabase = " +
                   (root + QStringLiteral("/security3.fdb")).toLocal8Bit() + "\n");
        conf.close();
        QFile exe(root + QStringLiteral("/bin/firebird"));
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\nexec /usr/sbin/firebird \"$@\"\n");
        exe.close();
        exe.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTcpServer probe;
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
    TempDir data;
    TsDatabase db;
    db.Create(QStringLiteral("127.0.0.1/%1:%2").arg(port, data.file(QStringLiteral("p.fdb"))), server->params());
    EXPECT_TRUE(db.Connected());
}

TEST_F(PrivateServerInstall, StoppedWhenNoDatabaseIsAttached)
{
    ASSERT_TRUE(StartDatabaseServer(program.path(), port));
    EXPECT_TRUE(StopDatabaseServer(server->user, server->password));
    EXPECT_EQ(vamo::db::StartedServerCount(), 0);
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
    setMessageSeam([&](const MessageRequest& r) {
        shown.push_back(r);
        return int(mrOk);
    });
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

TEST_F(PrivateServerInstall, StartedWhenTheFileIsHeldAndNoServerAnswers)
{
    vamo::test::ServerDatabase held(*server); // the test command's server holds the file
    TempDir aux;
    ConnectEnvironment env;
    env.rechnerName = QStringLiteral("vamo-test-pc");
    env.programDir = program.path();
    env.fallbackPorts = {};
    env.auxiliaryFolder = aux.path();
    ConnectRequest req;
    req.databaseName = held.path();
    req.port = port; // nothing listens there yet
    req.user = server->user;
    req.password = server->password;
    // The private server cannot take the file from the other server, but it was started, once.
    EXPECT_FALSE(ConnectDatabase(nullptr, req, env));
    EXPECT_EQ(vamo::db::StartedServerCount(), 1);
    EXPECT_EQ(req.server, QStringLiteral("127.0.0.1/") + port);
    EXPECT_TRUE(QFile::exists(aux.file(QStringLiteral("BRQSec.FDB"))));
}

} // namespace
