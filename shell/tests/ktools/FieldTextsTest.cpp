/*
 * Tests turning field texts into SQL literals according to field type, and reading a data-set row
 * as a result row through the shared column-list reader.
 */
#include "framework/core/Helpers.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "shell/ktools/FieldTexts.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace vamo::ktools;

// Only the integer kinds Integer, Smallint and Word cut the text to its leading signed number ("
// -12abc" gives -12, "3,7" gives 3); the float kinds turn the decimal comma into a point; empty
// numbers give 0; dates are rewritten as dd.MM.yyyy, and an unreadable date becomes empty.
TEST(FieldTexts, TextToSqlLiteralByFieldType)
{
    struct {
        TFieldType type;
        const char* text;
        const char* literal;
    } cases[] = {
        {ftInteger, "4711", "4711"},
        {ftInteger, " -12abc", "-12"},
        {ftInteger, "", "0"},
        {ftSmallint, "3,7", "3"},
        {ftWord, "65", "65"},
        {ftFloat, "12,5", "12.5"},
        {ftFloat, "", "0"},
        {ftFloat, "-0,001", "-0.001"},
        {ftCurrency, "1000", "1000"},
        {ftBCD, "4000,25", "4000.25"},
        {ftDate, "31.01.2025", "31.01.2025"},
        {ftDateTime, "31.01.2025 13:45:10", "31.01.2025 13:45:10"},
        {ftTimeStamp, "1.2.2025", "01.02.2025"},
        {ftDate, "kein Datum", ""},
        {ftString, "O'Brien,5", "O'Brien,5"},
        {ftMemo, " 12 ", " 12 "},
        {ftLargeint, "1,5", "1,5"}, // only the integer kinds named above are normalised
        {ftAutoInc, "7,9", "7,9"},
    };
    for (const auto& c : cases) {
        TField field(nullptr, QStringLiteral("F"), c.type);
        EXPECT_EQ(TextToSqlLiteral(field, QString::fromUtf8(c.text)), QString::fromUtf8(c.literal))
            << fieldTypeName(c.type).toStdString() << " " << c.text;
    }
}

TEST(FieldTexts, DataSetRowReadsLikeAResultRow)
{
    // Six fields, with only five values appended, so LEER stays null.
    TMemTable t;
    t.FieldDefs().Add(QStringLiteral("KTNR"), ftString, 13);
    t.FieldDefs().Add(QStringLiteral("MONAT"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("BETRAG"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("DATUM"), ftDate);
    t.FieldDefs().Add(QStringLiteral("TEXT"), ftMemo);
    t.FieldDefs().Add(QStringLiteral("LEER"), ftDateTime);
    t.CreateTable();
    t.Open();
    t.AppendRecord({QStringLiteral("K4711"), 202501, 12.5, QDate(2025, 1, 31), QStringLiteral("Zeile 1\r\nZeile 2")});

    const ResultRow row = DataSetRowToVariant(t);
    // Entry 0 holds the semicolon-joined column list, followed by one entry per field: 1 + 6 = 7.
    ASSERT_EQ(row.size(), 7);
    EXPECT_EQ(row[0].toString(), "KTNR;MONAT;BETRAG;DATUM;TEXT;LEER");
    // Numbers as their text, dates as values.
    EXPECT_EQ(row[2].typeId(), QMetaType::QString);
    EXPECT_EQ(row[3].toString(), "12,5");
    EXPECT_EQ(row[4].toDate(), QDate(2025, 1, 31));

    // The reader of result rows with a column list (framework/core/Helpers.h).
    const auto value = [&row](const char* name) { return sVarValue(row, QLatin1String(name), QString()); };
    EXPECT_EQ(value("ktnr"), "K4711");
    EXPECT_EQ(value("MONAT"), "202501");
    EXPECT_EQ(value("Betrag"), "12,5");
    // The date is read back as text in dd.MM.yyyy.
    EXPECT_EQ(value("DATUM"), "31.01.2025");
    EXPECT_EQ(value("TEXT"), "Zeile 1\r\nZeile 2");
    EXPECT_EQ(value("LEER"), "");
    EXPECT_EQ(value("FEHLT"), "");
}
