// Several operators on one server, set up the way the README gives it: the server's administrator makes a database
// user of the client, the client of one workstation is put on the Firebird server as that user's database
// (vamoclient --put-on-server), a second workstation is pointed at it (vamoclient --use-server), and an operator on
// each logs on over TCP to the same database. Folder names with umlauts and "ß" on both sides.
#include "admin/logon/ClientFile.h"
#include "admin/newclient/ServerClient.h"
#include "admin/tests/logon/LogonFixture.h"
#include "framework/core/Helpers.h"
#include "framework/db/LoginDialog.h"
#include "framework/db/TsService.h"
#include "tests/DbFixture.h"
#include "tests/ServerUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vamo::logon;
using vamo::logon::test::ClientDb;
using vamo::logon::test::LogonFixture;

namespace {

class ServerClient : public LogonFixture {};

using ClientUser = vamo::test::ServerUser;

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
    const ClientUser user(*server);
    const vamo::newclient::ServerLogin login = user.login();
    QString kept;
    ASSERT_EQ(vamo::newclient::PutClientOnServer(dataRoot, client, onServer, login, &kept), QString());
    // The local file it copied is renamed, so that nothing takes it for the client's database any more; it still
    // holds the client as it was.
    const QString local = dataRoot + QStringLiteral("Mandanten/") + client + QStringLiteral("/BRQ.FDB");
    EXPECT_FALSE(QFile::exists(local));
    EXPECT_TRUE(kept.startsWith(local + QStringLiteral(".vor_server_"))) << kept.toStdString();
    {
        TsDatabase old;
        old.Open(kept, vamo::test::embeddedParams());
        EXPECT_EQ(old.SelectRow(QStringLiteral("select count(*) from USERTABLE")).value(0).toInt(), 2);
    }

    vamo::test::TempDir secondRoot;
    const QString secondDataRoot = secondRoot.path() + QStringLiteral("/Größe Müller/");
    ASSERT_EQ(vamo::newclient::UseServerDatabase(secondDataRoot, client, onServer, login),
              QString());
    for (const QString& root : {dataRoot, secondDataRoot}) {
        const auto file = MandantFile::Load(root + QStringLiteral("Mandanten/") + client + QStringLiteral("/Mandant.txt"));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->value(mandant_key::DatabaseName), onServer);
        EXPECT_EQ(file->databaseUser(), login.user);
        EXPECT_EQ(file->databasePassword(), login.password);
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

// The server numbers its attachments anew: a client put on the server starts without the logon rows and record
// locks the local database held, which would otherwise stand for the server's attachments of those numbers.
TEST_F(ServerClient, AClientPutOnTheServerStartsWithoutLogonRowsAndRecordLocks)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    const QString client = QStringLiteral("15_Sperren");
    ClientDb data;
    data.version = QStringLiteral("3.2.1");
    data.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Adm1n")}};
    const QString local = createDatabase(client, QStringLiteral("BRQ.FDB"), data);
    writeClientFile(client, QStringLiteral("BRQ.FDB"));
    {
        TsDatabase db;
        db.Open(local, vamo::test::embeddedParams());
        db.ExecuteImmediate(QStringLiteral("create table LOCKING (DATEI varchar(40), REFERENZ varchar(40), "
                                           "BEDIENER varchar(20), RECHNER varchar(40), VERBINDUNG double precision)"));
        db.ExecuteImmediate(QStringLiteral("create table LOCKING_NAME (DATEI varchar(40), REFERENZ varchar(40))"));
        db.ExecuteImmediate(QStringLiteral("insert into LOCKING values ('$BEDIENER$', 'NEU', 'NEU_VAMO', 'ws2', 1)"));
        db.ExecuteImmediate(QStringLiteral("insert into LOCKING values ('K_KST', '4000', 'NEU_VAMO', 'ws2', 1)"));
        db.ExecuteImmediate(QStringLiteral("insert into LOCKING_NAME values ('K_KST', '4000')"));
    }
    vamo::test::TempDir serverFolder;
    const QString onServer = server->server + u':' + serverFolder.file(QStringLiteral("sperren.fdb"));
    const ClientUser user(*server);
    ASSERT_EQ(vamo::newclient::PutClientOnServer(dataRoot, client, onServer, user.login()), QString());
    TsDatabase db;
    db.Open(onServer, user.params());
    EXPECT_EQ(db.SelectRow(QStringLiteral("select count(*) from LOCKING")).value(0).toInt(), 0);
    EXPECT_EQ(db.SelectRow(QStringLiteral("select count(*) from LOCKING_NAME")).value(0).toInt(), 0);
    EXPECT_EQ(db.SelectRow(QStringLiteral("select count(*) from USERTABLE")).value(0).toInt(), 1);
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
    const ClientUser user(*server);
    const vamo::newclient::ServerLogin login = user.login();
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

// The client put on the server belongs to the client's database user: its attachments see every other one (so its
// programs can tell a killed program's logon row), and neither workstation's client file holds SYSDBA or its
// password; the files are readable by their owner only. SYSDBA itself is never written into a client file, and a
// user the server does not let create databases is told so.
TEST_F(ServerClient, TheClientsUserOwnsTheDatabaseAndSysdbaStaysOnTheServer)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    ClientDb data;
    data.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Adm1n")}};
    createDatabase(QStringLiteral("1_Nord"), QStringLiteral("BRQ.FDB"), data);
    writeClientFile(QStringLiteral("1_Nord"), QStringLiteral("BRQ.FDB"));
    vamo::test::TempDir serverFolder;
    const QString onServer = server->server + u':' + serverFolder.file(QStringLiteral("nord.fdb"));
    vamo::test::TempDir secondRoot;
    const QString secondDataRoot = secondRoot.path() + u'/';

