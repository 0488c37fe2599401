/*
 * Tests the client file layer: how a database name written in Mandant.txt is resolved against the
 * client folder, which folders ListClients counts as clients, and how MandantFile reads, changes,
 * saves and restricts the file. Save's return value says whether the text was written, and the
 * tests check it next to the file's content and permissions.
 */
#include "admin/logon/ClientFile.h"
#include "admin/logon/NameValueFile.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vamo::logon;
using vamo::test::TempDir;

namespace {

// One table row: the name as written, the expected name, and the expected keepsWritten.
struct ResolveCase {
    const char* written;
    const char* expected;
    bool keeps;
};

class ResolveClientDatabaseNameCases : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveClientDatabaseNameCases, MakesTheWrittenNameUsable)
{
    const auto& c = GetParam();
    const ResolvedDatabaseName r = ResolveClientDatabaseName(QString::fromLatin1(c.written), QStringLiteral("/d/Mandanten"),
                                                             QStringLiteral("/d/Mandanten/Firma"));
    EXPECT_EQ(r.name, QString::fromLatin1(c.expected));
    EXPECT_EQ(r.keepsWritten, c.keeps);
}

// Relative names, with backslashes or slashes, resolve against the client folder
// /d/Mandanten/Firma, so ..\Firma\BRQ.GDB and BRQ.GDB both give /d/Mandanten/Firma/BRQ.GDB, and
// these rows expect keepsWritten true. Absolute, drive and server names come back unchanged with
// keepsWritten false.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveClientDatabaseNameCases,
    ::testing::Values(ResolveCase{"..\\Firma\\BRQ.GDB", "/d/Mandanten/Firma/BRQ.GDB", true},
                      ResolveCase{"../Andere/BRQ.FDB", "/d/Mandanten/Andere/BRQ.FDB", true},
                      ResolveCase{"BRQ.GDB", "/d/Mandanten/Firma/BRQ.GDB", true},
                      ResolveCase{"/srv/daten/BRQ.FDB", "/srv/daten/BRQ.FDB", false},
                      ResolveCase{"C:\\Daten\\BRQ.GDB", "C:\\Daten\\BRQ.GDB", false},
                      ResolveCase{"server/3050:/srv/BRQ.FDB", "server/3050:/srv/BRQ.FDB", false},
                      ResolveCase{"server:BRQ.FDB", "server:BRQ.FDB", false}));

