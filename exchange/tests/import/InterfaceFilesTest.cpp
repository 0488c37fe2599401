// The readers of BRQVAMO.STD and BRQLART.STD: record layouts, account rules, blank records, code page.
#include "InterfaceRecord.h"
#include "exchange/import/InterfaceFiles.h"
#include "exchange/import/Mapping.h"
#include "framework/core/Errors.h"
#include "framework/data/MemTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>

using namespace vamo::exchange::import;
using vamo::exchange::test::InterfaceRecord;

namespace {

// Finds the index of `name` in `columns` and returns the value at that index, so `values` must
// follow the column order. A missing name adds a non-fatal failure and returns an empty string, so
// the test goes on and the comparison after it fails as well.
QString valueOf(const QStringList& values, const std::vector<InterfaceColumn>& columns, const QString& name)
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return values[qsizetype(i)];
    ADD_FAILURE() << "no column " << name.toStdString();
    return {};
}

// Writes `content` to BRQVAMO.STD in `dir` and returns the path. QFile's WriteOnly truncates, so
// calling this again in the same directory replaces the earlier file, as the large-file test does.
// A failed open is not reported; the path is returned either way.
QString writeFile(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("BRQVAMO.STD"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

// One parametrised case. `name` becomes the test's name through the lambda at the end of the
// instantiation. `fields` are 1-based positions and texts laid over the default posting record.
// `expected` maps a column name to its expected value.
struct PostingCase {
    const char* name;
    std::vector<std::pair<int, QString>> fields; // position, text
    std::map<QString, QString> expected;          // columns checked; all others of Kst..GegenKtr, KontierSL empty
};

class PostingRecord : public ::testing::TestWithParam<PostingCase> {};

// Starts from posting(), which puts cost type 4711 at position 2 and date 310324 at 18, then
// overlays the case fields and reads the record with postingRecordValues. Each of the five account
// columns that the case does not list must come out empty; every listed column must match.
TEST_P(PostingRecord, Values)
{
    InterfaceRecord r = InterfaceRecord::posting();
    for (const auto& [pos, text] : GetParam().fields)
        r.at(pos, text);
    const QStringList v = postingRecordValues(r.bytes());
    const auto& columns = postingInterfaceColumns();
    // valueOf indexes `v` by column position, so the sizes must agree before any lookup; ASSERT
    // stops the test instead of reading out of range.
    ASSERT_EQ(v.size(), qsizetype(columns.size()));
    for (const char* account : {"Kst", "Ktr", "GegenKst", "GegenKtr", "KontierSL"}) {
        const QString name = QString::fromLatin1(account);
        if (!GetParam().expected.count(name)) {
            EXPECT_EQ(valueOf(v, columns, name), QString()) << account;
        }
    }
    for (const auto& [column, value] : GetParam().expected)
        EXPECT_EQ(valueOf(v, columns, column), value) << column.toStdString();
}

// The text placed at position 177 in the two key-record cases.
const QString S = QStringLiteral("S");
// With S at 177, the number at 179 becomes KontierSL and the K-typed text from 183 becomes
// GegenKst, or Kst when 195 holds "*". Without S, 170 goes to Kst and the T-typed 183 to GegenKtr;
// "*" moves them to GegenKst and Ktr. Position 57 gives "12345.678" → "1234,6". Amounts lose
// trailing zeros ("-1234,50" → "-1234,5"), 321 overrides 10, the default date becomes
// "31.03.2024", "   4711" loses its blanks, and umlauts come back from code page 850.
INSTANTIATE_TEST_SUITE_P(
    Layout, PostingRecord,
    ::testing::Values(
        PostingCase{"KeyRecordCostCentreB",
                    {{177, S}, {179, QStringLiteral("123")}, {182, QStringLiteral("K")}, {183, QStringLiteral("4711")}},
                    {{QStringLiteral("KontierSL"), QStringLiteral("123")}, {QStringLiteral("GegenKst"), QStringLiteral("4711")}}},
        PostingCase{"KeyRecordSwapped",
                    {{177, S}, {179, QStringLiteral("123")}, {182, QStringLiteral("K")}, {183, QStringLiteral("4711")},
                     {195, QStringLiteral("*")}},
                    {{QStringLiteral("KontierSL"), QStringLiteral("123")}, {QStringLiteral("Kst"), QStringLiteral("4711")}}},
        PostingCase{"PlainCostObjectB",
                    {{170, QStringLiteral("100")}, {182, QStringLiteral("T")}, {183, QStringLiteral("AUFTRAG1")}},
                    {{QStringLiteral("Kst"), QStringLiteral("100")}, {QStringLiteral("GegenKtr"), QStringLiteral("AUFTRAG1")}}},
        PostingCase{"PlainSwappedCostObjectB",
                    {{170, QStringLiteral("100")}, {182, QStringLiteral("T")}, {183, QStringLiteral("AUFTRAG1")},
                     {195, QStringLiteral("*")}},
                    {{QStringLiteral("Ktr"), QStringLiteral("AUFTRAG1")}, {QStringLiteral("GegenKst"), QStringLiteral("100")}}},
        PostingCase{"CounterCostTypeWithComma",
                    {{57, QStringLiteral("1234,56")}},
                    {{QStringLiteral("GegenKonto"), QStringLiteral("1234,56")}}},
        PostingCase{"CounterCostTypeWithPointCutToFourAndTwo",
                    {{57, QStringLiteral("12345.678")}},
                    {{QStringLiteral("GegenKonto"), QStringLiteral("1234,6")}}},
        PostingCase{"CounterCostTypeDigitsAndBlanks",
                    {{57, QStringLiteral("  4400 ")}},
                    {{QStringLiteral("GegenKonto"), QStringLiteral("4400")}}},
        PostingCase{"LongDocumentNumberWins",
                    {{10, QStringLiteral("KURZ")}, {321, QStringLiteral("LANGE-NUMMER-0001")}},
                    {{QStringLiteral("Belegnummer"), QStringLiteral("LANGE-NUMMER-0001")}}},
        PostingCase{"ShortDocumentNumber",
                    {{10, QStringLiteral("KURZ")}},
                    {{QStringLiteral("Belegnummer"), QStringLiteral("KURZ")},
                     {QStringLiteral("Belegdatum"), QStringLiteral("31.03.2024")},
                     {QStringLiteral("Kostenart"), QStringLiteral("4711")}}},
        PostingCase{"TextsAmountPeriodAndUmlauts",
                    {{24, QStringLiteral("Miete März")}, {44, QStringLiteral("H")}, {45, QStringLiteral("  -1234,50")},
                     {159, QStringLiteral("03")}, {211, QStringLiteral("Büromiete")}},
                    {{QStringLiteral("Buchungstext"), QStringLiteral("Miete März")},
                     {QStringLiteral("SollHaben"), QStringLiteral("H")},
                     {QStringLiteral("Betrag"), QStringLiteral("-1234,5")},
                     {QStringLiteral("Buchungsperiode"), QStringLiteral("03")},
                     {QStringLiteral("BezeichKostenart"), QStringLiteral("Büromiete")},
                     {QStringLiteral("Belegart"), QString()}}}),
    [](const auto& info) { return std::string(info.param.name); });

// "310224" at the date position is 31 February; the reader throws EConvertError instead of giving
// an empty date.
TEST(InterfaceFiles, InvalidDocumentDateRaises)
{
    InterfaceRecord r = InterfaceRecord::posting();
    r.at(18, QStringLiteral("310224"));
    EXPECT_THROW(postingRecordValues(r.bytes()), EConvertError);
}

// The same ident fields are checked in 110- and 512-byte records. The text at 29 is cut to 12
// characters ("Zwanzig Zeic"). K at 63 routes the number at 64 to EmpfangsKst, and T at 76 routes
// 77 to SendeKtr, leaving SendeKst empty. Buchungsdatum stays the raw "310324" rather than being
// reformatted. BezeichLart and EinheitLart are written and expected only in the 512 case.
TEST(InterfaceFiles, IdentRecordOfBothLengths)
{
    for (int length : {110, 512}) {
        InterfaceRecord r(length);
        r.at(4, QStringLiteral("ID-1")).at(18, QStringLiteral("LA1")).at(23, QStringLiteral("310324"));
        r.at(29, QStringLiteral("Zwanzig Zeichen Text")).at(50, QStringLiteral("12,5"));
        r.at(63, QStringLiteral("K")).at(64, QStringLiteral("100")).at(76, QStringLiteral("T")).at(77, QStringLiteral("AUF1"));
        if (length == 512)
            r.at(89, QStringLiteral("Montagestunden Größe")).at(109, QStringLiteral("Std"));
        // The record length is passed explicitly; the same reader serves both layouts.
        const QStringList v = identRecordValues(r.bytes(), length);
        const auto& c = identInterfaceColumns();
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Identnummer")), QStringLiteral("ID-1"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Leistungsart")), QStringLiteral("LA1"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Buchungsdatum")), QStringLiteral("310324"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Buchungstext")), QStringLiteral("Zwanzig Zeic"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Menge")), QStringLiteral("12,5"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("EmpfangsKst")), QStringLiteral("100"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("SendeKtr")), QStringLiteral("AUF1"));
        EXPECT_EQ(valueOf(v, c, QStringLiteral("SendeKst")), QString());
        EXPECT_EQ(valueOf(v, c, QStringLiteral("Buchungsperiode")), QString());
        EXPECT_EQ(valueOf(v, c, QStringLiteral("BezeichLart")), length == 512 ? QStringLiteral("Montagestund") : QString());
        EXPECT_EQ(valueOf(v, c, QStringLiteral("EinheitLart")), length == 512 ? QStringLiteral("Std") : QString());
    }
}

