/*
 * Exercises TBasisDefs, a store of "name=value" setting lines plus named string lists, with names
 * matched regardless of case. The tests cover the presets the constructor fills in, and the bool,
 * int and date accessors built on GetValue and SetValue. They also cover field access inside list
 * entries and the ExecuteCommand hook, which hands a CommandRequest to OnExecuteCommand. Last come
 * SetLanguageFile, which decodes a file into the "SprachDatei" list, and its memory of the last
 * path it tried.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(BasisDefs, PresetsOfTheProgram)
{
    TBasisDefs defs;
    EXPECT_EQ(defs.GetValue("StdHighColor"), "clLime");
    EXPECT_EQ(defs.GetValue("Sprache"), "DEU");
    // ProgName and ExeName come from the path of the running binary, so the expected values are
    // computed here rather than fixed.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    EXPECT_EQ(defs.GetValue("ProgName"), exe.completeBaseName().toUpper());
    EXPECT_EQ(defs.GetValue("ExeName"), exe.fileName());
    EXPECT_TRUE(defs.GetValue("ExePath").endsWith('/'));
    // ProgDatum only has to be non-empty; its format is not pinned.
    EXPECT_FALSE(defs.GetValue("ProgDatum").isEmpty());
    // Programs here carry no version block: the version is the build's.
    EXPECT_EQ(defs.GetValue("PROGVERSION"), VAMO_VERSION);
    EXPECT_TRUE(defs.highlight());
    // Each preset is one line, in the order the constructor sets them.
    EXPECT_TRUE(defs.settings().first().startsWith("StdHighColor="));
}

TEST(BasisDefs, SettingsRules)
{
    TBasisDefs defs;
    defs.SetValue("Zoom", "120");
    EXPECT_EQ(defs.GetValue("zoom"), "120");
    EXPECT_EQ(defs.GetValue("sprache"), "DEU");
    // An unknown name reads as an empty string, not as an error.
    EXPECT_EQ(defs.GetValue("Missing"), "");

    defs.SetValue("ZOOM", "90"); // same setting, whatever the case
    EXPECT_EQ(defs.GetValue("Zoom"), "90");
    // Setting a name with different case replaces the existing line instead of adding a second
    // one, so exactly one "…oom=" line remains.
    EXPECT_EQ(defs.settings().filter("oom=", Qt::CaseInsensitive).size(), 1);

    defs.SetValue("Zoom", "");
    EXPECT_EQ(defs.GetValue("Zoom"), "");
    // An empty value removes the line entirely, so an empty value and a missing name read the
    // same.
    EXPECT_EQ(defs.settings().filter("zoom", Qt::CaseInsensitive).size(), 0);

    // A name is the text before the first "=": a prefix or a name holding "=" matches nothing.
    defs.SetValue("Zoo", "1");
    // "Zoo" and "Zoom" stay separate lines because the whole name must match, not a prefix.
    defs.SetValue("Zoom", "2");
    EXPECT_EQ(defs.GetValue("Zoo"), "1");
    EXPECT_EQ(defs.GetValue("Zoom"), "2");
    defs.SetValue("a", "b=c");
    // The value "b=c" is stored as "a=b=c", and asking for "a=b" finds nothing because the name
    // ends at the first "=".
    EXPECT_EQ(defs.GetValue("a=b"), "");
}

TEST(BasisDefs, TypedAccess)
{
    TBasisDefs defs;
    struct BoolCase {
        const char* value;
        bool expected;
    };
    // Only "0" and the empty value read as false; "00" and "N" are true, so the check is on the
    // exact text, not a parsed number.
    for (const BoolCase& c : {BoolCase{"0", false}, {"00", true}, {"N", true}, {"1", true}, {"", false}}) {
        defs.SetValue("Flag", c.value);
        EXPECT_EQ(defs.GetBool("Flag"), c.expected) << c.value;
    }
    EXPECT_FALSE(defs.GetBool("Missing"));
    defs.SetBool("Flag", true);
    EXPECT_EQ(defs.GetValue("Flag"), "1");
    defs.SetBool("Flag", false);
    EXPECT_EQ(defs.GetValue("Flag"), "0");

    struct IntCase {
        const char* value;
        int expected;
    };
    // GetInt reads a leading integer and ignores the rest: "12abc" gives 12, and text without
    // digits gives 0.
    for (const IntCase& c : {IntCase{"12abc", 12}, {"", 0}, {"abc", 0}, {"-7", -7}}) {
        defs.SetValue("Number", c.value);
        EXPECT_EQ(defs.GetInt("Number"), c.expected) << c.value;
    }
    EXPECT_EQ(defs.GetInt("Missing"), 0);
    defs.SetInt("Number", -42);
    EXPECT_EQ(defs.GetValue("Number"), "-42");
}

TEST(BasisDefs, DatesAndTimes)
{
    TBasisDefs defs;
    // A midnight time is written as the date alone; any other time adds " hh:mm:ss".
    defs.SetDateTime("Stamp", QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(defs.GetValue("Stamp"), "05.03.2024");
    defs.SetDateTime("Stamp", QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)));
    EXPECT_EQ(defs.GetValue("Stamp"), "05.03.2024 07:08:09");
    defs.SetDate("Day", QDate(1999, 12, 31));
    EXPECT_EQ(defs.GetValue("Day"), "31.12.1999");
    EXPECT_EQ(defs.GetDate("Day"), QDate(1999, 12, 31));
    defs.SetValue("Day", "abc");
    // Unparseable text yields an invalid QDate, not a fallback date.
    EXPECT_FALSE(defs.GetDate("Day").isValid());
}

TEST(BasisDefs, NamedLists)
{
    TBasisDefs defs;
    EXPECT_FALSE(defs.HasList("Temp"));
    QStringList& temp = defs.List("Temp");
    temp << "b=2" << "a=1";
    // List creates a list on first use and afterwards returns a reference to that same list for
    // any case of the name, so changes made through one reference are seen by all.
    EXPECT_EQ(&defs.List("Temp"), &temp);
    EXPECT_EQ(&defs.List("TEMP"), &temp);
    EXPECT_EQ(defs.List("temp"), (QStringList{"b=2", "a=1"}));
    EXPECT_NE(&defs.List("Other"), &temp);
}

TEST(BasisDefs, ListValuesAndFields)
{
    TBasisDefs defs;
    QStringList& l = defs.List("Werte");
    l << "X=a, b ,c" << "K=a,b" << "7=sieben";

    // Fields are split at commas and trimmed: index 1 gives "b", while index -1 gives the whole
    // text after "=", untrimmed.
    EXPECT_EQ(defs.GetListValue("werte", "X", 1), "b");
    EXPECT_EQ(defs.GetListValue("Werte", "x", -1), "a, b ,c");
    EXPECT_EQ(defs.GetListValue("Werte", "X", 9), "");
    EXPECT_EQ(defs.GetListValue("Werte", "Y", -1), "");
    // The key can be any value; 7 is turned into the text "7" to find "7=sieben".
    EXPECT_EQ(defs.GetListValue("Werte", 7, -1), "sieben"); // any value, used as text

    // Writing index 3 of "a,b" pads with empty fields, giving "a,b,,z".
    defs.SetListValue("Werte", "K", "z", 3);
    EXPECT_EQ(l[1], "K=a,b,,z");
    // An absent key is appended; writing index 1 leaves field 0 empty, so the entry reads ",v".
    defs.SetListValue("Werte", "New", "v", 1);
    EXPECT_EQ(defs.GetListValue("Werte", "New", -1), ",v");
    // Index -1 replaces the whole line, found regardless of case, and writes the key as given
    // ("k").
    defs.SetListValue("Werte", "k", "neu", -1);
    EXPECT_EQ(l[1], "k=neu");
    defs.SetListInt("Werte", "Count", 5, -1);
    EXPECT_EQ(defs.GetListValue("Werte", "COUNT", -1), "5");

    // An empty whole value deletes the entry.
    defs.SetListValue("Werte", "X", "", -1);
    EXPECT_EQ(defs.GetListValue("Werte", "X", -1), "");
    EXPECT_FALSE(l.join('\n').contains("X="));
}

TEST(BasisDefs, ExecuteCommand)
{
    TBasisDefs defs;
    // Without an OnExecuteCommand handler the call returns an empty string.
    EXPECT_EQ(defs.ExecuteCommand(nullptr, nullptr, nullptr, 0, "Sprache", 0, "s", "d"), "");

    CommandRequest seen;
    // The handler gets an empty result string, and whatever it stores there becomes the return
    // value of ExecuteCommand.
    defs.OnExecuteCommand = [&](const CommandRequest& r, QString& result) {
        EXPECT_TRUE(result.isEmpty());
        seen = r;
        result = "answer";
    };
    QObject owner;
    EXPECT_EQ(defs.ExecuteCommand(&owner, nullptr, nullptr, 0, "zqGridBtn.dll", 1, "S", "D", "R", "F", "Z"), "answer");
    EXPECT_EQ(seen.Owner, &owner);
    EXPECT_EQ(seen.Name, "zqGridBtn.dll");
    EXPECT_EQ(seen.Modal, 1);
    EXPECT_EQ(QStringList({seen.Start, seen.Default, seen.Return, seen.Filter, seen.Zusatz}),
              QStringList({"S", "D", "R", "F", "Z"}));
}

// Each language-file test gets a temporary directory and a reference to the "SprachDatei" list.
// The reference is bound after defs is built, because members initialise in declaration order.
class LanguageFile : public ::testing::Test {
protected:
    vamo::test::TempDir dir;
    TBasisDefs defs;
    QStringList& lines = defs.List("SprachDatei");
};

TEST_F(LanguageFile, LoadsLinesDecoded)
{
    // Lines may end in CRLF or LF, and each byte becomes the QChar of the same value.
    const QString path = dir.write("VAMO.ENG.TXT", "a_1\xA6Hallo\xA6Hello\xFF\r\nb_2\xA6\xC4rger\xA6\xFF\r\nc_3\nd_4\r\n");
    defs.SetLanguageFile(path);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QString("a_1") + QChar(0xA6) + "Hallo" + QChar(0xA6) + "Hello" + QChar(0xFF));
    EXPECT_EQ(lines[1], QString("b_2") + QChar(0xA6) + QChar(0xC4) + "rger" + QChar(0xA6) + QChar(0xFF));
    EXPECT_EQ(lines[2], "c_3");
    EXPECT_EQ(lines[3], "d_4");
    EXPECT_EQ(defs.languageFile(), path);
}

TEST_F(LanguageFile, SamePathAgainDoesNothing)
{
    const QString path = dir.write("VAMO.ENG.TXT", "a_1\xA6x\xA6y\xFF\r\n");
    defs.SetLanguageFile(path);
    lines << "added";
    // The same path in other case does not reload, so the line added by hand survives: 1 loaded +
    // 1 added = 2.
    defs.SetLanguageFile(path.toLower() == path ? path.toUpper() : path.toLower()); // regardless of case
    defs.SetLanguageFile(path);
    EXPECT_EQ(lines.size(), 2);
}

TEST_F(LanguageFile, MissingFileLeavesListEmptyAndIsNotLookedForAgain)
{
    lines << "old";
    const QString path = dir.file("VAMO.FRA.TXT");
    defs.SetLanguageFile(path);
    EXPECT_TRUE(lines.isEmpty());
    dir.write("VAMO.FRA.TXT", "a_1\xA6x\xA6y\xFF\r\n");
    // A path that was tried and not found is not tried again, even once the file exists.
    defs.SetLanguageFile(path);
    EXPECT_TRUE(lines.isEmpty());
    // Another path loads again.
    defs.SetLanguageFile(dir.write("VAMO.ENG.TXT", "b\r\n"));
    EXPECT_EQ(lines, QStringList{"b"});
}

TEST_F(LanguageFile, PathAsTheShellBuildsIt)
{
    dir.write("sprachen/vamo.eng.txt", "a_1\xA6x\xA6y\xFF\r\n");
    // The backslashes and upper case differ from the file on disk, yet the file is found.
    defs.SetLanguageFile(dir.path() + "\\Sprachen\\VAMO.ENG.TXT");
    EXPECT_EQ(lines.size(), 1);
}

} // namespace
