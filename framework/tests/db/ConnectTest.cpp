/*
 * Tests how a database is opened, created, logged into and logged out of. Embedded tests work on
 * temporary copies of a template database, while the TCP tests need the test command's server and
 * are skipped when it is absent. Seams stand in for the login dialog, and TempDirHome moves the
 * data root so the operator list saved at logout lands in a temporary folder. The global BasisDefs
 * is set up for the logout test and reset at its end.
 */
#include "tests/LiveLockRows.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/db/Connect.h"
#include "framework/db/LoginDialog.h"
#include "framework/db/TsService.h"
#include "framework/table/Locking.h"
#include "../table/LockingSchema.h"
#include "tests/DbFixture.h"

#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Ports on which nothing listens stand in for the default ports, so the tests never reach another server.
ConnectEnvironment testEnvironment(const QString& auxFolder = {})
{
    // fallbackPorts is empty and programDir does not exist, so nothing is looked up beside the
    // program. An empty auxFolder leaves the auxiliary database at its default place, beside the
    // server's security database.
    ConnectEnvironment env;
    env.rechnerName = QStringLiteral("vamo-test-pc");
    env.programDir = QStringLiteral("/nonexistent");
    env.fallbackPorts = {};
    env.auxiliaryFolder = auxFolder;
    env.allowPrivateServer = false;
    return env;
}

// The data root moved to a temporary folder while a test runs.
struct TempDirHome {
    // qgetenv returns empty both for an unset and an empty variable, so either previous state ends
    // unset when the guard is destroyed.
    TempDirHome() : old(qgetenv("VAMO_HOME")) { qputenv("VAMO_HOME", dir.path().toLocal8Bit()); }
    ~TempDirHome()
    {
        if (old.isEmpty())
            qunsetenv("VAMO_HOME");
        else
            qputenv("VAMO_HOME", old);
    }
    // dir is declared before old, so it exists when the constructor body reads its path. It is
    // removed only after the destructor body has restored VAMO_HOME.
    vamo::test::TempDir dir;
    QByteArray old;
};

using vamo::test::TempDir;

class LoginSeam {
public:
    // The seam answers every login dialog until the guard goes out of scope; the destructor clears
    // it.
    explicit LoginSeam(LoginDialogSeam s) { setLoginDialogSeam(std::move(s)); }
    ~LoginSeam() { setLoginDialogSeam({}); }
};

TEST(ConnectDatabase, LocalNameOpensWithTheEmbeddedEngine)
{
    vamo::test::TempDir dir;
    const QString path = vamo::test::copyTemplateDatabase(dir.path());
    TsDatabase db;
    ConnectRequest req;
    req.databaseName = path;
    // A local file opens with the embedded engine, and the request comes back filled in. host is
    // taken from the environment, user defaults to SYSDBA, and the three names all equal the given
    // path.
    ASSERT_TRUE(ConnectDatabase(&db, req, testEnvironment()));
    EXPECT_TRUE(db.Connected());
    EXPECT_TRUE(req.local);
    EXPECT_EQ(req.connectedName, path);
    EXPECT_EQ(req.filePath, path);
    EXPECT_EQ(req.uncPath, path);
    EXPECT_EQ(req.host, QStringLiteral("vamo-test-pc"));
    EXPECT_EQ(req.user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(req.port, QStringLiteral("23050"));
}

TEST(ConnectDatabase, MissingLocalFileConnectsNothing)
{
    vamo::test::TempDir dir;
    ConnectRequest req;
    req.databaseName = dir.file(QStringLiteral("fehlt.fdb"));
    TsDatabase db;
    // On failure db stays closed and connectedName stays empty.
    EXPECT_FALSE(ConnectDatabase(&db, req, testEnvironment()));
    EXPECT_FALSE(db.Connected());
    EXPECT_TRUE(req.connectedName.isEmpty());
}

TEST(ConnectDatabase, EmptyNameIsBuiltFromHostPortAndPath)
{
    vamo::test::TempDir dir;
    const QString path = vamo::test::copyTemplateDatabase(dir.path());
    ConnectRequest req;
    req.host = QStringLiteral("VAMO-TEST-PC"); // this computer, whatever the case
    req.filePath = path;
    // host matches env.rechnerName regardless of case, so the request counts as local. A null
    // database pointer is accepted; only the request is filled in.
    ASSERT_TRUE(ConnectDatabase(nullptr, req, testEnvironment()));
    EXPECT_TRUE(req.local);
    EXPECT_EQ(req.connectedName, path);
}

TEST(CreateDatabase, CredentialsTravelInTheParameterBlock)
{
    vamo::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("neu.fdb"));
    // The password contains both quote kinds. The new file is then checked for dialect 1, page
    // size 4096 and character set WIN1252.
    const QString created =
        CreateDatabase(nullptr, path, QStringLiteral("SYSDBA"), QStringLiteral("it's \"x\""), false, testEnvironment());
    EXPECT_EQ(created, path);
    TsDatabase db;
    db.Open(path, vamo::test::embeddedParams());
    const QVariantList row = db.SelectRow(QStringLiteral(
        "select mon$sql_dialect, mon$page_size, (select rdb$character_set_name from rdb$database) from mon$database"));
    EXPECT_EQ(row.value(0).toInt(), 1);
    EXPECT_EQ(row.value(1).toInt(), 4096);
    EXPECT_EQ(row.value(2).toString().trimmed(), QStringLiteral("WIN1252"));
}