// The quantity takes positions 50-62: all thirteen characters reach the column.
TEST(InterfaceFiles, IdentQuantityKeepsItsThirteenCharacters)
{
    InterfaceRecord r(110);
    // Leading zeros and the point stay as written; ident quantities are not reformatted the way
    // posting amounts are.
    r.at(4, QStringLiteral("1001")).at(23, QStringLiteral("150324")).at(50, QStringLiteral("0000001234.56"));
    const QStringList v = identRecordValues(r.bytes(), 110);
    EXPECT_EQ(valueOf(v, identInterfaceColumns(), QStringLiteral("Menge")), QStringLiteral("0000001234.56"));
}

// The file holds four records: "eins", an all-blank record, one whose only non-blank byte is the
// last, and "zwei". Two rows must reach the target. The reader also fills the mapping table with
// 20 rows; the first maps source Kst (length 12) to target Kst with no type.
TEST(InterfaceFiles, FileSkipsBlankRecordsAndFillsMapping)
{
    QTemporaryDir dir;
    QByteArray content = InterfaceRecord::posting().at(24, QStringLiteral("eins")).bytes();
    content += QByteArray(512, ' ');
    content += InterfaceRecord(512).at(512, QStringLiteral("X")).bytes(); // only the last byte: blank
    content += InterfaceRecord::posting().at(24, QStringLiteral("zwei")).bytes();
    const QString path = writeFile(dir, content);
    TMemTable target, mapping;
    // The mapping table gets its fields first; the reader then writes its rows into it.
    defineMappingTable(mapping);
    readPostingInterfaceFile(path, target, mapping);
    ASSERT_EQ(target.RecordCount(), 2);
    target.First();
    EXPECT_EQ(target.FieldByName(QStringLiteral("Buchungstext")).AsString(), QStringLiteral("eins"));
    // Size is the width of the target field, 20, not the length of "eins".
    EXPECT_EQ(target.FieldByName(QStringLiteral("Buchungstext")).Size(), 20);
    const auto rows = mappingRows(mapping);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0], (MappingRow{QStringLiteral("Kst"), 12, QStringLiteral("Kst"), {}}));
}

