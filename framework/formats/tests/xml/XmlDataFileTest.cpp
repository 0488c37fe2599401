/*
 * Tests the XML data files. XmlDataWriter produces windows-1252 documents with CR LF line ends.
 * readXmlData feeds table definitions, table starts and rows to an XmlDataHandler, and readXmlSql
 * and readXmlSqlFile feed BRQSQL blocks and rows to an XmlSqlHandler. The helpers readBytes and
 * writeDoc work on a QBuffer, so documents are written and read back in memory, and writeDoc calls
 * finish after the caller's fill. Other tests cover value formatting and parsing, type names,
 * streaming a large file, stopping early when a handler returns false, and refusing malformed
 * input with the file name and line.
 */
#include "framework/core/Errors.h"
#include "framework/formats/XmlDataReader.h"
#include "framework/formats/XmlDataWriter.h"
#include "framework/formats/XmlValues.h"
#include "tests/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::exchange;

namespace {

// Rows delivered between one tableBegin and the next, under the name that tableBegin gave.
struct ReadTable {
    QString name;
    std::vector<XmlRow> rows;
};

// Everything the callbacks delivered: table definitions in arrival order and one ReadTable per
// begun table.
struct ReadResult {
    std::vector<XmlTableDef> defs;
    std::vector<ReadTable> tables;
};

// Reads from memory with test.xml as the name reported in errors; each row is appended to the most
// recently begun table, and the callback returns true so reading goes on.
ReadResult readBytes(const QByteArray& bytes)
{
    ReadResult r;
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    XmlDataHandler h;
    h.tableDef = [&](const XmlTableDef& d) { r.defs.push_back(d); };
    h.tableBegin = [&](const QString& n) { r.tables.push_back({n, {}}); };
    h.row = [&](const XmlRow& row) {
        r.tables.back().rows.push_back(row);
        return true;
    };
    readXmlData(buf, h, QStringLiteral("test.xml"));
    return r;
}

// Runs the fill callback on a writer over a memory buffer, then finish(), and returns the bytes;
// the default-constructed Formats decides how typed values are written.
template <typename Fill>
QByteArray writeDoc(Fill fill)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    Formats formats;
    XmlDataWriter w(buf, formats);
    fill(w);
    w.finish();
    return buf.data();
}

} // namespace

