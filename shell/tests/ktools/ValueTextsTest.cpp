/*
 * Checks the small value-text helpers: combo codes, SQL and display number texts, name=value
 * lists, translated display texts, quantity formats, and account keys that put a kind letter
 * before a key. The translated cases use a fixture that switches the language to EN and fills the
 * shared language list for one test. Its TearDown then empties that list and puts the language
 * back.
 */
#include "framework/core/BasisDefs.h"
#include "shell/ktools/AccountKey.h"
#include "shell/ktools/ValueTexts.h"

#include <gtest/gtest.h>

using namespace vamo::ktools;

// Per the cases, an item with a hyphen gives the trimmed text before its first hyphen, and one
// without a hyphen gives only its first character: "123 Name" gives "1" but "10-Alternativ Plan"
// gives "10".
TEST(ValueTexts, ComboCode)
{
    struct {
        const char* item;
        const char* code;
    } cases[] = {
        {"MU - manuelle Umbuchung", "MU"}, {"1-Primärkosten", "1"},   {"E  - Externe - Buchung", "E"},
        {"EU  - Externe - Umbuchung", "EU"}, {"10-Alternativ Plan", "10"}, {"123 Name", "1"},
        {"123Name", "1"},                  {"AB", "A"},                {"", ""},
        {"-x", ""},                        {"M  - manuelle Buchung", "M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComboCode(QString::fromUtf8(c.item)), QString::fromUtf8(c.code)) << c.item;
}

// Up to 15 significant digits with a point; large and very small values switch to an exponent with
// a capital E, while 0.00001 still stays plain.
TEST(ValueTexts, FloatToSqlText)
{
    EXPECT_EQ(FloatToSqlText(0), "0");
    EXPECT_EQ(FloatToSqlText(4711), "4711");
    EXPECT_EQ(FloatToSqlText(-12.5), "-12.5");
    EXPECT_EQ(FloatToSqlText(0.1), "0.1");
    EXPECT_EQ(FloatToSqlText(1.0 / 3.0), "0.333333333333333");
    EXPECT_EQ(FloatToSqlText(1e20), "1E20");
    EXPECT_EQ(FloatToSqlText(0.00001), "0.00001");
    EXPECT_EQ(FloatToSqlText(0.0000015), "1.5E-6");
}

// Only the decimal point becomes a comma; text that is no number passes unchanged.
TEST(ValueTexts, PointNumberText)
{
    EXPECT_EQ(PointNumberText("4711.5"), "4711,5");
    EXPECT_EQ(PointNumberText("4711"), "4711");
    EXPECT_EQ(PointNumberText("-0.25"), "-0,25");
    EXPECT_EQ(PointNumberText("K100"), "K100");
    EXPECT_EQ(PointNumberText(""), "");
}

// Names match regardless of case and take the new spelling, an empty value drops the entry, an
// absent name is appended, the value may itself hold '=', and every line comes back ending in
// CRLF, also after bare LF input.
TEST(ValueTexts, SetNameValue)
{
    EXPECT_EQ(SetNameValue("A=1\r\nB=2\r\n", "b", "3"), "A=1\r\nb=3\r\n");
    EXPECT_EQ(SetNameValue("A=1\r\nB=2", "B", ""), "A=1\r\n");
    EXPECT_EQ(SetNameValue("A=1\nC", "D", "x=y"), "A=1\r\nC\r\nD=x=y\r\n");
    EXPECT_EQ(SetNameValue("", "A", "1"), "A=1\r\n");
    EXPECT_EQ(SetNameValue("", "A", ""), "");
}

namespace {

// A program language file in place for one test: key, default text, translation per line.
class ValueTextsTranslated : public ::testing::Test {
protected:
    void SetUp() override
    {
        BasisDefs().SetValue("Sprache", "EN");
        // Each line is the key, two separators around an empty default text, the translation and
        // an end character.
        for (const auto& [key, translation] :
             {std::pair{"ktools_258", "Apportionment"}, {"ktool_403", "Cost centre"}, {"ktool_744", "inactive"}})
            lines << QString::fromLatin1(key) + QChar(0xA6) + QChar(0xA6) + QString::fromLatin1(translation) +
                         QChar(0xFF);
    }
    void TearDown() override
    {
        lines.clear();
        BasisDefs().SetValue("Sprache", sprache);
    }
    // A reference to the shared language list, so TearDown's clear empties the program's list
    // itself.
    QStringList& lines = BasisDefs().List("SprachDatei");
    // Member initialisers run before SetUp, so this keeps the language in force before the switch
    // to EN, which TearDown restores.
    const QString sprache = BasisDefs().GetValue("Sprache");
};

TEST_F(ValueTextsTranslated, DisplayTexts)
{
    struct {
        QString text;
        const char* expected;
    } cases[] = {
        // Translated where the language file has the key, else the German text.
        {AllocationKindText("Umlage"), "Apportionment"},
        {AllocationKindText("R"), "Verrechnung"},
        {AllocationKindText("Z"), "Zuschlag"},
        {AccountKindText("K"), "Cost centre"},
        {AccountKindText("T"), "Kostenträger"},
        {AccountKindText("L"), "Leistungsart"},
        {MasterStatusText(4), "inactive"},
        {MasterStatusText(2), "hat Löschkennzeichen"},
        // Unknown values: no text.
        {AllocationKindText("   "), ""},
        {AllocationKindText(" U"), ""},
        {AllocationKindText("X"), ""},
        {AllocationKindText("a"), ""}, // upper case only
        {AccountKindText("I"), ""},
        {AccountKindText(""), ""},
        {MasterStatusText(0), ""},
        {MasterStatusText(5), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text.toStdString(), c.expected);
}

TEST(ValueTexts, QuantityDisplayFormat)
{
    EXPECT_EQ(QuantityDisplayFormat(0), "###,###,##0");
    EXPECT_EQ(QuantityDisplayFormat(2), "###,###,##0.00");
    EXPECT_EQ(QuantityDisplayFormat(5), "###,###,##0.00000");
    // Only 0 to 5 decimals give a format; 6 and -1 give a result that tests false.
    EXPECT_FALSE(QuantityDisplayFormat(6));
    EXPECT_FALSE(QuantityDisplayFormat(-1));
}

TEST(AccountKey, EncodeAndDecode)
{
    struct {
        QString ktnr;
        KtnrKind kind;
        QString key;
    } cases[] = {
        {KostenstelleKtnr(4711), KtnrKind::Kostenstelle, "4711"},
        {KostentraegerKtnr("A-100"), KtnrKind::Kostentraeger, "A-100"},
        {IdentKtnr("0815"), KtnrKind::Ident, "0815"},
        {KostenartKtnr(4000), KtnrKind::Kostenart, "4000"},
        {KostenartKtnr(4000.25), KtnrKind::Kostenart, "4000.25"},
        {LeistungsartKtnr(12), KtnrKind::Leistungsart, "12"},
    };
    for (const auto& c : cases) {
        // A key is the kind's character followed by the key text, so KostenstelleKtnr(4711) reads
        // K4711.
        EXPECT_EQ(c.ktnr, QChar(char(c.kind)) + c.key);
        EXPECT_EQ(DecodeKtnr(c.ktnr), (Ktnr{c.kind, c.key}));
    }
    EXPECT_EQ(KostenstelleKtnr(4711), "K4711");
    // Decoding is strict: a lower-case letter, an unknown letter or a leading space gives an empty
    // Ktnr, as does empty text.
    for (const char* none : {"", "k4711", "X1", " K1"})
        EXPECT_EQ(DecodeKtnr(none), Ktnr{}) << none;
    EXPECT_EQ(KtnrMasterTable(KtnrKind::Leistungsart), "K_LEISTUNG");
    EXPECT_EQ(KtnrKeyColumn(KtnrKind::Kostenart), "KOARTNR");
    EXPECT_EQ(KtnrMasterTable(KtnrKind::None), "");
}

} // namespace
