// The data-set text: golden bytes, round trips, refusal of separator bytes, reading rules, next keys.
#include "framework/data/DataSetText.h"
#include "framework/data/MemTable.h"

#include <gtest/gtest.h>

namespace {

// QByteArray's const char* constructor stops at the first zero byte. The literals used here
// contain none.
QByteArray bytes(const char* s) { return QByteArray(s); }

// Builds an open, empty memory table from (name, type, size) triples, with size 0 for types
// without a length. The field definitions must exist before CreateTable, and CreateTable must run
// before Open.
std::unique_ptr<TMemTable> table(const std::vector<std::tuple<const char*, TFieldType, int>>& defs)
{
    auto t = std::make_unique<TMemTable>();
    for (auto& [n, ty, sz] : defs)
        t->FieldDefs().Add(n, ty, sz);
    t->CreateTable();
    t->Open();
    return t;
}

TEST(DataSetText, GoldenBytes)
{
    // Expected layout: a header line of NAME=letter cells, with the size appended for strings
    // (C13). Every cell is followed by the cell-end byte, and each line ends with \xFF\r\n. Floats
    // use a decimal comma (12,5), and booleans are written as 1 or 0.
    auto t = table({{"KTNR", ftString, 13}, {"MONAT", ftInteger, 0}, {"BETRAG", ftFloat, 0}, {"KZ", ftBoolean, 0}});
    t->AppendRecord({"4711", 202401, 12.5, true});
    t->AppendRecord({"4712", 202402, -0.75, false});
    // The literals are split wherever a cell-end escape is followed by a hex-digit character.
    // "\xA6BETRAG" would otherwise be read as one long escape rather than \xA6 followed by the
    // letter B.
    EXPECT_EQ(DataSetToBytes(*t), bytes("KTNR=C13\xA6MONAT=I\xA6" "BETRAG=F\xA6KZ=B\xA6\xFF\r\n"
                                        "4711\xA6" "202401\xA6" "12,5\xA6" "1\xA6\xFF\r\n"
                                        "4712\xA6" "202402\xA6-0,75\xA6" "0\xA6\xFF\r\n"));
    // After writing, the cursor is at Eof and the controls are not left disabled.
    EXPECT_TRUE(t->Eof());
    EXPECT_FALSE(t->ControlsDisabled());
    // The decoded form carries the separators as U+00A6 and U+00FF.
    EXPECT_TRUE(DataSetToText(*t).startsWith(QStringLiteral("KTNR=C13\u00A6MONAT=I\u00A6")));
}

TEST(DataSetText, EmptyDataSetGivesTheHeaderAlone)
{
    // The header shows the letter for each type. Smallint and Word are both S, Currency is F,
    // Date, Time and DateTime are all D, Memo is M, and FixedChar is C with its size, like a
    // string.
    auto t = table({{"A", ftSmallint, 0}, {"B", ftWord, 0}, {"C", ftCurrency, 0}, {"D", ftDate, 0},
                    {"E", ftTime, 0}, {"F", ftDateTime, 0}, {"G", ftMemo, 0}, {"H", ftFixedChar, 3}});
    EXPECT_EQ(DataSetToBytes(*t),
              bytes("A=S\xA6" "B=S\xA6" "C=F\xA6" "D=D\xA6" "E=D\xA6" "F=D\xA6G=M\xA6H=C3\xA6\xFF\r\n"));
}

// BCD and Largeint have no letter. Their header cells and data cells stay empty, and the reader
// drops those columns, so two of the four fields come back.
TEST(DataSetText, TypesWithoutLetterGiveEmptyCellsAndAreSkippedWhenRead)
{
    auto t = table({{"A", ftString, 5}, {"N", ftBCD, 2}, {"G", ftLargeint, 0}, {"B", ftString, 5}});
    t->AppendRecord({"x", 1.25, 7, "y"});
    const QByteArray text = DataSetToBytes(*t);
    EXPECT_EQ(text, bytes("A=C5\xA6\xA6\xA6" "B=C5\xA6\xFF\r\nx\xA6\xA6\xA6y\xA6\xFF\r\n"));
    TMemTable back;
    BytesToMemTable(back, text);
    ASSERT_EQ(back.FieldCount(), 2);
    EXPECT_EQ(back.FieldByName("A").AsString(), "x");
    EXPECT_EQ(back.FieldByName("B").AsString(), "y");
}

TEST(DataSetText, RoundTripIntoAClosedTable)
{
    // Covers every lettered type, a non-ASCII character and a memo with a line break. The bytes
    // written from the table read back must be identical.
    auto t = table({{"KTNR", ftString, 13}, {"ANZ", ftSmallint, 0}, {"MONAT", ftInteger, 0}, {"BETRAG", ftFloat, 0},
                    {"KZ", ftBoolean, 0}, {"DATUM", ftDateTime, 0}, {"NOTIZ", ftMemo, 0}});
    t->AppendRecord({"Ä-1", 3, 202401, 1234.5, true, QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)),
                     "Zeile 1\r\nZeile 2"});
    t->AppendRecord({"B", -2, 0, 0.125, false, QDateTime(QDate(2024, 1, 31), QTime(0, 0)), ""});
    const QByteArray text = DataSetToBytes(*t);
    EXPECT_TRUE(text.contains("05.03.2024 14:30:15\xA6"));
    // A date-time at midnight is written as the date alone. 14:30:15 keeps its full time.
    EXPECT_TRUE(text.contains("\xA6" "31.01.2024\xA6"));
    EXPECT_TRUE(text.contains("\xC4-1")); // windows-1252
    TMemTable back;
    BytesToMemTable(back, text);
    EXPECT_EQ(back.FieldCount(), 7);
    // Size 13 is restored from the C13 header cell.
    EXPECT_EQ(back.FieldByName("KTNR").Size(), 13);
    // S is read back as Smallint, even though Word is also written as S. D is read back as
    // DateTime, which is why the second write matches byte for byte.
    EXPECT_EQ(back.FieldByName("ANZ").DataType(), ftSmallint);
    EXPECT_EQ(back.FieldByName("DATUM").DataType(), ftDateTime);
    // After reading, the cursor is on the first record.
    EXPECT_EQ(back.RecNo(), 1);
    EXPECT_EQ(back.FieldByName("NOTIZ").AsString(), "Zeile 1\r\nZeile 2");
    EXPECT_EQ(back.FieldByName("KTNR").AsString(), "Ä-1");
    EXPECT_EQ(DataSetToBytes(back), text);
}

