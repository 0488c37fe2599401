// The login of a reorganisation started without one (the reorganisation form from the menu): the client file's for
// the client's database, else the embedded engine's local login; a database on a server is never opened with
// SYSDBA and the configured administrator password in place of none, the login dialog asks.
#include "admin/logon/ClientFile.h"
#include "admin/reorg/Reorg.h"
#include "admin/tests/reorg/QStringPrint.h"
#include "framework/core/BasisDefs.h"
#include "framework/db/LoginDialog.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using vamo::reorg::TReorg;

namespace {

// A database user of the server (not SYSDBA), removed again at the end.
class ServerUser {
public:
    explicit ServerUser(const vamo::test::TestServer& server)
        : admin_(server), name_(QStringLiteral("REORG_%1").arg(QCoreApplication::applicationPid())),
          password_(QStringLiteral("Reo-%1").arg(QCoreApplication::applicationPid()))
    {
        admin_.db().ExecuteImmediate(QStringLiteral("create user %1 password '%2'").arg(name_, password_));
    }
    ~ServerUser()
    {
        try {
            admin_.db().ExecuteImmediate(QStringLiteral("drop user %1").arg(name_));
        } catch (const EVamo&) {
        }
    }
    const QString& name() const { return name_; }
    const QString& password() const { return password_; }

private:
    vamo::test::ServerDatabase admin_;
    QString name_;
    QString password_;
};

// The settings the run reads, put back at the end.
class SavedSettings {
public:
    SavedSettings()
        : databaseName_(BasisDefs().GetValue(QStringLiteral("Databasename"))),
          adminPassword_(BasisDefs().GetValue(QStringLiteral("DBAdminPasswort"))),
          client_(BasisDefs().List(QStringLiteral("Mandant")))
    {
    }
    ~SavedSettings()
    {
        BasisDefs().SetValue(QStringLiteral("Databasename"), databaseName_);
        BasisDefs().SetValue(QStringLiteral("DBAdminPasswort"), adminPassword_);
        BasisDefs().List(QStringLiteral("Mandant")) = client_;
        setLoginDialogSeam({});
    }

private:
    QString databaseName_;
    QString adminPassword_;
    QStringList client_;
};

TEST(ReorgLogin, WithoutALoginTheRunTakesTheClientsOrAsksAndNeverSysdbaOnAServer)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    const SavedSettings saved;
    // An installation whose administrator password setting is the server's SYSDBA password.
    BasisDefs().SetValue(QStringLiteral("DBAdminPasswort"), server->password);
    vamo::test::ServerDatabase onServer(*server);
    vamo::test::TempDatabase embedded;
    embedded.db().Close();
    const ServerUser user(*server);

    struct Case {
        const char* name;
        QString database;
        bool clientsDatabase; // the logged-on client's ("Databasename", its client file in the list "Mandant")
        int asked;            // how often the login dialog is asked
        QString connectedAs;
    };
    const Case cases[] = {
        {"server, another database", onServer.name(), false, 1, user.name()},
        {"server, the client's database", onServer.name(), true, 0, user.name()},
        {"embedded engine", embedded.path(), false, 0, QStringLiteral("SYSDBA")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vamo::logon::MandantFile client;
        client.setValue(vamo::logon::mandant_key::DatabaseName, c.database);
        client.setDatabaseCredentials(user.name(), user.password());
        BasisDefs().List(QStringLiteral("Mandant")) = c.clientsDatabase ? client.lines() : QStringList();
        BasisDefs().SetValue(QStringLiteral("Databasename"), c.clientsDatabase ? c.database : QString());
        int asked = 0;
        setLoginDialogSeam([&](LoginDialogData& d) {
            ++asked;
            d.user = user.name();
            d.password = user.password();
            return true;
        });
        TReorg reorg;
        reorg.DatabaseName = c.database;
        ASSERT_TRUE(reorg.Connect());
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(reorg.database().SelectRow(QStringLiteral("select trim(current_user) from rdb$database"))
                      .value(0)
                      .toString(),
                  c.connectedAs);
        EXPECT_EQ(reorg.DBUser.toUpper(), c.connectedAs);
        reorg.database().Close();
    }
}

} // namespace