TEST(XmlDataFile, WritesDeclarationCrLfAndWin1252Bytes)
{
    const QByteArray doc = writeDoc([](XmlDataWriter& w) {
        w.beginTable(QStringLiteral("KONTEN"));
        w.writeRow({{QStringLiteral("TEXT"), QStringLiteral("Größe €")}});
        w.endTable();
    });
    // Declaration and root come first, every LF is part of a CR LF pair, and without writeTableDef
    // no METADATEN section is written.
    EXPECT_TRUE(doc.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<BRQDATEN>\r\n"));
    EXPECT_TRUE(doc.contains("TEXT=\"Gr\xF6\xDF" "e \x80\"/>\r\n"));
    EXPECT_EQ(doc.count("\n"), doc.count("\r\n"));
    EXPECT_TRUE(doc.endsWith("</BRQDATEN>\r\n"));
    EXPECT_FALSE(doc.contains("METADATEN"));
}

TEST(XmlDataFile, EncodesAttributeValues)
{
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d'"},
        {QStringLiteral("eins\r\nzwei\tdrei"), "eins&#13;&#10;zwei&#9;drei"},
        {QStringLiteral("Ω"), "&#937;"},
        {QString::fromUcs4(U"x😀y"), "x&#128512;y"},
        {QStringLiteral("äöüÄÖÜß€"), "\xE4\xF6\xFC\xC4\xD6\xDC\xDF\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XmlDataWriter::encodeAttribute(c.text), c.bytes) << c.text.toStdString();
    EXPECT_THROW(XmlDataWriter::encodeAttribute(QStringLiteral("a\x01")), EConvertError);
}

TEST(XmlDataFile, RoundTripsTextsWithMetadataAndMode)
{
    const QString nonWin = QString::fromUcs4(U"Ω→😀");
    const QByteArray doc = writeDoc([&](XmlDataWriter& w) {
        // BETRAG is declared Currency with size 0 to show how a type without an XML name reads
        // back.
        w.writeTableDef(QStringLiteral("BRQDEF"), {{QStringLiteral("SATZART"), FieldType::String, 3},
                                                   {QStringLiteral("F1"), FieldType::String, 40},
                                                   {QStringLiteral("BETRAG"), FieldType::Currency, 0}});
        w.beginTable(QStringLiteral("BRQDEF"));
        // BRQMODUS is written like any attribute but read back through mode(); the value of F1
        // carries entities, quotes and a line break through the round trip.
        w.writeRow({{QStringLiteral("SATZART"), QStringLiteral("FA1")},
                    {QStringLiteral("F1"), QStringLiteral("Müller & Söhne \"GmbH\"\r\nZeile 2")},
                    {QStringLiteral("BRQMODUS"), QStringLiteral("IU")}});
        w.writeRow({{QStringLiteral("SATZART"), QStringLiteral("X")},
                    {QStringLiteral("F1"), QString()},
                    {QStringLiteral("BETRAG"), nonWin}});
        w.endTable();
    });
    const ReadResult r = readBytes(doc);
    ASSERT_EQ(r.defs.size(), 1u);
    EXPECT_EQ(r.defs[0].tableName, QStringLiteral("BRQDEF"));
    ASSERT_EQ(r.defs[0].fields.size(), 3u);
    EXPECT_EQ(r.defs[0].fields[1].name, QStringLiteral("F1"));
    EXPECT_EQ(r.defs[0].fields[1].size, 40);
    EXPECT_EQ(r.defs[0].fields[0].type, FieldType::String);
    EXPECT_EQ(r.defs[0].fields[2].type, FieldType::Unknown); // currency has no type name
    ASSERT_EQ(r.tables.size(), 1u);
    ASSERT_EQ(r.tables[0].rows.size(), 2u);
    const XmlRow& a = r.tables[0].rows[0];
    // Value lookup ignores case: f1 finds F1.
    EXPECT_EQ(a.value(u"f1"), QStringLiteral("Müller & Söhne \"GmbH\"\r\nZeile 2"));
    EXPECT_EQ(a.mode(), QStringLiteral("IU"));
    const XmlRow& b = r.tables[0].rows[1];
    EXPECT_FALSE(b.has(u"F1")); // empty values write no attribute
    EXPECT_EQ(b.value(u"F1"), QString());
    EXPECT_EQ(b.mode(), QString());
    // A value outside windows-1252 survives the round trip as numeric references.
    EXPECT_EQ(b.value(u"BETRAG"), nonWin);
}

TEST(XmlDataFile, TypedValuesFollowTheFileForm)
{
    Formats formats;
    const std::vector<XmlField> fields = {{QStringLiteral("N"), FieldType::Integer, 0},
                                          {QStringLiteral("Z"), FieldType::SmallInt, 0},
                                          {QStringLiteral("F"), FieldType::Float, 0},
                                          {QStringLiteral("D"), FieldType::Date, 0},
                                          {QStringLiteral("T"), FieldType::DateTime, 0},
                                          {QStringLiteral("B"), FieldType::Blob, 0},
                                          {QStringLiteral("S"), FieldType::String, 10}};
    const QByteArray doc = writeDoc([&](XmlDataWriter& w) {
        w.beginTable(QStringLiteral("T"));
        w.writeRow(fields, {0, QVariant(), 1234.5, QDate(2026, 3, 1), QDateTime(QDate(2026, 12, 31), QTime(23, 5, 9)),
                            QByteArray("xx"), QString()});
        w.endTable();
    });
    // Integer 0 is written, while the NULL SmallInt, the blob and the empty string leave no
    // attribute; Float uses a decimal comma, Date is day.month.year, and DateTime adds hours,
    // minutes and seconds.
    EXPECT_TRUE(doc.contains("<ROW N=\"0\" F=\"1234,5\" D=\"01.03.2026\" T=\"31.12.2026 23:05:09\"/>")) << doc.constData();
}

TEST(XmlDataFile, ParsesNumbersAndDates)
{
    // With ',' given, a point also works as the decimal separator, surrounding blanks are trimmed
    // and an exponent is allowed; "1.234,5", letters and an empty text give no value.
    EXPECT_EQ(parseXmlNumber(QStringLiteral("1234,5"), QLatin1Char(',')), 1234.5);
    EXPECT_EQ(parseXmlNumber(QStringLiteral(" -0.25 "), QLatin1Char(',')), -0.25);
    EXPECT_EQ(parseXmlNumber(QStringLiteral("1.5e3"), QLatin1Char(',')), 1500.0);
    EXPECT_FALSE(parseXmlNumber(QStringLiteral("1.234,5"), QLatin1Char(',')));
    EXPECT_FALSE(parseXmlNumber(QStringLiteral("abc"), QLatin1Char(',')));
    EXPECT_FALSE(parseXmlNumber(QString(), QLatin1Char(',')));
    EXPECT_EQ(parseXmlInteger(QStringLiteral(" 42")), 42);
    EXPECT_FALSE(parseXmlInteger(QStringLiteral("4,2")));
    // Day and month may have one digit, and the time is optional, with or without seconds; an
    // impossible date, the ISO form and hour 25 give no value.
    EXPECT_EQ(parseXmlDateTime(QStringLiteral("1.3.2026")), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_EQ(parseXmlDateTime(QStringLiteral("31.12.2026 23:05")), QDateTime(QDate(2026, 12, 31), QTime(23, 5)));
    EXPECT_EQ(parseXmlDateTime(QStringLiteral("31.12.2026 23:05:09")),
              QDateTime(QDate(2026, 12, 31), QTime(23, 5, 9)));
    EXPECT_FALSE(parseXmlDateTime(QStringLiteral("31.02.2026")));
    EXPECT_FALSE(parseXmlDateTime(QStringLiteral("2026-03-01")));
    EXPECT_FALSE(parseXmlDateTime(QStringLiteral("1.3.2026 25:00")));
    EXPECT_EQ(parseXmlTime(QStringLiteral("7:30")), QTime(7, 30));
}

TEST(XmlDataFile, FieldTypeNames)
{
    // The type-name lookup ignores case; Currency has no name, so CURRENCY maps to Unknown.
    EXPECT_EQ(xmlTypeName(FieldType::String), QStringLiteral("VARCHAR"));
    EXPECT_EQ(xmlTypeName(FieldType::Word), QStringLiteral("SMALLINT"));
    EXPECT_EQ(xmlTypeName(FieldType::DateTime), QStringLiteral("TIMESTAMP"));
    EXPECT_EQ(xmlTypeName(FieldType::Currency), QString());
    EXPECT_EQ(fieldTypeFromXmlName(QStringLiteral("smallint")), FieldType::SmallInt);
    EXPECT_EQ(fieldTypeFromXmlName(QStringLiteral("Memo")), FieldType::Memo);
    EXPECT_EQ(fieldTypeFromXmlName(QString()), FieldType::Unknown);
    EXPECT_EQ(fieldTypeFromXmlName(QStringLiteral("CURRENCY")), FieldType::Unknown);
}

TEST(XmlDataFile, ReaderFindsSectionsAtAnyDepthIgnoringCase)
{
    // Hand-written file: nested sections, other case, rows of any element name, two data tables.
    const QByteArray doc = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
                           "<brqdaten><x><metadaten><table TableName=\"A\"><fielddef>"
                           "<field NAME=\"K\" TYPE=\"varchar\" SIZE=\"5\"/><field NAME=\"V\"/></fielddef></table>"
                           "</metadaten></x><Daten>"
                           "<Table TableName=\"A\"><R K=\"1\" brqmodus=\"M\"/><ROW K=\"\xE4\"/></Table>"
                           "<TABLE TableName=\"B\"><ROW V=\"2\"/></TABLE></Daten></brqdaten>";
    // The metadata nested under x is still found; a field without TYPE and SIZE gets size 0; rows
    // of element R count like ROW; brqmodus in lower case gives mode M; a TABLE in capitals starts
    // the second table.
    const ReadResult r = readBytes(doc);
    ASSERT_EQ(r.defs.size(), 1u);
    ASSERT_EQ(r.defs[0].fields.size(), 2u);
    EXPECT_EQ(r.defs[0].fields[0].type, FieldType::String);
    EXPECT_EQ(r.defs[0].fields[1].size, 0);
    ASSERT_EQ(r.tables.size(), 2u);
    EXPECT_EQ(r.tables[0].rows.size(), 2u);
    EXPECT_EQ(r.tables[0].rows[0].mode(), QStringLiteral("M"));
    EXPECT_EQ(r.tables[0].rows[1].value(u"k"), QStringLiteral("ä"));
    EXPECT_EQ(r.tables[1].name, QStringLiteral("B"));
}

TEST(XmlDataFile, MalformedFileIsAnError)
{
    // A ROW left open before </Table> and an unreadable path both throw EFileError.
    EXPECT_THROW(readBytes("<BRQDATEN><DATEN><Table><ROW A=\"1\"></Table>"), EFileError);
    EXPECT_THROW(readXmlDataFile(QStringLiteral("/nonexistent/x.xml"), {}), EFileError);
}

TEST(XmlDataFile, StreamsALargeFile)
{
    vamo::test::TempDir dir;
    const QString path = dir.file(QStringLiteral("gross.xml"));
    // 100000 rows: the sum of NR from 0 to 99999 is 100000 * 99999 / 2 = 4999950000, beyond 32
    // bits, hence qint64.
    constexpr int kRows = 100000;
    {
        // Writer and file live in this block, so the file is closed before it is read back.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        Formats formats;
        XmlDataWriter w(f, formats);
        w.writeTableDef(QStringLiteral("BUCHUNG"), {{QStringLiteral("NR"), FieldType::Integer, 0},
                                                    {QStringLiteral("TEXT"), FieldType::String, 30}});
        w.beginTable(QStringLiteral("BUCHUNG"));
        for (int i = 0; i < kRows; ++i)
            w.writeRow({{QStringLiteral("NR"), QString::number(i)}, {QStringLiteral("TEXT"), QStringLiteral("Übertrag")}});
        w.endTable();
        w.finish();
    }
    qint64 count = 0;
    qint64 sum = 0;
    XmlDataHandler h;
    // Returning the comparison stops reading at the first row whose TEXT came back altered, and
    // the count would then fall short.
    h.row = [&](const XmlRow& row) {
        ++count;
        sum += row.value(u"NR").toLongLong();
        return row.value(u"TEXT") == QStringLiteral("Übertrag");
    };
    readXmlDataFile(path, h);
    EXPECT_EQ(count, kRows);
    EXPECT_EQ(sum, qint64(kRows) * (kRows - 1) / 2);

    // Stopping early: the callback's false ends the reading.
    count = 0;
    // ++count < 10 turns false on the tenth row, so exactly 10 rows are seen.
    h.row = [&](const XmlRow&) { return ++count < 10; };
    readXmlDataFile(path, h);
    EXPECT_EQ(count, 10);
}

TEST(XmlDataFile, RowsKeepTheirBytesAcrossTheBufferAndChangingNames)
{
    // Enough rows to pass the write buffer several times; the names change places from row to row, values are
    // left out, escaped or outside windows-1252, and a refused row leaves nothing of itself behind.
    constexpr int kRows = 8000;
    // The expected document is built by hand, with DATEN indented by two spaces, Table by four and
    // ROW by six.
    QByteArray expected = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<BRQDATEN>\r\n  <DATEN>\r\n"
                          "    <Table TableName=\"BUCH\">\r\n";
    const QByteArray doc = writeDoc([&](XmlDataWriter& w) {
        w.beginTable(QStringLiteral("BUCH"));
        for (int i = 0; i < kRows; ++i) {
            const QString nr = QString::number(i);
            const QByteArray nrBytes = nr.toLatin1();
            // i % 4 picks the shape: 0 writes NR then TEXT with entities, 1 the reverse order, 2
            // an empty NR that is left out, and 3 two rows that must be refused.
            switch (i % 4) {
            case 0:
                w.writeRow({{QStringLiteral("NR"), nr}, {QStringLiteral("TEXT"), QStringLiteral("Größe <&> \"€\"")}});
                expected += "      <ROW NR=\"" + nrBytes + "\" TEXT=\"Gr\xF6\xDF" "e &lt;&amp;&gt; &quot;\x80&quot;\"/>\r\n";
                break;
            case 1:
                w.writeRow({{QStringLiteral("TEXT"), QStringLiteral("Ω\tx")}, {QStringLiteral("NR"), nr}});
                expected += "      <ROW TEXT=\"&#937;&#9;x\" NR=\"" + nrBytes + "\"/>\r\n";
                break;
            case 2:
                w.writeRow({{QStringLiteral("NR"), QString()}, {QStringLiteral("WERT"), nr}});
                expected += "      <ROW WERT=\"" + nrBytes + "\"/>\r\n";
                break;
            default:
                // A control character and a name starting with a digit each throw; the exact
                // comparison of the whole document proves neither left a partial row behind.
                EXPECT_THROW(w.writeRow({{QStringLiteral("NR"), nr}, {QStringLiteral("TEXT"), QStringLiteral("a\x01")}}),
                             EConvertError);
                EXPECT_THROW(w.writeRow({{QStringLiteral("NR"), nr}, {QStringLiteral("1X"), nr}}), EConvertError);
                break;
            }
        }
        w.endTable();
    });
    expected += "    </Table>\r\n  </DATEN>\r\n</BRQDATEN>\r\n";
    // At least three times 64 KiB, over 196608 bytes, so the output has filled and emptied the
    // buffer repeatedly.
    ASSERT_GT(doc.size(), 3 * 64 * 1024);
    EXPECT_EQ(doc, expected);
}

TEST(XmlDataFile, ReadsBrqSqlForm)
{
    vamo::test::TempDir dir;
    const QString path = dir.write(QStringLiteral("sql.xml"),
                                   "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<BRQSQL>\r\n"
                                   "<BRQDATEN><KTNR>4711</KTNR><BETRAG>1,5</BETRAG></BRQDATEN>\r\n"
                                   "<BRQDATEN><KTNR>4712</KTNR><BETRAG>-2</BETRAG></BRQDATEN>\r\n"
                                   "<brqdaten><KTNR>M\xFC</KTNR><BETRAG/></brqdaten>\r\n"
                                   "<EXTRA><NOTIZ>x</NOTIZ></EXTRA>\r\n</BRQSQL>\r\n");
    EXPECT_EQ(xmlRootElementName(path), QStringLiteral("BRQSQL"));
    int blocks = 0;
    std::vector<XmlSqlRow> rows;
    XmlSqlHandler h;
    h.blockBegin = [&] { ++blocks; };
    h.row = [&](const XmlSqlRow& r) {
        rows.push_back(r);
        return true;
    };
    readXmlSqlFile(path, h);
    // One BRQSQL gives one block; the BRQDATEN elements are records whatever their case, EXTRA
    // arrives as a row with isRecord false, an empty BETRAG element gives an empty value, and
    // fields are name/value pairs in document order.
    EXPECT_EQ(blocks, 1);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[2].isRecord);
    ASSERT_EQ(rows[2].fields.size(), 2u);
    EXPECT_EQ(rows[2].fields[0].second, QStringLiteral("Mü"));
    EXPECT_EQ(rows[2].fields[1].second, QString());
    EXPECT_FALSE(rows[3].isRecord);
    EXPECT_EQ(rows[0].fields[1], std::make_pair(QStringLiteral("BETRAG"), QStringLiteral("1,5")));
}

TEST(XmlDataFile, BrqSqlWithoutLeadingBrqDatenIsSkipped)
{
    QBuffer buf;
    buf.setData("<BRQSQL><OTHER/><BRQDATEN><A>1</A></BRQDATEN></BRQSQL>");
    buf.open(QIODevice::ReadOnly);
    int rows = 0;
    XmlSqlHandler h;
    // ++rows > 0 counts and continues; rows stays 0 because no row is delivered.
    h.row = [&](const XmlSqlRow&) { return ++rows > 0; };
    readXmlSql(buf, h);
    EXPECT_EQ(rows, 0);
}

namespace {

// Like readBytes for the BRQSQL form: collects every row, and errors report test.xml.
std::vector<XmlSqlRow> readSqlBytes(const QByteArray& bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    std::vector<XmlSqlRow> rows;
    XmlSqlHandler h;
    h.row = [&](const XmlSqlRow& r) {
        rows.push_back(r);
        return true;
    };
    readXmlSql(buf, h, QStringLiteral("test.xml"));
    return rows;
}

// Returns the EFileError text, or "accepted" when the read threw nothing, so a case that fails to
// throw fails the message check; other exceptions pass through.
std::string messageOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const EFileError& e) {
        return e.text().toStdString();
    }
    return "accepted";
}

} // namespace

