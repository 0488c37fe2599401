// The new-client wizard on a Firebird server: a new client whose database goes onto the server and an existing
// database a server holds are kept in the client file with the client's own database user (asked for by the login
// dialog when none was typed), never with SYSDBA; a database of the embedded engine keeps its local user as before.
#include "admin/logon/ClientFile.h"
#include "admin/newclient/NewClientProcess.h"
#include "admin/newclient/ServerClient.h"
#include "admin/tests/logon/LogonFixture.h"
#include "framework/core/Helpers.h"
#include "framework/db/ConnectionName.h"
#include "framework/db/LoginDialog.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

using namespace vamo::logon;
using namespace vamo::newclient;
using vamo::logon::test::ClientDb;
using vamo::logon::test::LogonFixture;

namespace {

// A database user of a client on the test server, allowed to create databases (the restore needs it), removed
// again at the end.
class ServerUser {
public:
    explicit ServerUser(const vamo::test::TestServer& server)
        : admin_(server), name_(QStringLiteral("UEBERNAHME_%1").arg(QCoreApplication::applicationPid())),
          password_(QStringLiteral("Ueb-%1").arg(QCoreApplication::applicationPid()))
    {
        admin_.db().ExecuteImmediate(QStringLiteral("create user %1 password '%2'").arg(name_, password_));
        admin_.db().ExecuteImmediate(QStringLiteral("grant create database to user %1").arg(name_));
    }
    ~ServerUser()
    {
        for (const QString& sql : {QStringLiteral("revoke create database from user %1"),
                                   QStringLiteral("drop user %1")}) {
            try {
                admin_.db().ExecuteImmediate(sql.arg(name_));
            } catch (const EVamo&) {
            }
        }
    }
    ServerLogin login() const { return {name_, password_}; }

private:
    vamo::test::ServerDatabase admin_;
    QString name_;
    QString password_;
};

// Answers the login dialog with one login and counts how often it was asked.
class LoginAnswer {
public:
    // An empty user cancels the dialog.
    LoginAnswer(QString user, QString password)
    {
        setLoginDialogSeam([this, user, password](LoginDialogData& d) {
            ++asked;
            d.user = user;
            d.password = password;
            return !user.isEmpty();
        });
    }
    ~LoginAnswer() { setLoginDialogSeam({}); }
    int asked = 0;
};

// Set for the child that makes new clients where the embedded engine is not available.
const char* const kChildRoot = "VAMO_NEWCLIENT_ROOT";
const char* const kChildUser = "VAMO_NEWCLIENT_USER";
const char* const kChildPassword = "VAMO_NEWCLIENT_PASSWORD";

class NewClientServer : public LogonFixture {
protected:
    // Metadata of the company table alone: the new client's database and client file are made and its
    // reorganisation is short (the base records then fail, which these tests do not look at).
    void writeSmallMetadata()
    {
        QDir().mkpath(dataRoot + QStringLiteral("MetaDaten"));
        ASSERT_TRUE(QFile::copy(shippedFolder() + QStringLiteral("MetaDaten/brq_domaenen.meta"),
                                dataRoot + QStringLiteral("MetaDaten/brq_domaenen.meta")));
        QFile f(dataRoot + QStringLiteral("MetaDaten/brq_system.meta"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[BRQDEF.FELDER]\r\nSATZART=BRQ_CHAR3\r\nIND1=BRQ_CHAR40\r\nIND2=BRQ_CHAR20\r\n"
                "IND3=BRQ_CHAR20\r\nW1=BRQ_CHAR100\r\nW5=BRQ_CHAR100\r\nF1=BRQ_CHAR100\r\n--\r\n");
    }
    // The client files below Mandanten.
    QStringList clientFiles() const
    {
        QStringList files;
        QDirIterator it(dataRoot + QStringLiteral("Mandanten"), {QStringLiteral("Mandant.txt")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
    static QByteArray fileText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(NewClientServer, ADatabaseOnAServerIsTakenOverWithTheClientsOwnUserNeverWithSysdba)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    ClientDb data;
    data.version = QStringLiteral("3.2.1");
    data.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Adm1n")}};
    createDatabase(QStringLiteral("Vorlage"), QStringLiteral("BRQ.FDB"), data);
    writeClientFile(QStringLiteral("Vorlage"), QStringLiteral("BRQ.FDB"));
    vamo::test::TempDir serverFolder;
    const QString path = serverFolder.file(QStringLiteral("muster.fdb"));
    const QString onServer = server->server + u':' + path;
    const ServerUser user(*server);
    ASSERT_EQ(PutClientOnServer(dataRoot, QStringLiteral("Vorlage"), onServer, user.login()), QString());
    ASSERT_TRUE(QDir(dataRoot + QStringLiteral("Mandanten/Vorlage")).removeRecursively());
    // The server holds the file: the embedded engine cannot open it, the wizard reaches it over TCP.
    TsDatabase holder;
    TsConnectParams params;
    params.user = user.login().user;
    params.password = user.login().password;
    holder.Open(onServer, params);

    auto env = environment();
    env.connect.fallbackPorts = {server->port};
    // An installation whose administrator password setting is the server's SYSDBA password.
    env.connect.defaultPassword = server->password;
    vamo::test::TempDir auxiliary;
    env.connect.auxiliaryFolder = auxiliary.path();
    LogonProcess logon(env);
    logon.LoadClientList();

    struct Case {
        const char* answer;
        QString user, password;
        bool adopted;
    };
    const Case cases[] = {
        {"SYSDBA", server->user, server->password, false},
        {"the client's user", user.login().user, user.login().password, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        shownTexts.clear();
        LoginAnswer answer(c.user, c.password);
        NewClientProcess adopt(logon);
        ASSERT_TRUE(adopt.Start(QStringLiteral("ADMIN")));
        const auto code = adopt.ChooseDatabase(path);
        EXPECT_EQ(answer.asked, 1) << "the wizard asks for the login instead of taking SYSDBA's";
        if (!c.adopted) {
            EXPECT_FALSE(code);
            ASSERT_EQ(shownTexts.size(), 1);
            EXPECT_TRUE(shownTexts[0].contains(QStringLiteral("SYSDBA"))) << shownTexts[0].toStdString();
            EXPECT_EQ(clientFiles(), QStringList{});
            EXPECT_FALSE(session.Connected());
            continue;
        }
        EXPECT_EQ(code, lrFirstCall) << shownTexts.join(u'|').toStdString();
        const QStringList files = clientFiles();
        ASSERT_EQ(files.size(), 1);
        const auto file = MandantFile::Load(files[0]);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->databaseUser(), c.user);
        EXPECT_EQ(file->databasePassword(), c.password);
        const vamo::db::SplitName name = vamo::db::SplitDatabaseName(file->value(mandant_key::DatabaseName));
        EXPECT_FALSE(name.host.isEmpty());
        EXPECT_EQ(name.filePath, path);
        const QByteArray text = fileText(files[0]);
        for (const QString& secret : {QStringLiteral("SYSDBA"), server->password})
            for (const QString& form : {secret, sScramble(secret)})
                EXPECT_FALSE(text.contains(form.toLatin1())) << secret.toStdString();
    }
}

// A computer whose client library has no embedded engine (its configuration names the remote provider only): a new
// client's database goes onto the Firebird server of this computer. Made in a child process, whose client library
// reads that configuration; SYSDBA typed in the wizard is refused before anything is made, the client's own user
// is kept in the client file.
TEST_F(NewClientServer, ANewClientOnAServerIsKeptWithTheClientsOwnUserNeverWithSysdba)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    if (shippedFolder().isEmpty())
        GTEST_SKIP() << "db/MetaDaten not found";
    writeSmallMetadata();
    const ServerUser user(*server);
    vamo::test::TempDir configuration;
    {
        QFile conf(configuration.file(QStringLiteral("firebird.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("Providers = Remote\n");
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), configuration.path());
    env.insert(QString::fromLatin1(kChildRoot), dataRoot);
    env.insert(QString::fromLatin1(kChildUser), user.login().user);
    env.insert(QString::fromLatin1(kChildPassword), user.login().password);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=NewClientServer.ChildMakesNewClientsWithoutEmbeddedEngine")});
    ASSERT_TRUE(child.waitForFinished(300000));
    const QByteArray output = child.readAll();
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[       OK ]")) << output.toStdString();

    EXPECT_FALSE(QFileInfo::exists(dataRoot + QStringLiteral("Mandanten/5_Fuenf KG")));
    const auto file = MandantFile::Load(dataRoot + QStringLiteral("Mandanten/6_Sechs KG/Mandant.txt"));
    ASSERT_TRUE(file) << output.toStdString();
    EXPECT_EQ(file->databaseUser(), user.login().user);
    EXPECT_EQ(file->databasePassword(), user.login().password);
    EXPECT_FALSE(vamo::db::SplitDatabaseName(file->value(mandant_key::DatabaseName)).host.isEmpty());
    const QByteArray text = fileText(dataRoot + QStringLiteral("Mandanten/6_Sechs KG/Mandant.txt"));
    for (const QString& secret : {QStringLiteral("SYSDBA"), server->password})
        for (const QString& form : {secret, sScramble(secret)})
            EXPECT_FALSE(text.contains(form.toLatin1())) << secret.toStdString();
    // The database on the server belongs to the client's user.
    TsConnectParams params;
    params.user = user.login().user;
    params.password = user.login().password;
    TsDatabase made;
    made.Open(file->value(mandant_key::DatabaseName), params);
    EXPECT_EQ(made.SelectRow(QStringLiteral("select trim(mon$owner) from mon$database")).value(0).toString(),
              user.login().user.toUpper());
}

TEST_F(NewClientServer, ChildMakesNewClientsWithoutEmbeddedEngine)
{
    const QString root = qEnvironmentVariable(kChildRoot);
    const auto server = vamo::test::testServer();
    if (root.isEmpty() || !server)
        GTEST_SKIP() << "runs as the child of ANewClientOnAServerIsKeptWithTheClientsOwnUserNeverWithSysdba";
    dataRoot = root;
    auto env = environment();
    env.shippedDir = dataRoot; // the small metadata of the parent
    env.connect.fallbackPorts = {server->port};
    // An installation whose administrator password setting is the server's SYSDBA password.
    env.connect.defaultPassword = server->password;
    vamo::test::TempDir auxiliary;
    env.connect.auxiliaryFolder = auxiliary.path();
    LogonProcess logon(env);
    logon.LoadClientList();
    NewClientProcess wizard(logon);
    ASSERT_TRUE(wizard.Start(QStringLiteral("ADMIN")));

    // SYSDBA typed, or nothing typed and SYSDBA given when asked: refused, nothing is made.
    struct Refused {
        const char* typed;
        const char* answered;
    };
    for (const Refused& r : {Refused{"SYSDBA", ""}, Refused{"", "sysdba"}}) {
        SCOPED_TRACE(r.typed);
        LoginAnswer answer(QString::fromLatin1(r.answered), server->password);
        shownTexts.clear();
        const ClientData data{QStringLiteral("5"), QStringLiteral("Fuenf KG"), {}, {}, {}, QStringLiteral("pw"), {}};
        ASSERT_TRUE(wizard.AcceptNewClientPage(data));
        EXPECT_FALSE(wizard.CreateClientDatabase(data, QString::fromLatin1(r.typed),
                                                 r.typed[0] ? server->password : QString()));
        ASSERT_FALSE(shownTexts.isEmpty());
        EXPECT_TRUE(shownTexts[0].contains(QStringLiteral("SYSDBA"))) << shownTexts[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(dataRoot + QStringLiteral("Mandanten/5_Fuenf KG")));
    }

    const LoginAnswer none({}, {});
    const ClientData data{QStringLiteral("6"), QStringLiteral("Sechs KG"), {}, {}, {}, QStringLiteral("pw"), {}};
    ASSERT_TRUE(wizard.AcceptNewClientPage(data));
    wizard.CreateClientDatabase(data, qEnvironmentVariable(kChildUser), qEnvironmentVariable(kChildPassword));
    EXPECT_TRUE(QFileInfo::exists(dataRoot + QStringLiteral("Mandanten/6_Sechs KG/Mandant.txt")));
    EXPECT_EQ(none.asked, 0);
}

TEST_F(NewClientServer, ADatabaseOfTheEmbeddedEngineIsTakenOverWithItsLocalUserUnasked)
{
    ClientDb data;
    data.version = QStringLiteral("3.2.1");
    data.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Adm1n")}};
    const QString path = createDatabase(QStringLiteral("Alt"), QStringLiteral("BRQ.FDB"), data);
    LogonProcess logon(environment());
    logon.LoadClientList();
    LoginAnswer answer(QStringLiteral("NIEMAND"), QStringLiteral("nie"));
    NewClientProcess adopt(logon);
    ASSERT_TRUE(adopt.Start(QStringLiteral("ADMIN")));
    EXPECT_EQ(adopt.ChooseDatabase(path), lrFirstCall) << shownTexts.join(u'|').toStdString();
    EXPECT_EQ(answer.asked, 0);
    EXPECT_EQ(adopt.folder, QStringLiteral("Alt"));
    const auto file = MandantFile::Load(dataRoot + QStringLiteral("Mandanten/Alt/Mandant.txt"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->value(mandant_key::DatabaseName).isEmpty(), false);
    EXPECT_TRUE(vamo::db::SplitDatabaseName(file->value(mandant_key::DatabaseName)).filePath == path ||
                file->value(mandant_key::DatabaseName).endsWith(path));
    EXPECT_EQ(file->databaseUser(), QStringLiteral("SYSDBA"));
}

} // namespace
