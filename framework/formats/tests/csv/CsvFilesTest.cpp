/*
 * Checks the CSV import and export: splitting lines into fields, choosing the delimiter from the
 * header, typing columns from their values, the texts of errors for short or binary lines, type
 * names, the writer's quoting and a write-and-read round trip. The tests build in-memory tables
 * and compare field texts, definitions and error messages.
 */
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/data/MemTable.h"
#include "framework/formats/CsvFiles.h"

#include <gtest/gtest.h>

using namespace vamo::exchange;

TEST(CsvFiles, SplitCsvLineCases)
{
    struct Case {
        QString line;
        bool blanks;
        QStringList fields;
    };
    // A doubled quote inside quotes is one quote, text after a closing quote starts a new field
    // ("ab"cd), and single quotes are plain text. With blanks true, runs of blanks also separate
    // fields and a line of blanks gives no fields.
    const Case cases[] = {
        {QStringLiteral("a;b;c"), false, {"a", "b", "c"}},
        {QStringLiteral("\"a;b\";c"), false, {"a;b", "c"}},
        {QStringLiteral("\"say \"\"hi\"\"\";x"), false, {"say \"hi\"", "x"}},
        {QStringLiteral("a;b;"), false, {"a", "b", ""}},
        {QStringLiteral(";"), false, {"", ""}},
        {QStringLiteral(""), false, {}},
        {QStringLiteral("\"ab\"cd;e"), false, {"ab", "cd", "e"}},
        {QStringLiteral(" a b ;c"), false, {" a b ", "c"}},
        {QStringLiteral("  a  b ; c"), true, {"a", "b", "c"}},
        {QStringLiteral("   "), true, {}},
        {QStringLiteral("a;  "), true, {"a", ""}},
        {QStringLiteral("'x\"y'"), false, {"'x\"y'"}},
    };
    // Starts non-empty so that each case proves the list is replaced, not appended to.
    QStringList fields{"stale"};
    for (const Case& c : cases) {
        SplitCsvLine(c.line, fields, QLatin1Char(';'), c.blanks);
        EXPECT_EQ(fields, c.fields) << c.line.toStdString() << " blanks=" << c.blanks;
    }
}

TEST(CsvFiles, DelimiterFromTheHeaderLine)
{
    // ';' wins over ',' and ',' over '|'; a header with none of the tested characters falls back
    // to tab.
    EXPECT_EQ(csvDelimiter(QStringLiteral("A,B;C")), QLatin1Char(';'));
    EXPECT_EQ(csvDelimiter(QStringLiteral("A,B|C")), QLatin1Char(','));
    EXPECT_EQ(csvDelimiter(QStringLiteral("A|B")), QLatin1Char('|'));
    EXPECT_EQ(csvDelimiter(QStringLiteral("A\u00A6B")), QChar(0xA6));
    EXPECT_EQ(csvDelimiter(QStringLiteral("A B")), QLatin1Char('\t'));

    TMemTable t;
    // ';' is chosen, so the comma stays inside values: "X,Y" names one field and "1,2" is its
    // text.
    CsvToDataSet({QStringLiteral("X,Y;Z"), QStringLiteral("1,2;3")}, t);
    ASSERT_EQ(t.FieldCount(), 2);
    EXPECT_EQ(t.Fields(0)->FieldName(), QStringLiteral("X,Y"));
    EXPECT_EQ(t.Fields(0)->AsString(), QStringLiteral("1,2"));

    TMemTable tabs;
    CsvToDataSet({QStringLiteral("A\tB"), QStringLiteral("1\t2")}, tabs);
    ASSERT_EQ(tabs.FieldCount(), 2);
    EXPECT_EQ(tabs.Fields(1)->AsString(), QStringLiteral("2"));
}