TEST(CreateDatabase, ExistingDatabaseGivesEmptyResultAndStaysConnected)
{
    vamo::test::TempDir dir;
    const QString path = vamo::test::copyTemplateDatabase(dir.path());
    TsDatabase db;
    // With resolving, an existing file gives an empty result yet leaves db connected to it under
    // that name.
    EXPECT_TRUE(CreateDatabase(&db, path, QStringLiteral("SYSDBA"), {}, true, testEnvironment()).isEmpty());
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.DatabaseName(), path);
    // Without resolving, creating over an existing file fails and gives the empty result too.
    EXPECT_TRUE(CreateDatabase(nullptr, path, QStringLiteral("SYSDBA"), {}, false, testEnvironment()).isEmpty());
}

TEST(CreateDatabase, ResolvedLocalNameCreatesTheFile)
{
    vamo::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("neu.fdb"));
    EXPECT_EQ(CreateDatabase(nullptr, path, QStringLiteral("SYSDBA"), {}, true, testEnvironment()), path);
    EXPECT_TRUE(QFile::exists(path));
}

TEST(DeclareUdf, OnlyFunctionsOfTheTableWithTheirEntryPoint)
{
    vamo::test::TempDatabase t;
    EXPECT_TRUE(DeclareUdf(QStringLiteral("Version"), QStringLiteral("fn_Version"), t.db()));
    EXPECT_TRUE(DeclareUdf(QStringLiteral("Version"), QStringLiteral("fn_Version"), t.db())); // dropped, declared again
    // The same name with a different entry point is refused, and so is a name carrying SQL;
    // DeclareUdfs then declares the whole table.
    EXPECT_FALSE(DeclareUdf(QStringLiteral("Version"), QStringLiteral("fn_Other"), t.db()));
    EXPECT_FALSE(DeclareUdf(QStringLiteral("x; drop table y"), QStringLiteral("fn_Version"), t.db()));
    EXPECT_TRUE(DeclareUdfs(t.db()));
}