    // SYSDBA (however written) or no user at all: refused, and nothing is put on the server or written.
    struct Refused {
        const char* name;
        bool put;
        QString user;
    };
    const Refused refusals[] = {{"put as SYSDBA", true, server->user},
                                {"put as sysdba", true, QStringLiteral("sysdba")},
                                {"put without user", true, QString()},
                                {"use as SYSDBA", false, server->user},
                                {"use without user", false, QStringLiteral(" ")}};
    const QString folder = QStringLiteral("1_Nord");
    for (const Refused& c : refusals) {
        SCOPED_TRACE(c.name);
        const vamo::newclient::ServerLogin sysdba{c.user, server->password};
        const QString why = c.put ? vamo::newclient::PutClientOnServer(dataRoot, folder, onServer, sysdba)
                                  : vamo::newclient::UseServerDatabase(secondDataRoot, folder, onServer, sysdba);
        EXPECT_TRUE(why.contains(QStringLiteral("--user <user>"))) << why.toStdString();
    }
    EXPECT_FALSE(QFile::exists(serverFolder.file(QStringLiteral("nord.fdb"))));
    EXPECT_FALSE(QFile::exists(secondDataRoot + QStringLiteral("Mandanten/1_Nord/Mandant.txt")));
    const auto unchanged = MandantFile::Load(dataRoot + QStringLiteral("Mandanten/1_Nord/Mandant.txt"));
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(unchanged->value(mandant_key::DatabaseName), QStringLiteral("BRQ.FDB"));

    // A user the administrator has not let create databases: refused by the server, with what to do.
    {
        const ClientUser withoutRight(*server, false);
        const QString why = vamo::newclient::PutClientOnServer(dataRoot, folder, onServer, withoutRight.login());
        EXPECT_TRUE(why.contains(QStringLiteral("grant create database to user ") + withoutRight.name()))
            << why.toStdString();
        EXPECT_FALSE(QFile::exists(serverFolder.file(QStringLiteral("nord.fdb"))));
    }

    const ClientUser user(*server);
    ASSERT_EQ(vamo::newclient::PutClientOnServer(dataRoot, folder, onServer, user.login()), QString());
    ASSERT_EQ(vamo::newclient::UseServerDatabase(secondDataRoot, folder, onServer, user.login()), QString());

    TsDatabase owner;
    owner.Open(onServer, user.params());
    EXPECT_EQ(owner.SelectRow(QStringLiteral("select trim(mon$owner) from mon$database")).value(0).toString(),
              user.name());
    {
        TsDatabase administrator;
        administrator.Open(onServer, server->params());
        EXPECT_EQ(owner.SelectRow(QStringLiteral("select count(*) from mon$attachments where mon$system_flag = 0"))
                      .value(0)
                      .toInt(),
                  2);
    }

