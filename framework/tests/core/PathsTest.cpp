#include "framework/core/Paths.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace vamo;

TEST(Paths, JoinAndStoredPaths)
{
    EXPECT_EQ(paths::join("a", "b.txt"), "a/b.txt");
    EXPECT_EQ(paths::join("a/", "b.txt"), "a/b.txt");
    EXPECT_EQ(paths::join("", "b.txt"), "b.txt");
    EXPECT_EQ(paths::fromStored("Mandanten\\Muster\\Mandant.txt"), "Mandanten/Muster/Mandant.txt");
    EXPECT_EQ(paths::withSlash("x"), "x/");
}

TEST(Paths, LookupIgnoresCaseAndKeepsOrder)
{
    test::TempDir client, root, shipped;
    shipped.write("Sprachen/VAMO.DEU.TXT", "shipped");
    root.write("sprachen/vamo.deu.txt", "root");
    EXPECT_EQ(paths::lookup({client.path(), root.path(), shipped.path()}, "Sprachen\\VAMO.DEU.TXT"),
              root.path() + "/sprachen/vamo.deu.txt");
    EXPECT_EQ(paths::lookup({client.path(), shipped.path()}, "SPRACHEN/Vamo.Deu.Txt"),
              shipped.path() + "/Sprachen/VAMO.DEU.TXT");
    EXPECT_FALSE(paths::lookup({client.path()}, "Sprachen/VAMO.DEU.TXT").has_value());
}

TEST(Paths, AFolderWithoutMatchingFilesDoesNotHideTheShippedOne)
{
    test::TempDir root, shipped;
    QDir().mkpath(root.path() + "/MetaDaten"); // created empty by a first start
    root.write("MetaDaten/notiz.txt", "no metadata");
    shipped.write("MetaDaten/brq_system.META", "x");
    const QStringList bases{root.path(), shipped.path()};
    EXPECT_EQ(paths::lookupFolder(bases, "MetaDaten", {"*.meta"}), shipped.path() + "/MetaDaten");
    root.write("MetaDaten/eigen.meta", "y");
    EXPECT_EQ(paths::lookupFolder(bases, "metadaten", {"*.meta"}), root.path() + "/MetaDaten");
    EXPECT_FALSE(paths::lookupFolder(bases, "MetaDaten", {"*.xml"}).has_value());
}

TEST(Paths, DataRootFollowsVamoHome)
{
    test::TempDir home;
    const QByteArray runHome = qgetenv("VAMO_HOME");
    qputenv("VAMO_HOME", home.path().toLocal8Bit());
    EXPECT_EQ(paths::dataRoot(), home.path() + "/");
    qputenv("VAMO_HOME", runHome);
}

TEST(Paths, SafeFileNames)
{
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "x\ny"})
        EXPECT_FALSE(paths::isSafeFileName(bad)) << bad;
    for (const char* good : {"ADMIN", "Müller", "a.b", "..x"})
        EXPECT_TRUE(paths::isSafeFileName(QString::fromUtf8(good))) << good;
}

// The tests' data root is one of their run, never the folder of a program (for the program tests, the build's
// program folder, where the user's own program started without VAMO_HOME keeps its operators and clients).
TEST(Paths, TestsKeepOutOfTheProgramFoldersDataRoot)
{
    EXPECT_NE(paths::dataRoot(), paths::executableDir());
    EXPECT_FALSE(paths::dataRoot().startsWith(qEnvironmentVariable("VAMO_BUILD_DIR") + u'/'));
}

// The tests leave the user's own settings as they are: the settings file and the file dialogs' history of a test
// program lie in folders of its run.
TEST(Paths, TestsKeepOutOfTheUsersSettings)
{
    const QString userConfig = QDir::homePath() + QStringLiteral("/.config");
    EXPECT_FALSE(QSettings(QStringLiteral("BRQ"), QStringLiteral("VAMO")).fileName().startsWith(userConfig));
    EXPECT_FALSE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(userConfig));
}