TEST(ExecUdfSql, DeclaresTheFunctionsOnFirstFailure)
{
    vamo::test::TempDatabase t;
    // Pfad is bound from the one-element list. The row comes back as one column-name element
    // joined by ';' followed by the values, so three elements for two columns.
    const QVariantList row = ExecUdfSql(
        t.db(), QStringLiteral("select Version('FileVersion') as Version, GetUNCPath(:Pfad) as Pfad from RDB$DATABASE"),
        QStringLiteral("Pfad"), {QStringLiteral("/srv/x.fdb")});
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0].toString(), QStringLiteral("VERSION;PFAD"));
    // The access layer's reading of such a row (the helpers' text reading has the same name).
    QVariant (*const column)(const QVariantList&, const QString&) = &sVarValue;
    // sVarValue finds columns regardless of case and gives a null QVariant for a missing name.
    EXPECT_EQ(column(row, QStringLiteral("pfad")).toString(), QStringLiteral("/srv/x.fdb"));
    EXPECT_TRUE(column(row, QStringLiteral("Version")).toString().startsWith(QLatin1String("1.")));
    EXPECT_TRUE(column(row, QStringLiteral("fehlt")).isNull());
    // A failure that declaring the functions cannot cure still throws EDatabaseError.
    EXPECT_THROW(ExecUdfSql(t.db(), QStringLiteral("select nichtda from rdb$database")), EDatabaseError);
}

TEST(LoginDialog, ShowsTheNameShortenedAndReturnsTheEntries)
{
    LoginDialogData seen;
    // The seam records what the dialog would show, then enters ANNA/geheim and returns true as if
    // the operator confirmed.
    LoginSeam seam([&](LoginDialogData& d) {
        seen = d;
        d.user = QStringLiteral("ANNA");
        d.password = QStringLiteral("geheim");
        return true;
    });
    QString user = QStringLiteral("SYSDBA"), password = QStringLiteral("alt"), role;
    const QString name = QStringLiteral("/a/very/long/path/to/the/client/folder/of/the/database.fdb");
    ASSERT_TRUE(DatabaseLoginDialog(name, user, password, role));
    // The name is shortened to its first 10 characters, "..." and its last 33. The user is filled
    // in, but the given password "alt" is not shown.
    EXPECT_EQ(seen.databaseName, name.left(10) + QStringLiteral("...") + name.right(33));
    EXPECT_EQ(seen.user, QStringLiteral("SYSDBA"));
    EXPECT_TRUE(seen.password.isEmpty());
    EXPECT_EQ(user, QStringLiteral("ANNA"));
    EXPECT_EQ(password, QStringLiteral("geheim"));
}

TEST(LoginDialog, TheDialogHasItsControls)
{
    // The role field starts disabled, and setData followed by data returns the same password.
    TfrmFIBDBLoginDlg2 dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Datenbank - Anmeldung"));
    EXPECT_EQ(dlg.EdPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dlg.EdRole->isEnabled());
    dlg.setData({QStringLiteral("Local"), QStringLiteral("SYSDBA"), QStringLiteral("pw"), {}});
    EXPECT_EQ(dlg.data().password, QStringLiteral("pw"));
}