    for (const QString& root : {dataRoot, secondDataRoot}) {
        SCOPED_TRACE(root.toStdString());
        const QString path = root + QStringLiteral("Mandanten/1_Nord/Mandant.txt");
        EXPECT_EQ(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const auto file = MandantFile::Load(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->value(mandant_key::DatabaseName), onServer);
        EXPECT_EQ(file->databaseUser(), user.name());
        EXPECT_EQ(file->databasePassword(), user.login().password);
        // Neither SYSDBA nor its password, as written or scrambled, on any line.
        for (const QString& line : file->lines()) {
            const QString value = line.mid(line.indexOf(u'=') + 1);
            for (const QString& secret : {server->user, server->password}) {
                EXPECT_FALSE(line.contains(secret, Qt::CaseInsensitive)) << line.toStdString();
                EXPECT_NE(sUnscramble(value).toUpper(), secret.toUpper()) << line.toStdString();
            }
        }
    }
}

// The ordinary logon to a client on the server keeps the login it connected with in the client file: SYSDBA typed
// into the login dialog (asked for when the stored password no longer holds) or found in an old client file is
// refused with the reason, and the client file keeps no trace of it; the client's own user logs on and is kept.
TEST_F(ServerClient, TheLogonRefusesSysdbaForADatabaseOnTheServer)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    const QString client = QStringLiteral("16_Anmeldung");
    ClientDb data;
    data.version = QStringLiteral("3.2.1");
    data.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Adm1n")}};
    createDatabase(client, QStringLiteral("BRQ.FDB"), data);
    writeClientFile(client, QStringLiteral("BRQ.FDB"));
    vamo::test::TempDir serverFolder;
    const QString onServer = server->server + u':' + serverFolder.file(QStringLiteral("anmeldung.fdb"));
    const ClientUser user(*server);
    ASSERT_EQ(vamo::newclient::PutClientOnServer(dataRoot, client, onServer, user.login()), QString());
    const QString path = dataRoot + QStringLiteral("Mandanten/") + client + QStringLiteral("/Mandant.txt");
    const auto readText = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    struct Case {
        const char* name;
        QString storedUser, storedPassword; // the client file's login before the logon
        QString answerUser, answerPassword; // the login dialog's answer
        bool loggedOn;
    };
    const Case cases[] = {
        {"SYSDBA typed", user.name(), QStringLiteral("veraltet"), server->user, server->password, false},
        {"sysdba typed", user.name(), QStringLiteral("veraltet"), QStringLiteral("sysdba"), server->password, false},
        {"SYSDBA stored", server->user, server->password, {}, {}, false},
        {"client's user typed", user.name(), QStringLiteral("veraltet"), user.name(), user.login().password, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.Close();
        shownTexts.clear();
        auto file = MandantFile::Load(path);
        ASSERT_TRUE(file);
        file->setDatabaseCredentials(c.storedUser, c.storedPassword);
        file->Save(path);
        const QByteArray before = readText();
        int asked = 0;
        setLoginDialogSeam([&](LoginDialogData& d) {
            ++asked;
            d.user = c.answerUser;
            d.password = c.answerPassword;
            return !c.answerUser.isEmpty();
        });
        LogonProcess logon(environment());
        logon.LoadClientList();
        const auto step = logon.Logon(QStringLiteral("ADMIN"), QStringLiteral("Adm1n"));
        setLoginDialogSeam({});
        EXPECT_EQ(asked, c.answerUser.isEmpty() ? 0 : 1);
        const auto after = MandantFile::Load(path);
        ASSERT_TRUE(after);
        if (!c.loggedOn) {
            EXPECT_EQ(step.next, LogonProcess::Next::Stay);
            EXPECT_FALSE(session.Connected());
            ASSERT_EQ(shownTexts.size(), 1) << shownTexts.join(u'|').toStdString();
            EXPECT_TRUE(shownTexts[0].contains(QStringLiteral("SYSDBA"))) << shownTexts[0].toStdString();
            // The client file is left as it was: nothing typed into the dialog reaches it.
            EXPECT_EQ(readText(), before);
            if (c.storedUser == user.name()) {
                for (const QString& secret : {server->user, server->password})
                    for (const QString& form : {secret, sScramble(secret)})
                        EXPECT_FALSE(readText().toUpper().contains(form.toUpper().toLatin1())) << secret.toStdString();
            }
            continue;
        }
        EXPECT_EQ(step.next, LogonProcess::Next::Accept) << shownTexts.join(u'|').toStdString();
        EXPECT_EQ(after->databaseUser(), user.name());
        EXPECT_EQ(after->databasePassword(), user.login().password);
        EXPECT_EQ(after->value(mandant_key::DatabaseName), onServer);
    }
}

} // namespace
