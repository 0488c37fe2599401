// The check against a client database: what it keeps of the last database, and the client folder it completes.
#include "admin/tests/logon/LogonFixture.h"

#include "admin/logon/ForcedWritesRecovery.h"
#include "framework/db/ForcedWrites.h"
#include "tests/DbFixture.h"

#include <QDir>
#include <QFileInfo>

using namespace vamo::logon;
using vamo::logon::test::ClientDb;
using vamo::logon::test::LogonFixture;

namespace {

using Next = LogonProcess::Next;

class LogonCheck : public LogonFixture {
protected:
    // A client database with a version and two operators, ADMIN and MAI, whose passwords the tests
    // log on with.
    ClientDb versioned()
    {
        ClientDb db;
        db.version = QStringLiteral("3.2.1");
        db.operators = {{QStringLiteral("ADMIN"), QStringLiteral("Adm1n")},
                        {QStringLiteral("MAI"), QStringLiteral("Mai-pw")}};
        return db;
    }
};

// The logon to A fills TakeoverPassword and AdminPasswordHash from A's database. The logon to B,
// which has neither BRQDEF nor operators, must clear both and not keep A's values.
TEST_F(LogonCheck, ACheckForgetsTheTakeoverPasswordAndAdminRowOfTheDatabaseBefore)
{
    createDatabase(QStringLiteral("A"), QStringLiteral("BRQ.FDB"), versioned());
    writeClientFile(QStringLiteral("A"), QStringLiteral("BRQ.FDB"));
    ClientDb bare; // no BRQDEF, no operators
    bare.brqdef = false;
    createDatabase(QStringLiteral("B"), QStringLiteral("BRQ.FDB"), bare);
    writeClientFile(QStringLiteral("B"), QStringLiteral("BRQ.FDB"));

    LogonProcess p(environment());
    p.LoadClientList();
    p.setCurrent(0);
    ASSERT_EQ(p.Logon(QStringLiteral("ADMIN"), QStringLiteral("Adm1n")).next, Next::Accept);
    EXPECT_EQ(p.TakeoverPassword, QStringLiteral("uebernahme"));
    EXPECT_TRUE(p.AdminPasswordHash);
    // The session is closed before the next logon.
    session.Close();

    p.setCurrent(p.rowOfFolder(QStringLiteral("B")));
    // Without operators, B's logon ends in FirstCall and shows SANMELDUNG_651.
    EXPECT_EQ(p.Logon(QStringLiteral("ADMIN"), QString()).next, Next::FirstCall);
    shownKeys.removeAll(QStringLiteral("SANMELDUNG_810")); // no operator row, no menu
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_651")});
    EXPECT_EQ(p.TakeoverPassword, QString());
    EXPECT_FALSE(p.AdminPasswordHash);
}

TEST_F(LogonCheck, TheLogonCompletesTheClientFoldersSubfolders)
{
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), versioned());
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    const QString dir = dataRoot + QStringLiteral("Mandanten/Firma/");
    // A plain file named Masken stands where that folder belongs, so creating the subfolder fails.
    const QString blocker = root.write(QStringLiteral("Mandanten/Firma/Masken"), "a file where the folder belongs");

    LogonProcess p(environment());
    p.LoadClientList();
    // Masken cannot be created: a message, Grids is not tried, the logon goes on.
    ASSERT_EQ(p.Logon(QStringLiteral("MAI"), QStringLiteral("Mai-pw")).next, Next::Accept);
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("SANMELDUNG_452")});
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("Reports")).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("Grids")));
    session.Close();

    // With the blocking file gone, the second logon creates the missing folders and shows no
    // message.
    QFile::remove(blocker);
    shownKeys.clear();
    ASSERT_EQ(p.Logon(QStringLiteral("MAI"), QStringLiteral("Mai-pw")).next, Next::Accept);
    EXPECT_EQ(shownKeys, QStringList{});
    for (const char* sub : {"Reports", "Masken", "Grids"})
        EXPECT_TRUE(QFileInfo(dir + QString::fromLatin1(sub)).isDir()) << sub;
}

// The database is switched to run without forced writes and marked as such in its folder. The
// logon must switch forced writes back on and delete the mark file.
TEST_F(LogonCheck, ALogonSwitchesForcedWritesBackOnWhereTheConverterLeftThemOff)
{
    createDatabase(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"), versioned());
    writeClientFile(QStringLiteral("Firma"), QStringLiteral("BRQ.FDB"));
    const QString folder = dataRoot + QStringLiteral("Mandanten/Firma");
    const QString database = folder + QStringLiteral("/BRQ.FDB");
    SetForcedWrites(database, vamo::test::embeddedParams(), false);
    MarkWithoutForcedWrites(folder, database);

    LogonProcess p(environment());
    p.LoadClientList();
    ASSERT_EQ(p.Logon(QStringLiteral("MAI"), QStringLiteral("Mai-pw")).next, Next::Accept);
    session.Close();
    EXPECT_TRUE(ForcedWrites(database, vamo::test::embeddedParams()));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(ForcedWritesMarkName)));
}

} // namespace