TEST(DatabaseLogout, ReleasesTheSessionClosesTheConnectionAndSavesTheOperatorList)
{
    vamo::test::TempDatabase t;
    vamo::test::createLockingSchema(t.db());
    TempDirHome home;
    TBasisDefs& defs = BasisDefs();
    // The global BasisDefs is pointed at this database and given operator MÜLLER, program
    // MUELLER_VAMO, computer PC1 and a two-line operator list.
    defs.Database = &t.db();
    defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("MÜLLER"));
    defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("MUELLER_VAMO"));
    defs.SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    defs.List(QStringLiteral("Bediener")) = QStringList{QStringLiteral("Zeile=1"), QStringLiteral("Größe=2")};
    vamo::table::RecordLocker session(t.db());
    ASSERT_TRUE(session.LockRecord(vamo::table::sessionDatei, QStringLiteral("MÜLLER")));
    // A second connection adds a lock row for the same program on PC2, which logout must leave in
    // place.
    vamo::test::LiveLockRows pc2(t.path(), vamo::test::embeddedParams());
    pc2.add(QStringLiteral("KST"), QStringLiteral("7"), QStringLiteral("MUELLER_VAMO"), QStringLiteral("PC2"));
    EXPECT_TRUE(DatabaseLogout());
    EXPECT_FALSE(t.db().Connected());
    {
        TsDatabase check;
        check.Open(t.path(), vamo::test::embeddedParams());
        // This program's rows go; the lock that the same operator's program on PC2 holds stays.
        EXPECT_EQ(check.SelectRow(QStringLiteral("select count(*) from LOCKING where RECHNER = 'PC1'")).value(0).toInt(),
                  0);
        EXPECT_EQ(check.SelectRow(QStringLiteral("select count(*) from LOCKING where RECHNER = 'PC2'")).value(0).toInt(),
                  1);
    }
    // The list is saved under the data root as Bediener/<ProgName>_<operator>.txt, with CRLF after
    // each line and encoded as Windows-1252.
    const QString file = home.dir.path() + QStringLiteral("/Bediener/") + defs.GetValue(QStringLiteral("ProgName")) +
                         QStringLiteral("_MÜLLER.txt");
    EXPECT_EQ(vamo::test::readAll(file), vamo::codec::toWin1252(QStringLiteral("Zeile=1\r\nGröße=2\r\n")));
    // A second logout without a connection returns false.
    EXPECT_FALSE(DatabaseLogout()); // not connected any more

    // An operator name that is no file name saves nothing.
    t.db().Open(t.path(), vamo::test::embeddedParams());
    // With "../x" as operator name, logout still succeeds but writes no x.txt at the data root.
    defs.SetValue(QStringLiteral("Bedname"), QStringLiteral("../x"));
    ASSERT_TRUE(session.LockRecord(vamo::table::sessionDatei, QStringLiteral("../x")));
    EXPECT_TRUE(DatabaseLogout());
    EXPECT_FALSE(QFile::exists(home.dir.path() + QStringLiteral("/x.txt")));
    // The global state is reset so later tests see no database pointer to this test's database and
    // no operator values.
    defs.Database = nullptr;
    defs.SetValue(QStringLiteral("Bedname"), QString());
    defs.SetValue(QStringLiteral("BED_PROG"), QString());
    defs.SetValue(QStringLiteral("RechnerName"), QString());
    defs.List(QStringLiteral("Bediener")).clear();
}

// ---- over TCP, against the server of the test command ----

TEST(ConnectDatabaseServer, RemoteNameResolvesThroughTheAuxiliaryDatabase)
{
    // testServer gives an empty result without a configured server, and the test is then skipped
    // with the stated reason.
    auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::TempDir aux;
    vamo::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("client.fdb"));
    // A "server:path" name makes the request remote.
    const QString name = server->server + u':' + path;
    const ConnectEnvironment env = testEnvironment(aux.path());
    ASSERT_EQ(CreateDatabase(nullptr, name, server->user, server->password, false, env), name);

    TsDatabase db;
    ConnectRequest req;
    req.databaseName = name;
    req.user = server->user;
    req.password = server->password;
    ASSERT_TRUE(ConnectDatabase(&db, req, env));
    EXPECT_TRUE(db.Connected());
    EXPECT_FALSE(req.local);
    EXPECT_EQ(req.connectedName, name);
    EXPECT_EQ(req.port, server->port);
    EXPECT_EQ(req.filePath, path);
    EXPECT_EQ(req.uncPath, path); // GetUNCPath gives the path back
    // With an auxiliary folder given, BRQSec.FDB is created there during connect.
    EXPECT_TRUE(QFile::exists(aux.file(QStringLiteral("BRQSec.FDB"))));
    db.Close();

    // An auxiliary database that cannot be made does not keep the client from opening.
    ConnectRequest again;
    again.databaseName = name;
    again.user = server->user;
    again.password = server->password;
    // A folder where the auxiliary database cannot be created still lets the client database open.
    EXPECT_TRUE(ConnectDatabase(nullptr, again, testEnvironment(QStringLiteral("/nonexistent/folder"))));
    EXPECT_EQ(again.connectedName, name);
}