// Bad input is refused with the file, a reason and the place; nothing of it reaches the handler.
TEST(XmlDataFile, BadInputIsRefusedWithItsPlace)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool sql;
        const char* message;
    };
    // Field A holds 60000 nested x elements; the expected message names field A and element x.
    const QByteArray deep = "<BRQSQL><BRQDATEN><A>" + QByteArray("<x>").repeated(60000) + "t" +
                            QByteArray("</x>").repeated(60000) + "</A></BRQDATEN></BRQSQL>";
    // The NUL case gives an explicit length, so the bytes after the embedded NUL are kept, where
    // the plain char* constructor would stop at it.
    const std::vector<Case> cases = {
        {"nested elements in a field", deep, true, "Das Feld \"A\" enthält das Element \"x\""},
        {"one element in a field", "<BRQSQL><BRQDATEN><A>1<B>2</B></A></BRQDATEN></BRQSQL>", true, "Das Feld \"A\""},
        {"dollar in a field name", "<BRQSQL><BRQDATEN><A$>1</A$></BRQDATEN></BRQSQL>", true, "test.xml"},
        {"dollar in a row attribute", "<BRQDATEN><DATEN><Table><ROW A$=\"1\"/></Table></DATEN></BRQDATEN>", false,
         "test.xml"},
        {"control byte in a row attribute",
         QByteArray("<BRQDATEN><DATEN><Table><ROW A\x01=\"1\"/></Table></DATEN></BRQDATEN>"), false,
         "ist kein gültiger Attributname"},
        {"NUL in an element name", QByteArray("<BRQDATEN><DATEN><Table><R\0W A=\"1\"/></Table></DATEN></BRQDATEN>", 64),
         false, "test.xml"},
        {"dollar in a skipped element", "<BRQDATEN><X><Y$/></X><DATEN><Table><ROW A=\"1\"/></Table></DATEN></BRQDATEN>",
         false, "test.xml"},
        {"control byte in a skipped attribute",
         QByteArray("<BRQDATEN><X><Y B\x02=\"1\"/></X><DATEN><Table><ROW A=\"1\"/></Table></DATEN></BRQDATEN>"), false,
         "\"B\x02\" ist kein gültiger Attributname"},
        {"digit first in a name", "<BRQDATEN><DATEN><Table><ROW 1A=\"1\"/></Table></DATEN></BRQDATEN>", false,
         "test.xml"},
    };
    for (const Case& c : cases) {
        std::vector<XmlSqlRow> sqlRows;
        ReadResult result;
        const std::string message = messageOf([&] {
            if (c.sql)
                sqlRows = readSqlBytes(c.bytes);
            else
                result = readBytes(c.bytes);
        });
        // Each message must contain the case's text and the word Zeile for the place, and neither
        // an SQL row nor a data row may have reached the handler.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find("Zeile"), std::string::npos) << c.name << ": " << message;
        EXPECT_TRUE(sqlRows.empty()) << c.name;
        EXPECT_TRUE(result.tables.empty() || result.tables.back().rows.empty()) << c.name;
    }
}