// The second record carries the unreadable date "xx0324". The read throws after the first row has
// been stored, and the third record never arrives.
TEST(InterfaceFiles, BadRecordKeepsTheRowsBeforeAndRaises)
{
    QTemporaryDir dir;
    QByteArray content = InterfaceRecord::posting().bytes();
    content += InterfaceRecord::posting().at(18, QStringLiteral("xx0324")).bytes();
    content += InterfaceRecord::posting().bytes();
    const QString path = writeFile(dir, content);
    TMemTable target, mapping;
    defineMappingTable(mapping);
    EXPECT_THROW(readPostingInterfaceFile(path, target, mapping), EConvertError);
    EXPECT_EQ(target.RecordCount(), 1);
    // fehlt.STD was never written in `dir`; a missing file raises EVamo rather than EConvertError.
    EXPECT_THROW(readPostingInterfaceFile(dir.filePath(QStringLiteral("fehlt.STD")), target, mapping), EVamo);
}

// A file of thousands of records is read in runs on several threads: the rows keep the order of the file, blank
// records are skipped but counted, and the first bad record in the file is the one reported, whatever run it is in.
TEST(InterfaceFiles, LargeFileKeepsItsOrderAndReportsItsFirstBadRecord)
{
    // Every thousandth record (1000 … 9000) is blank, so 9 of the 9000 are skipped. Each other
    // record i carries "Satz i" at 24 so that the row order can be checked.
    constexpr int kRecords = 9000;
    // A number that is both in `bad` and a multiple of 1000 would stay blank, because the blank
    // test comes first.
    const auto file = [](const std::vector<int>& bad) {
        QByteArray content;
        for (int i = 1; i <= kRecords; ++i) {
            if (i % 1000 == 0)
                content += QByteArray(512, ' ');
            else if (std::find(bad.begin(), bad.end(), i) != bad.end())
                content += InterfaceRecord::posting().at(18, QStringLiteral("xx0324")).bytes();
            else
                content += InterfaceRecord::posting().at(24, QStringLiteral("Satz %1").arg(i)).bytes();
        }
        return content;
    };
    QTemporaryDir dir;
    TMemTable target, mapping;
    defineMappingTable(mapping);
    readPostingInterfaceFile(writeFile(dir, file({})), target, mapping);
    // 9000 − 9000/1000 = 8991 rows.
    ASSERT_EQ(target.RecordCount(), kRecords - kRecords / 1000);
    // `expected` is the record number in the file. When it reaches a multiple of 1000 it is bumped
    // past the blank, so row 1000 is compared with "Satz 1001".
    int expected = 1;
    for (target.First(); !target.Eof(); target.Next(), ++expected) {
        if (expected % 1000 == 0)
            ++expected;
        ASSERT_EQ(target.FieldByName(QStringLiteral("Buchungstext")).AsString(),
                  QStringLiteral("Satz %1").arg(expected));
    }

    // The bad numbers are listed out of order; the smallest is the first in the file: 7777, 1500
    // and 1.
    const std::vector<std::vector<int>> badRecords{{7777, 8500}, {4100, 1500}, {1}};
    for (const std::vector<int>& bad : badRecords) {
        const int first = *std::min_element(bad.begin(), bad.end());
        try {
            // `target` still holds 8991 rows from the first read; the counts checked below show
            // that each read starts from an empty table.
            readPostingInterfaceFile(writeFile(dir, file(bad)), target, mapping);
            ADD_FAILURE() << "record " << first << " was read";
        } catch (const EConvertError& e) {
            // Record numbers in the message count blank records too: 7777 is reported as "Satz
            // 7777" although seven blanks precede it.
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Satz %1: ").arg(first))) << e.text().toStdString();
        }
        // The rows before it, none after.
        EXPECT_EQ(target.RecordCount(), first - 1 - (first - 1) / 1000);
        // The last row is the record just before the bad one, or the one before that when that
        // record is blank; for first 7777 it is "Satz 7776". For first 1 there is no row to check.
        if (target.RecordCount() > 0) {
            target.Last();
            EXPECT_EQ(target.FieldByName(QStringLiteral("Buchungstext")).AsString(),
                      QStringLiteral("Satz %1").arg(first - 1 - ((first - 1) % 1000 == 0 ? 1 : 0)));
        }
    }
}

