/*
 * Covers the helpers for delimited text. sSplitFields and sJoinFields are checked both alone and
 * together, and what sJoinFields writes must split back unchanged. sGetField and sSetField work on
 * one field of a line, and sSplitQuoted is a second splitter with its own quote handling.
 * sIniSection copies one section of INI-style lines, and sVarElement and sVarValue read a
 * ResultRow by position or by column name.
 */
#include "framework/core/Helpers.h"

#include <gtest/gtest.h>

namespace {
const QChar comma = QLatin1Char(',');
}

TEST(HelpersFields, Split)
{
    // With trim on, blanks and tabs outside quotes also separate fields, while with trim off a tab
    // stays inside its field. A trailing delimiter gives a final empty field, and empty text gives
    // no fields. Doubled quotes inside quotes give one quote, text after a closing quote starts a
    // new field, and an unclosed quote runs to the end.
    const struct {
        const char* text;
        char delimiter;
        bool trim;
        QStringList fields;
    } cases[] = {
        {"a,b,", ',', false, {"a", "b", ""}},
        {",", ',', false, {"", ""}},
        {"", ',', false, {}},
        {"   ", ',', true, {}},
        {"a b,c", ',', true, {"a", "b", "c"}},
        {"a, b", ',', false, {"a", " b"}},
        {"a, b", ',', true, {"a", "b"}},
        {" a , b ,c ", ',', true, {"a", "b", "c"}},
        {"\"x,y\",z", ',', false, {"x,y", "z"}},
        {"\"say \"\"hi\"\"\",2", ',', true, {"say \"hi\"", "2"}},
        {"\"a\"b,c", ',', false, {"a", "b", "c"}},
        {"\"open", ',', false, {"open"}},
        {"a;;b", ';', true, {"a", "", "b"}},
        {"a\tb", ',', true, {"a", "b"}},
        {"a\tb", ',', false, {"a\tb"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sSplitFields(QString::fromUtf8(c.text), QLatin1Char(c.delimiter), c.trim), c.fields) << c.text;
}

TEST(HelpersFields, Join)
{
    // With trim on, a field holding a blank is quoted and a lone empty field becomes a pair of
    // quotes so it isn't lost; with trim off, only the delimiter, quotes and tabs force quoting.
    const struct {
        QStringList lines;
        bool trim;
        const char* text;
    } cases[] = {
        {{"x y", "z"}, true, "\"x y\",z"},
        {{"x y", "z"}, false, "x y,z"},
        {{""}, true, "\"\""},
        {{}, true, ""},
        {{"a", "", "b"}, true, "a,,b"},
        {{"a,b", "say \"hi\""}, false, "\"a,b\",\"say \"\"hi\"\"\""},
        {{"tab\there"}, false, "\"tab\there\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sJoinFields(c.lines, comma, c.trim), QString::fromUtf8(c.text)) << c.text;
}

TEST(HelpersFields, JoinThenSplitRoundTrips)
{
    // The 3000-quote field checks that long runs of doubled quotes read back exactly under both
    // trim settings.
    const QStringList lines{"plain", "with blank", "with,comma", "quote\"inside", "", "\"quoted\"", QString(3000, '"')};
    for (const bool trim : {true, false})
        EXPECT_EQ(sSplitFields(sJoinFields(lines, comma, trim), comma, trim), lines) << trim;
}

TEST(HelpersFields, GetAndSetField)
{
    // An index past the end, or a negative one, reads as empty.
    EXPECT_EQ(sGetField("a,b", 5, comma, true), "");
    EXPECT_EQ(sGetField("a,b", -1, comma, true), "");
    EXPECT_EQ(sGetField("X=a, b ,c", 1, comma, true), "b");
    EXPECT_EQ(sGetField("a, b ,c", 1, comma, true), "b");

    // sSetField pads missing fields with empty ones, so "a" with index 2 becomes "a,,c". It quotes
    // a value holding a blank and ignores a negative index.
    const struct {
        const char* text;
        int index;
        const char* value;
        const char* result;
    } cases[] = {
        {"a", 2, "c", "a,,c"},
        {"a,b", 3, "z", "a,b,,z"},
        {"a,b,c", 1, "x y", "a,\"x y\",c"},
        {"a,b", -1, "z", "a,b"},
        {"", 0, "v", "v"},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        sSetField(text, c.index, c.value, comma, true);
        EXPECT_EQ(text, QString::fromUtf8(c.result)) << c.text;
    }
}

TEST(HelpersFields, SplitQuoted)
{
    // sSplitQuoted drops a trailing empty field but keeps inner ones, and keeps a blank after a
    // field while dropping the ones before it. With keep true, quote characters stay in the field.
    const struct {
        const char* text;
        bool keep;
        QStringList fields;
    } cases[] = {
        {"a b, c ,", false, {"a b", "c "}},
        {"  \"x,\"\"y\"\"\" , z", false, {"x,\"y\"", "z"}},
        {"\"x,\"\"y\"\"\",z", true, {"\"x,\"y\"\"", "z"}},
        {"a,,b", false, {"a", "", "b"}},
        {"a\tb", false, {"a", "b"}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        // The list starts with a stale entry to show that sSplitQuoted clears it before filling
        // it.
        QStringList list{"stale"};
        sSplitQuoted(QString::fromUtf8(c.text), comma, list, c.keep);
        EXPECT_EQ(list, c.fields) << c.text;
    }
}

TEST(HelpersFields, IniSection)
{
    // Section names match regardless of case, blank lines are dropped and other lines are copied
    // untrimmed. With "<>" as the brackets, "[x" is plain content, and a missing section leaves
    // the target empty.
    const QStringList source{"[First]", "a=1", "", "  b=2  ", "[Second]", "c=3", " <Third> ", "d=4", "[x"};
    QStringList target{"stale"};
    sIniSection(source, target, "first");
    EXPECT_EQ(target, QStringList({"a=1", "  b=2  "}));
    sIniSection(source, target, "SECOND", "x");
    EXPECT_EQ(target, QStringList({"c=3", " <Third> ", "d=4"}));
    sIniSection(source, target, "Third", "<>");
    EXPECT_EQ(target, QStringList({"d=4", "[x"}));
    sIniSection(source, target, "Missing");
    EXPECT_TRUE(target.isEmpty());
}

TEST(HelpersFields, VarElementAndValue)
{
    // A value that isn't a row comes back unchanged for any index, and a null value gives an empty
    // string.
    EXPECT_EQ(sVarElement(QVariant(5), 3), QVariant(5));
    EXPECT_EQ(sVarElement(QVariant(), 0), QVariant(QString()));
    // Element 0 is the ";"-separated column list, so index 2 is the second value, "Meier"; a null
    // element or an index past the end reads as an empty string.
    const ResultRow row{"ID;NAME;BETRAG;DATUM;LEER", 7, "Meier", 12.5, QDate(2024, 2, 1), QVariant()};
    EXPECT_EQ(sVarElement(QVariant(row), 2), QVariant("Meier"));
    EXPECT_EQ(sVarElement(row, 9), QVariant(QString()));
    EXPECT_EQ(sVarElement(row, 5), QVariant(QString()));

    // Column names match regardless of case, and values are turned into text with the decimal
    // comma and dd.MM.yyyy dates.
    EXPECT_EQ(sVarValue(row, "name"), "Meier");
    EXPECT_EQ(sVarValue(row, "ID"), "7");
    EXPECT_EQ(sVarValue(row, "Betrag"), "12,5");
    EXPECT_EQ(sVarValue(row, "DATUM"), "01.02.2024");
    EXPECT_EQ(sVarValue(row, "LEER"), "");
    EXPECT_EQ(sVarValue(row, "MISSING"), "");
    // With an explicit column list, position i is element i.
    EXPECT_EQ(sVarValue(row, "b", "a; b ;c"), "7");
    // An empty row gives an empty string.
    EXPECT_EQ(sVarValue(ResultRow{}, "ID"), "");
}
