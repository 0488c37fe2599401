// The operator settings: the operator file's keys as the settings form shows them, and its language list.
#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorSettings.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>
#include <functional>

using namespace vamo::logon;

namespace {

struct ReadCase {
    const char* name;
    // Splitting with SkipEmptyParts turns "" into an empty list.
    const char* file; // lines separated by "|"
    OperatorSettings expected;
};

class ReadingTheOperatorFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadingTheOperatorFile, GivesTheShownValues)
{
    const QStringList lines = QString::fromLatin1(GetParam().file).split(u'|', Qt::SkipEmptyParts);
    EXPECT_EQ(ReadOperatorSettings(lines), GetParam().expected);
}

// These are the values read from an empty file: clLime highlight, clInfoBk tree, language DEU, 7
// live days and every flag false.
const OperatorSettings defaults{false, false, QStringLiteral("clLime"), QStringLiteral("clInfoBk"),
                                QStringLiteral("DEU"), false, 7};

// Each case starts from the defaults and names only the fields it changes.
OperatorSettings with(std::function<void(OperatorSettings&)> change)
{
    OperatorSettings s = defaults;
    change(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadingTheOperatorFile,
    ::testing::Values(
        ReadCase{"Empty", "", defaults},
        ReadCase{"NoColourNames", "StdHighColor=Quatsch|StdTreeColor=|LiveTage=abc", defaults},
        ReadCase{"AllSet",
                 "SaveMainWindowSize=1|SaveWindowSize=1|StdHighColor=clRed|StdTreeColor=clYellow|Sprache=ENG|"
                 "LiveUpdate=1|LiveTage=14",
                 OperatorSettings{true, true, QStringLiteral("clRed"), QStringLiteral("clYellow"), QStringLiteral("ENG"),
                                  true, 14}},
        ReadCase{"SystemColoursAndNumbers", "StdHighColor=255|StdTreeColor=clBtnFace",
                 with([](OperatorSettings& s) {
                     // A numeric highlight value is shown by its colour name: 255 reads as clRed.
                     s.highColor = QStringLiteral("clRed");
                     // The system colour name clBtnFace is kept as it was written.
                     s.treeColor = QStringLiteral("clBtnFace");
                 })},
        ReadCase{"OnlyOneCounts", "SaveMainWindowSize=J|LiveUpdate=0|stdhighcolor=CLAQUA",
                 with([](OperatorSettings& s) { s.highColor = QStringLiteral("clAqua"); })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OperatorSettingsFile, StoringKeepsOtherKeys)
{
    QStringList file{QStringLiteral("MandPfad=Firma"), QStringLiteral("SYMBOLLEISTE=0")};
    // Only the language changes here, yet storing must leave the other keys' lines in place.
    StoreOperatorSettings(file, with([](OperatorSettings& s) { s.sprache = QStringLiteral("ENG"); }));
    EXPECT_EQ(LineValue(file, QStringLiteral("MandPfad")), QStringLiteral("Firma"));
    EXPECT_EQ(LineValue(file, QStringLiteral("SYMBOLLEISTE")), QStringLiteral("0"));
    EXPECT_EQ(ReadOperatorSettings(file).sprache, QStringLiteral("ENG"));
    // Values that still match the defaults are written too, so the key is present after storing.
    EXPECT_EQ(LineValue(file, QStringLiteral("StdHighColor")), QStringLiteral("clLime"));
}

TEST(OperatorSettingsFile, LanguageCodesComeFromTheLanguageFiles)
{
    vamo::test::TempDir dir;
    dir.write(QStringLiteral("Sprachen/VAMO.ENG.txt"), "");
    dir.write(QStringLiteral("Sprachen/vamo.fra.TXT"), "");
    dir.write(QStringLiteral("Sprachen/VAMO_MENUE.ENG.txt"), "");
    dir.write(QStringLiteral("Sprachen/VAMOKONV.ITA.txt"), "");
    // Codes come from "<prefix>.<code>.txt" files under each folder's "Sprachen"; prefix and
    // extension match in any case and codes come out upper-case. "VAMO_MENUE" and "VAMOKONV" do
    // not match. The missing folder is skipped, and DEU is listed without a file of its own.
    EXPECT_EQ(LanguageCodes({dir.path(), dir.path() + QStringLiteral("/fehlt")}, QStringLiteral("VAMO")),
              (QStringList{QStringLiteral("DEU"), QStringLiteral("ENG"), QStringLiteral("FRA")}));
}

TEST(OperatorSettingsFile, KnownLanguagesAreListedWithTheirNames)
{
    // Known codes get their names and unknown ones stay bare. The output is sorted: the input
    // order ENG, XYZ, DEU comes out as DEU, ENG, XYZ.
    EXPECT_EQ(LanguageItems({QStringLiteral("ENG"), QStringLiteral("XYZ"), QStringLiteral("DEU")}),
              (QStringList{QStringLiteral("DEU - Deutsch (Deutschland)"), QStringLiteral("ENG - Englisch (Großbritannien)"),
                           QStringLiteral("XYZ")}));
}

} // namespace
