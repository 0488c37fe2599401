// A client that lives on a Firebird server, converted again from a workstation: the run goes into the database the
// client file names, with the client's own database user, and the workstation keeps no database of its own. One
// workstation put the client on the server (its old local file renamed, or, as an older put left it, still in
// place); the other was pointed at it and holds only the client file. A client file that names SYSDBA is refused
// with the reason before anything is asked.
#include "admin/logon/ClientFile.h"
#include "admin/newclient/ServerClient.h"
#include "converter/tests/ClientFigures.h"
#include "converter/tests/wizard/WizardRun.h"
#include "tests/DbFixture.h"
#include "tests/ServerUser.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vamo::converter;

namespace serverconversion {

using test::demoClientFolder;
using test::demoClientFolderOf;
using test::demoDataRoot;
using test::WizardRun;

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList figures(const QString& database, const TsConnectParams& params)
{
    TsDatabase db;
    db.Open(database, params);
    return test::clientFigures([&db](const QString& sql) { return db.SelectRow(sql); });
}

} // namespace serverconversion

using namespace serverconversion;

TEST(ConverterServerClient, AClientOnAServerIsConvertedThereWithItsOwnUser)
{
    const auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();

    // The client converted on the first workstation, then put on the server by its own user.
    QTemporaryDir firstDir, secondDir, serverFolder;
    const QString first = demoDataRoot(firstDir);
    {
        WizardRun c(first);
        const QStringList lines = c.run();
        ASSERT_EQ(lines.value(lines.size() - 1), "Konvertierung erfolgreich beendet.") << lines.join('\n').toStdString();
    }
    const QString local = demoClientFolderOf(first) + "/BRQ.GDB";
    const QStringList clean = figures(local, vamo::test::embeddedParams());
    ASSERT_TRUE(clean.value(0).startsWith("K_BUCH=")) << clean.join('\n').toStdString();
    const QString onServer = server->server + u':' + serverFolder.path() + "/demo.fdb";
    const vamo::test::ServerUser user(*server, true, QStringLiteral("KONV"));
    QString kept;
    ASSERT_EQ(vamo::newclient::PutClientOnServer(first, demoClientFolder, onServer, user.login(), &kept), QString());
    // The copied local file no longer passes for the client's database: renamed, the client as it was.
    EXPECT_FALSE(QFileInfo::exists(local));
    EXPECT_TRUE(kept.startsWith(local + ".vor_server_")) << kept.toStdString();
    EXPECT_EQ(figures(kept, vamo::test::embeddedParams()), clean);

    // The second workstation holds only the client file.
    const QString second = demoDataRoot(secondDir);
    ASSERT_EQ(vamo::newclient::UseServerDatabase(second, demoClientFolder, onServer, user.login()), QString());

    struct Case {
        const char* name;
        QString root;
        bool oldLocalFileInPlace; // as a put-on-server before the rename left it
    };
    const Case cases[] = {{"the workstation pointed at the server", second, false},
                          {"the workstation that put the client on the server", first, false},
                          {"that workstation with its old local file still in place", first, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = demoClientFolderOf(c.root);
        if (c.oldLocalFileInPlace) {
            ASSERT_TRUE(QFile::copy(kept, folder + "/BRQ.GDB"));
        }
        const QStringList entries = QDir(folder).entryList(QDir::Files, QDir::Name);
        const QByteArray clientFile = fileBytes(folder + "/Mandant.txt");
        const QByteArray oldLocal = fileBytes(folder + "/BRQ.GDB");
        // The postings on the server are gone: the run must bring them back there.
        {
            TsDatabase db;
            db.Open(onServer, user.params());
            db.ExecuteImmediate("delete from K_BUCH");
        }
        ASSERT_NE(figures(onServer, user.params()), clean);

        WizardRun c2(c.root);
        const QStringList lines = c2.run();
        EXPECT_EQ(lines.value(lines.size() - 1), "Konvertierung erfolgreich beendet.") << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains("Datenbank des Mandanten: " + onServer)) << lines.join('\n').toStdString();
        EXPECT_EQ(figures(onServer, user.params()), clean);
        // Nothing of the client is made on the workstation, its client file still names the server and the
        // client's user, and an old local file stays as it was.
        EXPECT_EQ(fileBytes(folder + "/Mandant.txt"), clientFile);
        EXPECT_EQ(fileBytes(folder + "/BRQ.GDB"), oldLocal);
        // (What a run writes beside the client: its protocol and the ILV postings' files.)
        const auto ownFiles = [](QStringList names) {
            names.removeIf([](const QString& n) { return n == "VamoKonvertProtokoll.txt" || n.startsWith("ILV "); });
            return names;
        };
        EXPECT_EQ(ownFiles(QDir(folder).entryList(QDir::Files, QDir::Name)), ownFiles(entries));
        const auto file = vamo::logon::MandantFile::Load(folder + "/Mandant.txt");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->value(vamo::logon::mandant_key::DatabaseName), onServer);
        EXPECT_EQ(file->databaseUser(), user.login().user);
        if (c.oldLocalFileInPlace)
            QFile::remove(folder + "/BRQ.GDB");
    }

    // A client file that names SYSDBA (or no user) for the server: refused with the reason before any question,
    // nothing converted or written; the administrator's typed login of the client's user converts it.
    const QString folder = demoClientFolderOf(second);
    struct Login {
        const char* name;
        QString storedUser, storedPassword;
        QString typedUser, typedPassword;
        bool converted;
    };
    const Login logins[] = {
        {"SYSDBA stored", server->user, server->password, {}, {}, false},
        {"no user stored", {}, {}, {}, {}, false},
        {"SYSDBA stored, the client's user typed", server->user, server->password, user.login().user,
         user.login().password, true},
    };
    for (const Login& l : logins) {
        SCOPED_TRACE(l.name);
        auto file = vamo::logon::MandantFile::Load(folder + "/Mandant.txt");
        ASSERT_TRUE(file);
        file->setDatabaseCredentials(l.storedUser, l.storedPassword);
        file->Save(folder + "/Mandant.txt");
        const QByteArray clientFile = fileBytes(folder + "/Mandant.txt");
        {
            TsDatabase db;
            db.Open(onServer, user.params());
            db.ExecuteImmediate("delete from K_BUCH");
        }
        WizardRun c(second);
        c.dbUser = l.typedUser;
        c.dbPassword = l.typedPassword;
        const QStringList lines = c.run();
        EXPECT_EQ(fileBytes(folder + "/Mandant.txt"), clientFile);
        EXPECT_FALSE(QFileInfo::exists(folder + "/BRQ.GDB"));
        if (l.converted) {
            EXPECT_EQ(lines.value(lines.size() - 1), "Konvertierung erfolgreich beendet.")
                << lines.join('\n').toStdString();
            EXPECT_EQ(figures(onServer, user.params()), clean);
            continue;
        }
        ASSERT_EQ(c.asked.size(), 1) << c.asked.join('\n').toStdString();
        EXPECT_TRUE(c.asked[0].contains("liegt auf einem Server (" + onServer + ")")) << c.asked[0].toStdString();
        EXPECT_TRUE(c.asked[0].contains("Datenbank Zugangsdaten")) << c.asked[0].toStdString();
        EXPECT_TRUE(c.asked[0].contains("Es wurde nichts konvertiert.")) << c.asked[0].toStdString();
        EXPECT_NE(figures(onServer, user.params()), clean);
    }
}
