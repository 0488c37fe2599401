/*
 * Tests the design list of Key=Value lines used by the main window, matching keys without regard
 * to case. designWithDefaults adds the keys the window needs, normalisedColorText stores colours
 * as names or $-hex text, and zoomOf and skinChoiceOf read keys made per computer.
 * setDesignFileValues rereads the file and changes only the given keys before writing CRLF lines,
 * so writers holding stale copies keep each other's keys. changedValues picks the keys a writer
 * should pass, and storedPictureValue and designPicturePath convert picture paths relative to the
 * design folder.
 */
#include "admin/logon/NameValueFile.h"
#include "framework/core/Errors.h"
#include "shell/design/DesignFile.h"
#include "tests/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vamo::design;
using vamo::logon::LineValue;

namespace {

// Splits a bar-separated literal into lines and drops empty pieces, so "A=1|B=2" gives two lines.
QStringList lines(const char* text) { return QString::fromLatin1(text).split(QLatin1Char('|'), Qt::SkipEmptyParts); }

} // namespace

// A list without the keys the main window needs gets its defaults; values that are set stay.
TEST(DesignFile, DefaultsFillOnlyMissingKeys)
{
    // With no lines, all five defaults appear in this order, with their picture names built from
    // the program name VAMO.
    const QStringList empty = designWithDefaults({}, QStringLiteral("VAMO"));
    EXPECT_EQ(empty, QStringList({QStringLiteral("AnmeldeLogo=VAMO_AnmeldeLogo.bmp"), QStringLiteral("Mandantenanzeige=1"),
                                  QStringLiteral("ImageList=VAMO_ImageList.bmp"),
                                  QStringLiteral("DESKTOPLOGO=VAMO_Desktoplogo.bmp"), QStringLiteral("DesktopColor=clBtnFace")}));

    // Lower-case keys count as present and keep their values; desktopcolor=255 stays under its own
    // spelling but is normalised to clRed.
    const QStringList set = designWithDefaults(lines("X=1|mandantenanzeige=0|desktopcolor=255|ImageList=eigen.bmp"),
                                               QStringLiteral("VAMO"));
    EXPECT_EQ(set.first(), QStringLiteral("X=1"));
    EXPECT_EQ(LineValue(set, QStringLiteral("Mandantenanzeige")), QStringLiteral("0"));
    EXPECT_EQ(LineValue(set, QStringLiteral("ImageList")), QStringLiteral("eigen.bmp"));
    EXPECT_EQ(set.filter(QStringLiteral("desktopcolor="), Qt::CaseInsensitive), QStringList{QStringLiteral("desktopcolor=clRed")});
}

TEST(DesignFile, ColourTextsAreNormalised)
{
    // Numbers are read as colour values: 255 gives clRed, 16711680 gives clBlue, and 1193046
    // equals $00123456. Blank or unknown text falls back to clBtnFace, and a value without a name
    // is kept as $-hex text.
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"255", "clRed"},           {"$000000FF", "clRed"},   {"16711680", "clBlue"},   {"clBtnFace", "clBtnFace"},
        {"clYellow", "clYellow"},   {"", "clBtnFace"},        {"  ", "clBtnFace"},      {"Quatsch", "clBtnFace"},
        {"$00123456", "$00123456"}, {"1193046", "$00123456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalisedColorText(QString::fromLatin1(c.text)), QString::fromLatin1(c.stored)) << c.text;
}

TEST(DesignFile, ZoomPerComputerCountsZeroAndMissingAs100)
{
    // The ZOOM_ prefix and the computer name match in any case; 0, text that is not a number, a
    // negative value and a missing key all read as 100.
    const QStringList design = lines("ZOOM_PC1=125|zoom_pc2=0|ZOOM_PC3=abc|ZOOM_PC4=-50|ZOOM_pc5=200");
    const struct {
        const char* computer;
        int zoom;
    } cases[] = {{"PC1", 125}, {"pc1", 125}, {"PC2", 100}, {"PC3", 100}, {"PC4", 100}, {"PC5", 200}, {"PC9", 100}};
    for (const auto& c : cases)
        EXPECT_EQ(zoomOf(design, QString::fromLatin1(c.computer)), c.zoom) << c.computer;
}

