// Several operators on one server, set up the way the README gives it: the client of one workstation is put on the
// Firebird server (vamoclient --put-on-server), a second workstation is pointed at it (vamoclient --use-server), and
// an operator on each logs on over TCP to the same database. Folder names with umlauts and "ß" on both sides.
#include "admin/logon/ClientFile.h"
#include "admin/newclient/ServerClient.h"
#include "admin/tests/logon/LogonFixture.h"
#include "framework/db/TsService.h"
#include "tests/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vamo::logon;
using vamo::logon::test::ClientDb;
using vamo::logon::test::LogonFixture;

namespace {

class ServerClient : public LogonFixture {};

} // namespace

TEST_F(ServerClient, AClientPutOnTheServerIsUsedFromTwoWorkstations)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    const QString client = QStringLiteral("14_Müller Bäckerei");
    ClientDb data;
    data.version = QStringLiteral("3.2.1");
    data.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Adm1n")}, {QStringLiteral("MAI"), QStringLiteral("Mai-pw")}};
    createDatabase(client, QStringLiteral("BRQ.FDB"), data);
    writeClientFile(client, QStringLiteral("BRQ.FDB"));

    vamo::test::TempDir serverFolder;
    const QString onServer = server->server + u':' + serverFolder.file(QStringLiteral("Größe Müller/muster.fdb"));
    ASSERT_TRUE(QDir().mkpath(serverFolder.file(QStringLiteral("Größe Müller"))));
    const vamo::newclient::ServerLogin login{server->user, server->password};
    ASSERT_EQ(vamo::newclient::PutClientOnServer(dataRoot, client, onServer, login), QString());

    vamo::test::TempDir secondRoot;
    const QString secondDataRoot = secondRoot.path() + QStringLiteral("/Größe Müller/");
    ASSERT_EQ(vamo::newclient::UseServerDatabase(secondDataRoot, client, onServer, login),
              QString());
    for (const QString& root : {dataRoot, secondDataRoot}) {
        const auto file = MandantFile::Load(root + QStringLiteral("Mandanten/") + client + QStringLiteral("/Mandant.txt"));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->value(mandant_key::DatabaseName), onServer);
        EXPECT_EQ(file->databaseUser(), server->user);
        EXPECT_EQ(file->databasePassword(), server->password);
    }

    // One operator on each workstation, each through its own client file.
    LogonProcess first(environment());
    first.LoadClientList();
    ASSERT_EQ(first.Logon(QStringLiteral("ADMIN"), QStringLiteral("Adm1n")).next, LogonProcess::Next::Accept)
        << shownTexts.join(u'|').toStdString();
    TsDatabase secondSession;
    LogonProcess::Environment secondEnv = environment();
    secondEnv.dataRoot = secondDataRoot;
    secondEnv.db = &secondSession;
    LogonProcess second(secondEnv);
    second.LoadClientList();
    ASSERT_EQ(second.Logon(QStringLiteral("MAI"), QStringLiteral("Mai-pw")).next, LogonProcess::Next::Accept)
        << shownTexts.join(u'|').toStdString();

    EXPECT_EQ(session.DatabaseName(), onServer);
    EXPECT_EQ(secondSession.DatabaseName(), onServer);
    // Both are attachments of the server to the one database file.
    const QVariantList remote = session.SelectRow(QStringLiteral(
        "select count(*) from mon$attachments where mon$remote_protocol starting with 'TCP' and mon$system_flag = 0"));
    ASSERT_EQ(remote.size(), 1);
    EXPECT_EQ(remote[0].toInt(), 2);
    // What one operator saves, the other reads.
    session.ExecuteImmediate(QStringLiteral("update BRQDEF set F2 = 'Zweig Nord' where SATZART = 'FA1'"));
    EXPECT_EQ(secondSession.SelectRow(QStringLiteral("select F2 from BRQDEF where SATZART = 'FA1'")).value(0).toString(),
              QStringLiteral("Zweig Nord"));
    secondSession.Close();
}

// A second workstation puts its client on the path where the server already holds the first one's database: it is
// refused with the reason, and the database on the server stays what it was. The restore behind it refuses an
// existing file by itself too.
TEST_F(ServerClient, AClientIsNeverPutOverADatabaseAlreadyOnTheServer)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    ClientDb data;
    data.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Adm1n")}};
    for (const QString& client : {QStringLiteral("1_Nord"), QStringLiteral("2_Süd")}) {
        createDatabase(client, QStringLiteral("BRQ.FDB"), data);
        writeClientFile(client, QStringLiteral("BRQ.FDB"));
    }
    vamo::test::TempDir serverFolder;
    const QString path = serverFolder.file(QStringLiteral("mandant.fdb"));
    const QString onServer = server->server + u':' + path;
    const vamo::newclient::ServerLogin login{server->user, server->password};
    ASSERT_EQ(vamo::newclient::PutClientOnServer(dataRoot, QStringLiteral("1_Nord"), onServer, login), QString());
    {
        TsDatabase first;
        first.Open(onServer, server->params());
        first.ExecuteImmediate(QStringLiteral("update BRQDEF set F2 = 'Daten Nord' where SATZART = 'FA1'"));
    }
    const auto stillNord = [&] {
        TsDatabase check;
        check.Open(onServer, server->params());
        return check.SelectRow(QStringLiteral("select F2 from BRQDEF where SATZART = 'FA1'")).value(0).toString();
    };

    const QString refused = vamo::newclient::PutClientOnServer(dataRoot, QStringLiteral("2_Süd"), onServer, login);
    EXPECT_TRUE(refused.contains(QStringLiteral("already lies on the server"))) << refused.toStdString();
    EXPECT_EQ(stillNord(), QStringLiteral("Daten Nord"));
    const auto sued = MandantFile::Load(dataRoot + QStringLiteral("Mandanten/2_Süd/Mandant.txt"));
    ASSERT_TRUE(sued);
    EXPECT_EQ(sued->value(mandant_key::DatabaseName), QStringLiteral("BRQ.FDB"));

    // The restore itself, asked not to replace, leaves an existing file alone.
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("sued.fbk"));
    TsService here;
    here.Attach({}, QStringLiteral("SYSDBA"), QString());
    here.Backup(dataRoot + QStringLiteral("Mandanten/2_Süd/BRQ.FDB"), archive);
    here.Detach();
    QFile in(archive);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TsService service;
    service.Attach(server->server, server->user, server->password);
    EXPECT_THROW(service.RestoreFromDevice(in, path, {}, TsService::Existing::Refuse), EDatabaseError);
    service.Detach();
    EXPECT_EQ(stillNord(), QStringLiteral("Daten Nord"));
}