TEST(XmlDataFile, GoodNamesAndFieldTextsAreRead)
{
    // Dots, hyphens, underscores and digits after the first character are valid in names;
    // entities, a comment and CDATA join into the text x & y<z>; the multi-byte name is read as
    // UTF-8, since no declaration says otherwise.
    const auto rows = readSqlBytes("<BRQSQL><BRQDATEN><a.b-c_1>x &amp; y<!-- k --><![CDATA[<z>]]></a.b-c_1>"
                                   "<\xC3\x84ND/><F>1</F></BRQDATEN></BRQSQL>");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].fields.size(), 3u);
    EXPECT_EQ(rows[0].fields[0], std::make_pair(QStringLiteral("a.b-c_1"), QStringLiteral("x & y<z>")));
    EXPECT_EQ(rows[0].fields[1], std::make_pair(QStringLiteral("ÄND"), QString()));
    EXPECT_EQ(rows[0].fields[2].second, QStringLiteral("1"));
    const ReadResult r = readBytes("<BRQDATEN><DATEN><Table><ROW _A=\"1\" B\xC3\xB6=\"\"/></Table></DATEN></BRQDATEN>");
    ASSERT_EQ(r.tables.size(), 1u);
    ASSERT_EQ(r.tables[0].rows.size(), 1u);
    // A leading underscore is valid, and an attribute with an empty value still counts for has().
    EXPECT_EQ(r.tables[0].rows[0].value(u"_A"), QStringLiteral("1"));
    EXPECT_TRUE(r.tables[0].rows[0].has(u"BÖ"));
}
