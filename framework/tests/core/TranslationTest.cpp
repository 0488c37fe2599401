/*
 * Checks sTranslate and sTranslateFmt against the language-file lines held in BasisDefs'
 * SprachDatei list, each built from a key, a default and a translation, separated by 0xA6 and
 * ended by 0xFF. The fixture empties the list around each test and, on teardown, restores the
 * Sprache setting it read when it was built.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Translation.h"

#include <gtest/gtest.h>

namespace {

const QChar A6(0xA6);
const QChar FF(0xFF);

// A language file line: key, default, translation and the line end.
QString line(const QString& key, const QString& deflt, const QString& translation)
{
    return key + A6 + deflt + A6 + translation + FF;
}

class Translation : public ::testing::Test {
protected:
    void SetUp() override { lines.clear(); }
    void TearDown() override
    {
        lines.clear();
        BasisDefs().SetValue("Sprache", sprache);
    }
    // A reference into the shared list, so the lines added here are exactly what sTranslate reads.
    QStringList& lines = BasisDefs().List("SprachDatei");
    // Copied when the fixture is built, before any test changes the setting.
    const QString sprache = BasisDefs().GetValue("Sprache");
};

TEST_F(Translation, Rules)
{
    lines << line("sform_1", "Hallo", "Hello")         //
          << line("SFORM_99", "Satz", "Record")        // key written in upper case
          << line("sform_2", "Leer", "")               // not translated
          << line("sform_2", "Leer", "Second")         // never looked at
          << "sform_3"                                 // no 0xA6 at all
          << line("sform_4", "x", "\"a\"\"b\"")        // quoted field
          << "sform_5" + QString(A6) + "\"q" + A6 + "r\"" + A6 + "Third" + FF // separator inside quotes
          << line("sform_6", "x", "Tab\\there\\nnext \\x end")
          << "sform_7" + QString(A6) + "x" + A6 + "Cut" + FF + "rest";

    struct Case {
        const char* text;
        const char* key;
        QString expected;
    };
    const Case cases[] = {
        {"Hallo", "sform_1", "Hello"},
        {"Hallo", "SFORM_1", "Hello"},
        {"Satz", "sform_99", "Record"},
        {"Leer", "sform_2", "Leer"},
        {"Nur Key", "sform_3", "Nur Key"},
        {"x", "sform_4", "a\"b"},
        {"x", "sform_5", "Third"},
        {"x", "sform_6", QString("Tab\there\r\nnext ") + A6 + " end"},
        {"x", "sform_7", "Cut"},
        {"Ohne", "sform_404", "Ohne"},
        {"Kein Key", "", "Kein Key"},
        {"sform_1", "", "sform_1"},
        {"a\\nb\\N", "", "a\r\nb\\N"}, // exact and case-sensitive
    };
    // Traced: the first line with a matching key wins, matched without regard to case; an empty
    // translation falls back to the given text; surrounding quotes are stripped and a doubled
    // quote is kept once; \t becomes a tab, \n becomes CR LF and \x becomes 0xA6; text after 0xFF
    // is cut off; with an empty key nothing is looked up.
    for (const Case& c : cases)
        EXPECT_EQ(sTranslate(c.text, c.key), c.expected) << c.key;
}

TEST_F(Translation, EmptySpracheTranslatesNothing)
{
    lines << line("sform_1", "Hallo\\nWelt", "Hello");
    BasisDefs().SetValue("Sprache", "");
    // With Sprache empty the line is ignored, yet \n is still turned into CR LF.
    EXPECT_EQ(sTranslate("Hallo\\nWelt", "sform_1"), "Hallo\r\nWelt");
}

TEST_F(Translation, Formatting)
{
    lines << line("sform_1", "%d von %s", "%d of %s") << line("sform_2", "x", "%d %d");
    EXPECT_EQ(sTranslateFmt("%d von %s", "sform_1", {3, "10"}), "3 of 10");
    // Surplus arguments are ignored, and %.02d pads 7 to 07.
    EXPECT_EQ(sTranslateFmt("Nr. %.02d", "", {7, "surplus"}), "Nr. 07");
    EXPECT_EQ(sTranslateFmt("100 %", "", {}), "100 %"); // no arguments: not formatted
    EXPECT_THROW(sTranslateFmt("100 %", "", {1}), EFormatError);
    EXPECT_THROW(sTranslateFmt("x", "sform_2", {1}), EFormatError); // the translation lacks an argument
    // A string given for %d throws rather than being converted.
    EXPECT_THROW(sTranslateFmt("%d", "", {"text"}), EFormatError);
}

} // namespace