// Two-digit years lie within fifty years of this year.
TEST(InterfaceFiles, TwoDigitYearsLieWithinFiftyYearsOfThisOne)
{
    struct Case {
        int thisYear;
        const char* date;
        const char* expected;
    } cases[] = {
        {2024, "150374", "15.03.2074"}, {2024, "150375", "15.03.1975"}, {2024, "290224", "29.02.2024"},
        {2030, "150379", "15.03.2079"}, {2030, "010181", "01.01.1981"}, {2024, "010100", "01.01.2000"},
    };
    // A two-digit year up to fifty years ahead of thisYear stays in its century; more goes back
    // one century. In 2024, 74 → 2074 but 75 → 1975; in 2030, 79 → 2079 and 81 → 1981.
    for (const Case& c : cases) {
        const InterfaceRecord r = InterfaceRecord::posting().at(18, QString::fromLatin1(c.date));
        const QStringList v = postingRecordValues(r.bytes(), c.thisYear);
        EXPECT_EQ(valueOf(v, postingInterfaceColumns(), QStringLiteral("Belegdatum")), QString::fromLatin1(c.expected))
            << c.date << " in " << c.thisYear;
    }
    // Read as a single record, the date error carries no "Satz n: " prefix, which the file reader
    // adds (see the next test). The text appears with points inserted.
    try {
        postingRecordValues(InterfaceRecord::posting().at(18, QStringLiteral("3x0224")).bytes(), 2024);
        ADD_FAILURE() << "no date";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("'3x.02.24' ist kein gültiges Datum"));
    }
}