TEST(CsvFiles, TypingCarriesTextToLaterColumns)
{
    // Only B holds values: B and C become text (C of width 1), A has no type and the open fails.
    TMemTable t;
    // Column A has no value in any row, so its type stays Unknown and the open throws; the field
    // definitions remain for the checks below, B's width 3 taken from "yyy".
    EXPECT_THROW(CsvToDataSet({QStringLiteral("A;B;C"), QStringLiteral(";x;"), QStringLiteral(";yyy;")}, t),
                 EDatabaseError);
    ASSERT_EQ(t.FieldDefs().Count(), 3);
    EXPECT_EQ(t.FieldDefs()[0].DataType, ftUnknown);
    EXPECT_EQ(t.FieldDefs()[1].DataType, ftString);
    EXPECT_EQ(t.FieldDefs()[1].Size, 3);
    EXPECT_EQ(t.FieldDefs()[2].DataType, ftString);
    EXPECT_EQ(t.FieldDefs()[2].Size, 1);

    // Blank lines add no record; quotes are removed once more after splitting; blanks read as null.
    TMemTable u;
    CsvToDataSet({QStringLiteral("A;B"), QStringLiteral("\"1\";  "), QStringLiteral("   "), QStringLiteral("2;b")}, u);
    EXPECT_EQ(u.RecordCount(), 2);
    u.First();
    EXPECT_EQ(u.Fields(0)->AsString(), QStringLiteral("1"));
    EXPECT_TRUE(u.Fields(1)->IsNull());

    // A header line alone leaves the data set untouched.
    CsvToDataSet({QStringLiteral("Q;R")}, u);
    // The header-only call neither clears nor redefines u: fields A and B remain.
    EXPECT_EQ(u.FieldCount(), 2);
    EXPECT_EQ(u.Fields(0)->FieldName(), QStringLiteral("A"));
}

TEST(CsvFiles, ShortLineRaisesAndKeepsTheRecordsBefore)
{
    TMemTable t;
    try {
        CsvToDataSet({QStringLiteral("A;B;C"), QStringLiteral("1;2;3"), QStringLiteral("4;5")}, t);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Die Zeile 3 der Datei hat zu wenige Spalten, es fehlt Spalte 3 \"C\": \"4;5\""));
    }
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 1);
}

// The lines of a file that is no text (an image, an archive) are quoted as far as they can be printed, and not
// beyond a message's width.
TEST(CsvFiles, TheLineOfABinaryFileIsQuotedPrintableAndBounded)
{
    // The first line splits at ';' into a header of three fields, so the second line, with no
    // delimiter, is the short one.
    QByteArray binary("\x89PNG;IHDR;X");
    QByteArray row("\x01\x02");
    for (int i = 0; i < 200; ++i)
        row += char(1 + i % 8);
    row += "\x7f\x81\x9d\xff";
    TMemTable t;
    try {
        CsvToDataSet(loadCsvLines(binary + "\r\n" + row + "\r\n"), t);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        const QString text = e.text();
        EXPECT_FALSE(text.contains(QStringLiteral("scsvimpexp"))) << text.toStdString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Die Zeile 2 der Datei hat zu wenige Spalten"))) << text.toStdString();
        // Each character of the message must be printable and outside 0x80 to 0x9F.
        for (const QChar c : text)
            EXPECT_TRUE(c.isPrint() && !(c.unicode() >= 0x80 && c.unicode() < 0xA0)) << int(c.unicode());
        EXPECT_LT(text.size(), 200) << text.toStdString();
    }
    // Unprintable characters become '?'; past the limit the excerpt keeps limit - 1 characters and
    // adds an ellipsis: 70 x with 60 give 59 x and U+2026.
    EXPECT_EQ(printableExcerpt(QStringLiteral("ab\x01" "c"), 10), QStringLiteral("ab?c"));
    EXPECT_EQ(printableExcerpt(QString(70, QLatin1Char('x')), 60), QString(59, QLatin1Char('x')) + QChar(0x2026));
}

TEST(CsvFiles, TypeNames)
{
    // Case is ignored; CURRENCY has no type name, so it gives ftUnknown like the empty name.
    EXPECT_EQ(FieldTypeFromName(QStringLiteral("varchar")), ftString);
    EXPECT_EQ(FieldTypeFromName(QStringLiteral("SMALLINT")), ftSmallint);
    EXPECT_EQ(FieldTypeFromName(QStringLiteral("Timestamp")), ftDateTime);
    EXPECT_EQ(FieldTypeFromName(QStringLiteral("MEMO")), ftMemo);
    EXPECT_EQ(FieldTypeFromName(QString()), ftUnknown);
    EXPECT_EQ(FieldTypeFromName(QStringLiteral("CURRENCY")), ftUnknown);
}