// Creates the folder and writes its Mandant.txt with the given text.
void makeClient(const QString& mandanten, const QString& folder, const QByteArray& text)
{
    QDir().mkpath(mandanten + u'/' + folder);
    QFile f(mandanten + u'/' + folder + QStringLiteral("/Mandant.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

TEST(ClientList, ListsFoldersWithAClientFileOnly)
{
    TempDir root;
    const QString m = root.path() + QStringLiteral("/Mandanten");
    // Keys match whatever their case, and both CRLF and LF line ends are read.
    makeClient(m, QStringLiteral("Zeta"), "Mandname=2_Zeta\r\nDatabaseName=/srv/z.fdb\r\n");
    makeClient(m, QStringLiteral("Alpha"), "MANDNAME=1_Alpha\nDATABASENAME=BRQ.GDB\n");
    // The hidden folder .x and the folder Leer without a Mandant.txt are expected to be left out.
    makeClient(m, QStringLiteral(".x"), "Mandname=hidden\r\nDatabaseName=a.fdb\r\n");
    QDir().mkpath(m + QStringLiteral("/Leer"));

    const QList<ClientEntry> list = ListClients(m);
    ASSERT_EQ(list.size(), 2);
    // With a relative database name the entry carries the folder joined with the name,
    // Alpha\BRQ.GDB; with an absolute name the Caption is the name itself.
    EXPECT_EQ(list[0], (ClientEntry{QStringLiteral("Alpha"), QStringLiteral("1_Alpha"), QStringLiteral("BRQ.GDB"),
                                    QStringLiteral("Alpha\\BRQ.GDB"), m + QStringLiteral("/Alpha/Mandant.txt")}));
    EXPECT_EQ(list[1].MandPfad, QStringLiteral("Zeta"));
    EXPECT_EQ(list[1].Caption, QStringLiteral("/srv/z.fdb"));
    // A missing Mandanten folder gives an empty list.
    EXPECT_TRUE(ListClients(root.path() + QStringLiteral("/fehlt")).isEmpty());
}

TEST(ClientFileWrite, RewritesOnlyWhenChangedAndKeepsUnknownKeys)
{
    TempDir root;
    const QString path = root.write(QStringLiteral("Mandant.txt"),
                                    "Mandname=1_Alt\r\nVAMO_DesktopColor=clRed\r\nDatabaseName=BRQ.GDB\r\n");
    auto file = MandantFile::Load(path);
    ASSERT_TRUE(file);
    // Lookup ignores the key's case.
    EXPECT_EQ(file->value(QStringLiteral("MANDNAME")), QStringLiteral("1_Alt"));
    EXPECT_FALSE(file->Save(path)); // nothing changed

    // The lowercase key replaces the existing Mandname line in place and keeps its spelling. A new
    // key is appended at the end, and the unknown VAMO_DesktopColor line stays.
    file->setValue(QStringLiteral("mandname"), QStringLiteral("1_Neu"));
    file->setValue(mandant_key::DbUncPfad, QStringLiteral("/srv/BRQ.GDB"));
    EXPECT_TRUE(file->Save(path));
    EXPECT_EQ(vamo::test::readAll(path),
              "Mandname=1_Neu\r\nVAMO_DesktopColor=clRed\r\nDatabaseName=BRQ.GDB\r\nDBUNCPFAD=/srv/BRQ.GDB\r\n");
    EXPECT_FALSE(file->Save(path));
}

TEST(ClientFileWrite, CredentialsAreScrambledAndReadBack)
{
    TempDir root;
    MandantFile file;
    file.setDatabaseCredentials(QStringLiteral("SYSDBA"), QStringLiteral("Pässwort"));
    // The stored password differs from the plain text; databasePassword gets it back after a save
    // and a load, non-ASCII characters included.
    EXPECT_NE(file.value(mandant_key::DbPassword), QStringLiteral("Pässwort"));
    const QString path = root.file(QStringLiteral("Mandant.txt"));
    file.Save(path);
    const auto back = MandantFile::Load(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->databaseUser(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(back->databasePassword(), QStringLiteral("Pässwort"));
}

TEST(ClientFileWrite, IsReadableByItsOwnerOnly)
{
    // The file holds the database password: nobody but its owner reads it, not even the owner's group.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    TempDir root;
    const QString created = root.file(QStringLiteral("neu.txt"));
    MandantFile file({QStringLiteral("Mandname=1_A")});
    EXPECT_TRUE(file.Save(created));
    EXPECT_EQ(QFile::permissions(created) & 0x7077, ownerOnly);

    // An existing file open to others or to the group (as older programs wrote it) is closed to them, whether its
    // text changes or not.
    const QString existing = root.write(QStringLiteral("alt.txt"), "Mandname=1_A\r\n");
    QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    // Save reports false because the text is unchanged, yet the permissions are still narrowed.
    EXPECT_FALSE(file.Save(existing));
    EXPECT_EQ(QFile::permissions(existing) & 0x7077, ownerOnly);
    QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    EXPECT_FALSE(file.Save(existing));
    EXPECT_EQ(QFile::permissions(existing) & 0x7077, ownerOnly);
    QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    file.setValue(QStringLiteral("X"), QStringLiteral("1"));
    // With a changed value Save reports true, and the file is again owner-only.
    EXPECT_TRUE(file.Save(existing));
    EXPECT_EQ(QFile::permissions(existing) & 0x7077, ownerOnly);
}