TEST(ConnectDatabaseServer, AuxiliaryDatabaseLiesBesideTheSecurityDatabaseByDefault)
{
    auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    TsService svc;
    svc.Attach(server->server, server->user, server->password);
    const QString security = svc.SecurityDatabase();
    EXPECT_TRUE(security.endsWith(QLatin1String("security3.fdb"))) << security.toStdString();
    EXPECT_TRUE(svc.ServerVersion().contains(QLatin1String("3.0"))) << svc.ServerVersion().toStdString();
    svc.Detach();

    vamo::test::ServerDatabase sdb(*server);
    sdb.db().Close();
    ConnectRequest req;
    req.databaseName = sdb.name();
    req.user = server->user;
    req.password = server->password;
    ASSERT_TRUE(ConnectDatabase(nullptr, req, testEnvironment()));
    // With no auxiliary folder, BRQSec.FDB is expected in the folder of the security database path
    // the service reported.
    const QString aux = security.left(security.lastIndexOf(u'/') + 1) + QStringLiteral("BRQSec.FDB");
    EXPECT_TRUE(QFile::exists(aux)) << aux.toStdString();
}

TEST(ConnectDatabaseServer, RefusedLoginAsksUntilCancelled)
{
    auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase sdb(*server);
    sdb.db().Close();
    vamo::test::TempDir aux;

    int asked = 0;
    // Every prompt must show the server name. The first answer is still wrong, the second is
    // right, and any later call cancels, so exactly two prompts are expected.
    LoginSeam seam([&](LoginDialogData& d) {
        ++asked;
        EXPECT_EQ(d.databaseName, server->server);
        if (asked == 1) {
            d.password = QStringLiteral("still wrong");
            return true;
        }
        if (asked == 2) {
            d.password = server->password;
            return true;
        }
        return false;
    });
    ConnectRequest req;
    req.databaseName = sdb.name();
    req.user = server->user;
    req.password = QStringLiteral("wrong");
    ASSERT_TRUE(ConnectDatabase(nullptr, req, testEnvironment(aux.path())));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(req.password, server->password);

    // The next prompt raises asked to 11, which matches neither 1 nor 2, so the seam cancels at
    // once and connect gives up.
    asked = 10; // the seam now cancels
    ConnectRequest cancelled;
    cancelled.databaseName = sdb.name();
    cancelled.user = server->user;
    cancelled.password = QStringLiteral("wrong");
    EXPECT_FALSE(ConnectDatabase(nullptr, cancelled, testEnvironment(aux.path())));
    EXPECT_TRUE(cancelled.connectedName.isEmpty());
}

TEST(ConnectDatabaseServer, LoginPromptAsksForTheRefusedLogin)
{
    auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase sdb(*server);
    sdb.db().Close();
    TsConnectParams wrong = server->params();
    wrong.password = QStringLiteral("wrong");
    TsDatabase db;
    // LoginPrompt is false by default, so a refused login throws instead of asking.
    EXPECT_THROW(db.Open(sdb.name(), wrong), EDatabaseError); // no prompt by default

    LoginDialogData shown;
    LoginSeam seam([&](LoginDialogData& d) {
        shown = d;
        d.password = server->password;
        return true;
    });
    // With LoginPrompt set, Open asks the seam once. The prompt shows the user but not the refused
    // password, and the entered password ends up in db.params().
    db.LoginPrompt = true;
    db.Open(sdb.name(), wrong);
    EXPECT_TRUE(db.Connected());
    EXPECT_EQ(db.params().password, server->password);
    EXPECT_TRUE(shown.password.isEmpty());
    EXPECT_EQ(shown.user, server->user);
}

TEST(ConnectDatabaseServer, FileHeldByTheServerIsReachedOverTcpFromThisComputer)
{
    auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase sdb(*server); // stays attached: the server holds the file
    vamo::test::TempDir aux;
    ConnectEnvironment env = testEnvironment(aux.path());
    ConnectRequest req;
    req.databaseName = sdb.path(); // a local name
    req.port = server->port;
    req.user = server->user;
    req.password = server->password;
    ASSERT_TRUE(ConnectDatabase(nullptr, req, env));
    EXPECT_FALSE(req.local);
    EXPECT_EQ(req.connectedName, QStringLiteral("127.0.0.1/") + server->port + u':' + sdb.path());
}

} // namespace