// Null numbers, booleans and dates come back as nulls; values next to them as they were.
TEST(DataSetText, NullsRoundTrip)
{
    // Row A has nulls in every column but KTNR. Row B has zeros, false and a midnight date. Row C
    // mixes values with a null date.
    auto t = table({{"KTNR", ftString, 13}, {"ANZ", ftSmallint, 0}, {"MONAT", ftInteger, 0}, {"BETRAG", ftFloat, 0},
                    {"KZ", ftBoolean, 0}, {"DATUM", ftDateTime, 0}});
    t->AppendRecord({"A", QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    t->AppendRecord({"B", 0, 0, 0.0, false, QDateTime(QDate(2024, 1, 31), QTime(0, 0))});
    t->AppendRecord({"C", -1, 7, 2.5, true, QVariant()});
    const QByteArray text = DataSetToBytes(*t);
    // Null cells are written as empty cells.
    EXPECT_TRUE(text.contains("A\xA6\xA6\xA6\xA6\xA6\xA6\xFF")) << text.toStdString();
    // Zero and false are written as "0", so they stay apart from the empty null cells.
    EXPECT_TRUE(text.contains("B\xA6" "0\xA6" "0\xA6" "0\xA6" "0\xA6" "31.01.2024\xA6\xFF")) << text.toStdString();
    TMemTable back;
    BytesToMemTable(back, text);
    ASSERT_EQ(back.RecordCount(), 3);
    const char* const numbers[] = {"ANZ", "MONAT", "BETRAG", "KZ", "DATUM"};
    back.First();
    for (const char* f : numbers)
        EXPECT_TRUE(back.FieldByName(f).IsNull()) << "A " << f;
    back.Next();
    for (const char* f : numbers)
        EXPECT_FALSE(back.FieldByName(f).IsNull()) << "B " << f;
    EXPECT_FALSE(back.FieldByName("KZ").AsBoolean());
    back.Next();
    EXPECT_EQ(back.FieldByName("ANZ").AsInteger(), -1);
    EXPECT_EQ(back.FieldByName("MONAT").AsInteger(), 7);
    EXPECT_EQ(back.FieldByName("BETRAG").AsFloat(), 2.5);
    EXPECT_TRUE(back.FieldByName("KZ").AsBoolean());
    EXPECT_TRUE(back.FieldByName("DATUM").IsNull());
    EXPECT_EQ(DataSetToBytes(back), text);

    // An older text without nulls reads as before: "0" is false and zero.
    TMemTable old;
    // A header and one row with "0" cells; "0" must read as a value, not as a null.
    BytesToMemTable(old, bytes("KZ=B\xA6N=I\xA6\xFF\r\n0\xA6" "0\xA6\xFF\r\n"));
    ASSERT_EQ(old.RecordCount(), 1);
    EXPECT_FALSE(old.FieldByName("KZ").IsNull());
    EXPECT_FALSE(old.FieldByName("KZ").AsBoolean());
    EXPECT_EQ(old.FieldByName("N").AsInteger(), 0);
    EXPECT_FALSE(old.FieldByName("N").IsNull());
}

// Reading into an open table keeps the table's own fields and matches columns by name. A is not a
// field of the table, so it is skipped. B is read, and X, absent from the text, comes back null.
// Reading also switches the filter off, so the row with B = 99 is replaced.
TEST(DataSetText, ReadingIntoAnOpenTableKeepsItsFields)
{
    auto t = table({{"B", ftInteger, 0}, {"X", ftString, 5}});
    t->AppendRecord({99, "alt"});
    t->SetFilter("B = 1");
    t->SetFiltered(true);
    // Cells beyond the header and bytes after the last header cell are ignored; line ends may repeat.
    BytesToMemTable(*t, bytes("A=C5\xA6" "B=I\xA6junk\xFF\r\n\xFF\r\n"
                              "a\xA6" "7\xA6zu viel\xA6\xFF\r\n"
                              "b\xA6" "8\xA6\xFF\r\n"));
    EXPECT_FALSE(t->Filtered());
    EXPECT_EQ(t->FieldCount(), 2);
    EXPECT_EQ(t->RecordCount(), 2);
    // The first line read has B = 7; its extra cell "zu viel" is dropped.
    EXPECT_EQ(t->FieldByName("B").AsInteger(), 7);
    EXPECT_TRUE(t->FieldByName("X").IsNull());
    // With append true, the two records written out are added again, giving 4.
    TextToMemTable(*t, DataSetToText(*t), /*append=*/true);
    EXPECT_EQ(t->RecordCount(), 4);
    // A text without a line end has no records.
    BytesToMemTable(*t, bytes("B=I\xA6"));
    EXPECT_TRUE(t->IsEmpty());
}

struct RefusedCase {
    const char* name;
    QVariantList record;
};

// Each refused record makes writing throw EDataSetTextError, and the controls are not left
// disabled after the throw.
TEST(DataSetText, ValuesThatWouldBreakTheFormatAreRefused)
{
    const RefusedCase cases[] = {
        {"cell end in a string", {"a\u00A6b", "x"}},
        {"line end in a memo", {"a", QStringLiteral("x\u00FFy")}},
        {"first column starting with a line break", {"\r\nab", "x"}},
    };
    for (const auto& c : cases) {
        auto t = table({{"S", ftString, 10}, {"M", ftMemo, 0}});
        t->AppendRecord(c.record);
        EXPECT_THROW(DataSetToBytes(*t), EDataSetTextError) << c.name;
        EXPECT_FALSE(t->ControlsDisabled()) << c.name;
    }
    auto ok = table({{"S", ftString, 10}, {"M", ftMemo, 0}});
    ok->AppendRecord({"a", "\r\nmemo"}); // a later column may start with a line break
    TMemTable back;
    BytesToMemTable(back, DataSetToBytes(*ok));
    EXPECT_EQ(back.FieldByName("M").AsString(), "\r\nmemo");
}

struct NextKeyCase {
    const char* text;
    TFieldType type;
    int step;
    const char* expected;
};

// Step 0 counts as 1: 7 gives 8, and an empty text gives "1". Numbers add the step, so 1999 + 5 =
// 2004 and "12,5" + 1 = "13,5". Strings count per character with carry: in "A9Z" + 1, Z wraps to A
// and carries, 9 wraps to 0 and carries, A becomes B, giving "B0A". A string grows when the carry
// runs out, so "9" + 3 gives "10".
TEST(DataSetText, NextKeyOfType)
{
    const NextKeyCase cases[] = {
        {"1999", ftInteger, 5, "2004"}, {"7", ftSmallint, 0, "8"},   {"12,5", ftFloat, 1, "13,5"},
        {"A9Z", ftString, 1, "B0A"},    {"", ftString, 0, "1"},      {"9", ftString, 3, "10"},
        {"", ftInteger, 0, "1"},        {"0,5", ftCurrency, 2, "2,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextKeyOfType(c.text, c.type, c.step), c.expected) << c.text << " " << c.type;
}

} // namespace