// A number that is none or does not fit its column refuses its record; the message names the record and the field,
// the rows before stay and the bad record is not stored.
TEST(InterfaceFiles, NumbersThatDoNotFitTheirFieldRefuseTheRecord)
{
    struct Case {
        int position;
        const char* text;
        const char* field;
        const char* reason;
    } cases[] = {
        {2, "1E30", "Kostenart", "passt nicht in das Feld (7 Stellen)"},
        {2, "-1E7", "Kostenart", "passt nicht in das Feld (7 Stellen)"},
        {45, "1E20", "Betrag", "passt nicht in das Feld (12 Stellen)"},
        {45, "1e999", "Betrag", "ist keine Zahl"},
        {57, "1e99,12", "GegenKonto", "ist keine Zahl"},
        {45, "12a,50", "Betrag", "ist keine Zahl"},
        {57, "4a,5", "GegenKonto", "ist keine Zahl"},
        {45, "1.23,56", "Betrag", "ist keine Zahl"},
        {45, "1.234.5", "Betrag", "ist keine Zahl"},
        {45, "1.2,3.4", "Betrag", "ist keine Zahl"},
        {45, "12.34,5", "Betrag", "ist keine Zahl"},
        {2, "1,00.5", "Kostenart", "ist keine Zahl"},
        {45, "-1.234.567", "Betrag", "ist keine Zahl"},
        {45, "1e300", "Betrag", "passt nicht in das Feld (12 Stellen)"},
        {45, "-1,7e308", "Betrag", "passt nicht in das Feld (12 Stellen)"},
    };
    // Each case gets a fresh directory and fresh tables, with the bad number in the second of
    // three records.
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QByteArray content = InterfaceRecord::posting().at(24, QStringLiteral("eins")).bytes();
        // leftJustified(7) pads the text to cover the default "   4711" at positions 2-8.
        // Unpadded, "1E30" would leave "711" behind and read as "1E30711".
        content += InterfaceRecord::posting().at(c.position, QString::fromLatin1(c.text).leftJustified(7)).bytes();
        content += InterfaceRecord::posting().at(24, QStringLiteral("drei")).bytes();
        const QString path = writeFile(dir, content);
        TMemTable target, mapping;
        defineMappingTable(mapping);
        try {
            readPostingInterfaceFile(path, target, mapping);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const EConvertError& e) {
            // The message shows the unpadded text. Values beyond double range ("1e999") are "keine
            // Zahl", while "1e300" and "-1,7e308" parse but exceed the 12 places. Misplaced or
            // mixed separators are refused; "-1.234.567" is refused even though "-1.234.567,0" is
            // read in the next test.
            EXPECT_EQ(e.text(), QStringLiteral("Satz 2: Feld \"%1\": \"%2\" %3")
                                    .arg(QString::fromLatin1(c.field), QString::fromLatin1(c.text),
                                         QString::fromUtf8(c.reason)));
        }
        // The bad record and the third record are not stored; only "eins" remains.
        ASSERT_EQ(target.RecordCount(), 1) << c.text;
        target.First();
        EXPECT_EQ(target.FieldByName(QStringLiteral("Buchungstext")).AsString(), QStringLiteral("eins"));
    }
}