TEST(CsvFiles, WriterQuotesTextsOnly)
{
    TMemTable t;
    t.FieldDefs().Add(QStringLiteral("T"), ftString, 20);
    t.FieldDefs().Add(QStringLiteral("N"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("D"), ftDate);
    t.FieldDefs().Add(QStringLiteral("M"), ftMemo);
    t.CreateTable();
    t.Open();
    // The quote in the text is doubled inside quotes, the memo column is left out of the output,
    // and the float and date come out as "1,5" and "31.01.2025".
    t.AppendRecord({QStringLiteral("a\"b"), 1.5, QDate(2025, 1, 31), QStringLiteral("memo")});
    // An all-null record gives empty fields only: ";;".
    t.AppendRecord({QString(), QVariant(), QVariant(), QVariant()});
    QStringList lines;
    DataSetToCsv(&t, lines);
    EXPECT_EQ(lines, (QStringList{"T;N;D", "\"a\"\"b\";1,5;31.01.2025", ";;"}));
    EXPECT_TRUE(t.Eof());
    // Without a data set the lines stay as they were.
    DataSetToCsv(nullptr, lines);
    EXPECT_EQ(lines.size(), 3);
}

TEST(CsvFiles, LinesKeepBreaksInsideQuotedFields)
{
    // A quoted CR LF stays inside its line, a blank line gives an empty entry and a bare LF also
    // ends a line.
    const QByteArray file = "A;B\r\n\"x\r\ny\";1\r\n\r\n\"open;2\n\xE4;3\n";
    const QStringList lines = loadCsvLines(file);
    // The unclosed quote of the last record falls back to plain lines.
    EXPECT_EQ(lines, (QStringList{"A;B", "\"x\r\ny\";1", "", "\"open;2", QStringLiteral("ä;3")}));
}

// Every field type, quotes, line breaks, windows-1252 letters, empty and null values written and read back.
TEST(CsvFiles, WriterReaderRoundTrip)
{
    TMemTable t;
    t.FieldDefs().Add(QStringLiteral("TXT"), ftString, 40);
    t.FieldDefs().Add(QStringLiteral("SI"), ftSmallint);
    t.FieldDefs().Add(QStringLiteral("I"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("L"), ftLargeint);
    t.FieldDefs().Add(QStringLiteral("B"), ftBoolean);
    t.FieldDefs().Add(QStringLiteral("F"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("D"), ftDate);
    t.FieldDefs().Add(QStringLiteral("TM"), ftTime);
    t.FieldDefs().Add(QStringLiteral("DT"), ftDateTime);
    t.CreateTable();
    t.Open();
    const QStringList texts{QStringLiteral("plain"), QStringLiteral("say \"hi\""), QStringLiteral("\"quoted\""),
                            QStringLiteral("'single'"), QStringLiteral("line\r\nbreak;semi"),
                            QStringLiteral("Größe €"), QString(), QStringLiteral("\"")};
    int n = 0;
    for (const QString& text : texts) {
        ++n;
        // Every field varies with n; L is n shifted left by 40 bits, past 32-bit range (n = 1
        // gives 1099511627776).
        t.AppendRecord({text.isNull() ? QVariant() : QVariant(text), n, -n * 1000, qlonglong(n) << 40, n % 2 == 0,
                        n * -1.25, QDate(2024, n, 28), QTime(n, 30, 15), QDateTime(QDate(2025, 2, n), QTime(n, 0))});
    }
    t.AppendRecord({QString(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                    QVariant()});
    QStringList lines;
    DataSetToCsv(&t, lines);
    // Encoded as a file would be, windows-1252 with CR LF, then read back through loadCsvLines.
    QByteArray file;
    for (const QString& line : lines)
        file += vamo::codec::toWin1252(line) + "\r\n";

    TMemTable back;
    CsvToDataSet(loadCsvLines(file), back);
    ASSERT_EQ(back.RecordCount(), t.RecordCount());
    ASSERT_EQ(back.FieldCount(), t.FieldCount());
    t.First();
    back.First();
    for (; !t.Eof(); t.Next(), back.Next())
        for (int i = 0; i < t.FieldCount(); ++i)
            EXPECT_EQ(back.Fields(i)->AsString(), t.Fields(i)->AsString())
                << t.Fields(i)->FieldName().toStdString() << " of record " << t.RecNo();
}