TEST(DesignFile, SkinValueSwitchesByTheTextAfterTheBar)
{
    // A skin value is a file name with an optional bar and switch: 0 or AUS in any case turns the
    // skin off, while nothing, an empty switch or 1 leaves it on; an empty value gives no file and
    // off.
    const struct {
        const char* value;
        const char* file;
        bool on;
    } cases[] = {
        {"Blau.skn", "Blau.skn", true},     {"Blau.skn|0", "Blau.skn", false}, {"Blau.skn|AUS", "Blau.skn", false},
        {"Blau.skn|aus", "Blau.skn", false}, {"Blau.skn|", "Blau.skn", true},   {"Blau.skn|1", "Blau.skn", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        const QStringList design{QStringLiteral("Design_PC1=") + QString::fromLatin1(c.value)};
        EXPECT_EQ(skinChoiceOf(design, QStringLiteral("pc1")), (SkinChoice{QString::fromLatin1(c.file), c.on})) << c.value;
    }
    EXPECT_EQ(skinChoiceOf({}, QStringLiteral("PC1")), SkinChoice{});
    // skinValue adds the bar only when the skin is off, so reading the value back restores the
    // same choice.
    EXPECT_EQ(skinValue(QStringLiteral("Blau.skn"), true), QStringLiteral("Blau.skn"));
    EXPECT_EQ(skinValue(QStringLiteral("Blau.skn"), false), QStringLiteral("Blau.skn|0"));
}

// Two windows (or two computers) with stale copies of the list write one after the other: each sets only its
// own keys, so neither loses the other's line, and unknown keys keep their place.
TEST(DesignFile, TwoWritersKeepEachOthersKeys)
{
    vamo::test::TempDir dir;
    const QString path = designFilePath(dir.path(), QStringLiteral("VAMO"));
    // The file lies in the Design subfolder and is named after the program.
    EXPECT_EQ(path, dir.file(QStringLiteral("Design/VAMO_Design.txt")));
    QDir().mkpath(dir.file(QStringLiteral("Design")));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("DesktopColor=clRed\r\nFremd=bleibt\r\nzoom_pc1=100\r\n");
    }
    // Each call rereads the file. ZOOM_PC1 lands on the existing zoom_pc1 line and keeps its
    // spelling, the new Design_PC2 key goes at the end, and DesktopColor changes in place.
    setDesignFileValues(path, {{QStringLiteral("ZOOM_PC1"), QStringLiteral("125")}});
    setDesignFileValues(path, {{QStringLiteral("Design_PC2"), QStringLiteral("Grau.skn|0")}});
    const QStringList written = setDesignFileValues(path, {{QStringLiteral("DesktopColor"), QStringLiteral("clBlue")}});
    const QStringList expected{QStringLiteral("DesktopColor=clBlue"), QStringLiteral("Fremd=bleibt"),
                               QStringLiteral("zoom_pc1=125"), QStringLiteral("Design_PC2=Grau.skn|0")};
    EXPECT_EQ(written, expected);
    // The raw bytes end every line with CRLF, and reading the lines back gives the same four
    // lines.
    EXPECT_EQ(vamo::logon::ReadLinesFile(path).value_or(QStringList()).mid(0, 4), expected);
    EXPECT_EQ(vamo::test::readAll(path),
              QByteArray("DesktopColor=clBlue\r\nFremd=bleibt\r\nzoom_pc1=125\r\nDesign_PC2=Grau.skn|0\r\n"));
}

TEST(DesignFile, WriterCreatesAMissingFileAndItsFolder)
{
    vamo::test::TempDir dir;
    // The folder neu does not exist yet; the write creates it together with its Design subfolder.
    const QString path = designFilePath(dir.file(QStringLiteral("neu")), QStringLiteral("VAMO"));
    setDesignFileValues(path, {{QStringLiteral("ZOOM_PC1"), QStringLiteral("150")}});
    EXPECT_EQ(vamo::test::readAll(path), QByteArray("ZOOM_PC1=150\r\n"));
}

TEST(DesignFile, ChangedValuesNameNewAndChangedKeys)
{
    // Compared with the old list, a=1 differs only in the case of its key and C is unchanged, so
    // neither is reported; B carries its new value and D is new.
    const KeyValues changed = changedValues(lines("A=1|B=2|C=3"), lines("a=1|B=5|C=3|D=4"));
    EXPECT_EQ(changed, (KeyValues{{QStringLiteral("B"), QStringLiteral("5")}, {QStringLiteral("D"), QStringLiteral("4")}}));
}

TEST(DesignFile, PicturesInTheDesignFolderAreStoredByName)
{
    vamo::test::TempDir dir;
    const QString design = dir.file(QStringLiteral("Design"));
    // A picture in the design folder, also one found through another case of the folder name, is
    // stored by its file name; a picture elsewhere keeps its full path.
    EXPECT_EQ(storedPictureValue(design + QStringLiteral("/Logo.bmp"), design), QStringLiteral("Logo.bmp"));
    EXPECT_EQ(storedPictureValue(dir.file(QStringLiteral("DESIGN/Logo.bmp")), design), QStringLiteral("Logo.bmp"));
    EXPECT_EQ(storedPictureValue(dir.file(QStringLiteral("Bilder/Logo.bmp")), design), dir.file(QStringLiteral("Bilder/Logo.bmp")));
    EXPECT_EQ(designPicturePath(QStringLiteral("Logo.bmp"), design), design + QStringLiteral("/Logo.bmp"));
    // Backslashes in a full path become slashes, and an empty value stays empty.
    EXPECT_EQ(designPicturePath(QStringLiteral("C:\\Bilder\\Logo.bmp"), design), QStringLiteral("C:/Bilder/Logo.bmp"));
    EXPECT_EQ(designPicturePath(QString(), design), QString());
}