// Either separator order gives the same value ("1.234,56" and "1,234.56" → "1234,56"). Results use
// a comma and drop trailing zeros. A single point is read as the decimal mark ("1.5" → "1,5",
// "4.400" → "4,4"). An empty amount gives "0", and "1E3" gives "1000".
TEST(InterfaceFiles, NumbersAreReadAsTheyAreWritten)
{
    struct Case {
        int position;
        const char* text;
        const char* field;
        const char* value;
    } cases[] = {
        {45, "1.234,56", "Betrag", "1234,56"},      {45, "1,234.56", "Betrag", "1234,56"},
        {45, "-1.234.567,0", "Betrag", "-1234567"},   {45, "12.345.678,9", "Betrag", "12345678,9"},
        {45, "999999999,99", "Betrag", "999999999,99"}, {45, "1.5", "Betrag", "1,5"},
        {45, "", "Betrag", "0"},                    {2, "1E3", "Kostenart", "1000"},
        {2, "9999999", "Kostenart", "9999999"},     {2, "4.400", "Kostenart", "4,4"},
        {57, "4400,50", "GegenKonto", "4400,5"},
    };
    for (const Case& c : cases) {
        // Read without a file, so a refusal here would throw instead of failing an expectation.
        const QStringList v = postingRecordValues(
            InterfaceRecord::posting().at(c.position, QString::fromLatin1(c.text).leftJustified(7)).bytes());
        EXPECT_EQ(valueOf(v, postingInterfaceColumns(), QString::fromLatin1(c.field)), QString::fromLatin1(c.value))
            << c.text;
    }
    // A quantity of BRQLART.STD fills its whole column (positions 50-62); a text is cut.
    InterfaceRecord r(110);
    r.at(4, QStringLiteral("ID-1")).at(50, QStringLiteral("1234567890123"));
    EXPECT_EQ(valueOf(identRecordValues(r.bytes(), 110), identInterfaceColumns(), QStringLiteral("Menge")),
              QStringLiteral("1234567890123"));
    // The blank at position 62 is trimmed; the other twelve characters stay.
    r.at(50, QStringLiteral("123456789012 "));
    EXPECT_EQ(valueOf(identRecordValues(r.bytes(), 110), identInterfaceColumns(), QStringLiteral("Menge")),
              QStringLiteral("123456789012"));
}

} // namespace
