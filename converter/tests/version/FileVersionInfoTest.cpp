// The version reader: this program's own block, a block of another language, a missing file.
#include "converter/version/FileVersionInfo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace vamo::converter;

TEST(ConverterFileVersion, OwnEnglishAndMissingFiles)
{
    FileVersionInfo own;
    // The test program itself must carry a version block with the build's version and internal
    // name.
    ReadFileVersionInfo(QCoreApplication::applicationFilePath(), own);
    EXPECT_EQ(own.fileVersion, QString::fromLatin1(VAMO_VERSION));
    EXPECT_EQ(own.internalName, "vamokonv");
    EXPECT_GT(own.fileSize, 0);

    QTemporaryDir dir;
    const QString english = dir.filePath("english.bin");
    QFile f(english);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A hundred zero bytes, then a block of another language: the reader takes no version fields
    // from it, yet still gives the file's name, size and date.
    f.write(QByteArray(100, '\0') + VersionBlock("040904E4", {{"FileVersion", "9.9"}, {"ProductName", "X"}}));
    f.close();
    FileVersionInfo en;
    ReadFileVersionInfo(english, en);
    EXPECT_EQ(en.fileName, english);
    EXPECT_TRUE(en.fileVersion.isEmpty());
    EXPECT_TRUE(en.productName.isEmpty());
    EXPECT_EQ(en.fileSize, int(f.size()));
    EXPECT_TRUE(en.fileDate.isValid());

    FileVersionInfo missing;
    // The field is filled beforehand, so the missing file shows that the reader clears earlier
    // values: empty name and version, size -1, and an invalid date.
    missing.fileVersion = "alt";
    ReadFileVersionInfo(dir.filePath("gibtesnicht.exe"), missing);
    EXPECT_TRUE(missing.fileName.isEmpty());
    EXPECT_TRUE(missing.fileVersion.isEmpty());
    EXPECT_EQ(missing.fileSize, -1);
    EXPECT_FALSE(missing.fileDate.isValid());
}
