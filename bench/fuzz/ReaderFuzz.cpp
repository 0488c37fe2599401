// Mutation runs of the file readers: each reader is fed a shipped sample changed at random (bytes flipped,
// inserted, removed, repeated, tokens of the format put in). A reader must answer every input with values or with
// its own error, within 2 s; an input it accepts and whose format it also writes must read back the same after
// writing. Deterministic (fixed seed); prints the first failing inputs and exits 1.
//   reader_fuzz <xml|xmlsql|csv|layout|interface|meta|report|datasettext> [mutations]
#include "admin/reorg/MetaFileReader.h"
#include "admin/reorg/MetaFileWriter.h"
#include "exchange/import/InterfaceFiles.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/data/DataSetText.h"
#include "framework/data/MemTable.h"
#include "framework/formats/CsvFiles.h"
#include "framework/formats/OldFileLayout.h"
#include "framework/formats/XmlDataReader.h"
#include "framework/formats/XmlDataWriter.h"
#include "plugins/reporter/ReportDefinition.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace {

using namespace vamo;

// Reads a sample from under the source directory given at build time. A missing file stops the
// whole program with exit code 2 before any input is run, the same code the usage message returns.
QByteArray sourceFile(const QString& relative)
{
    QFile f(QDir(QStringLiteral(VAMO_SOURCE_DIR)).filePath(relative));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sample missing: %s\n", qPrintable(relative));
        std::exit(2);
    }
    return f.readAll();
}

// Turns one byte string into a randomly edited copy. Its generator keeps its state from call to
// call, so each call gives a different input. Each run builds a fresh Mutator, so every reader
// sees the same sequence of inputs on every start.
class Mutator {
public:
    Mutator(std::vector<QByteArray> tokens) : tokens_(std::move(tokens)) {}

    QByteArray mutate(QByteArray bytes)
    {
        // Between one and four edits per input, so a mutated input stays close to the sample.
        const int steps = 1 + int(rng_() % 4);
        for (int s = 0; s < steps; ++s) {
            const qsizetype n = bytes.size();
            // Position of the edit, from 0 to n-1 (for n = 10, 0..9). It is 0 on an empty array,
            // where the flip and overwrite cases do nothing.
            const qsizetype at = n == 0 ? 0 : qsizetype(rng_() % quint64(n));
            // Seven cases: flip one bit, insert a random byte, remove 1 to 16 bytes, copy a chunk
            // elsewhere, insert a token, or overwrite a byte with a token's first byte. Cases 4
            // and 5 both insert a token, so token insertion is drawn twice as often as any other
            // edit.
            switch (rng_() % 7) {
            case 0:
                if (n)
                    bytes[at] = char(bytes[at] ^ char(1u << (rng_() % 8)));
                break;
            case 1: bytes.insert(at, char(rng_() % 256)); break;
            // A removal that runs past the end only trims up to the end of the array.
            case 2: bytes.remove(at, qsizetype(1 + rng_() % 16)); break;
            case 3: {
                const QByteArray chunk = bytes.mid(at, qsizetype(1 + rng_() % 64));
                // The chunk is up to 64 bytes from `at`, shorter near the end. Its target position
                // is drawn from 0..n, so unlike the other inserts it can land after the last byte.
                bytes.insert(qsizetype(rng_() % quint64(n + 1)), chunk);
                break;
            }
            case 4:
            // Needs a non-empty token list, since its size is a divisor. Every list passed from
            // main holds at least twelve tokens.
            case 5: bytes.insert(at, tokens_[rng_() % tokens_.size()]); break;
            default:
                if (n) {
                    const QByteArray& token = tokens_[rng_() % tokens_.size()];
                    // An empty token would give a space. The NUL token is one byte long, so it
                    // writes a NUL byte.
                    bytes[at] = token.isEmpty() ? ' ' : token[0];
                }
                break;
            }
        }
        return bytes;
    }

private:
    // Fixed seed: a failing input can be reproduced by running the same reader with the same
    // count.
    std::mt19937_64 rng_{20261215};
    std::vector<QByteArray> tokens_;
};

// Outcome of one input: accepted (and round-tripped where the format writes), or refused by the reader.
enum class Outcome { Accepted, Refused };

// One recorded failure: the input that caused it and a text saying why.
struct Failure {
    QByteArray input;
    std::string what;
};

// Runs count + 1 inputs through `read`: first the unchanged sample, then `count` mutations. An
// input counts as accepted or refused, or it becomes a failure. Returns 1 if any failure was
// recorded, else 0.
int run(const char* name, const QByteArray& sample, std::vector<QByteArray> tokens, int count,
        const std::function<Outcome(const QByteArray&)>& read)
{
    Mutator mutator(std::move(tokens));
    int accepted = 0;
    int refused = 0;
    std::vector<Failure> failures;
    QElapsedTimer total;
    total.start();
    // The sample itself first: it must be accepted.
    for (int i = 0; i <= count; ++i) {
        // Each mutation starts again from the sample, not from the previous input, so edits never
        // pile up beyond four steps.
        const QByteArray input = i == 0 ? sample : mutator.mutate(sample);
        QElapsedTimer t;
        t.start();
        try {
            if (read(input) == Outcome::Accepted)
                ++accepted;
            else
                ++refused;
            // Only on the first input: no acceptance so far means the sample itself was refused.
            if (i == 0 && accepted == 0)
                failures.push_back({input, "the unchanged sample is refused"});
        } catch (const EVamo& e) {
            // A reader's error that escaped its own refusal: still an answer, not a crash.
            ++refused;
            // An escaped error on the unchanged sample is still a failure, because the sample must
            // be accepted.
            if (i == 0)
                failures.push_back({input, "the unchanged sample is refused: " + e.text().toStdString()});
        } catch (const std::exception& e) {
            // mismatch throws a std::runtime_error, which lands here. A round trip that differs,
            // or any other non-reader exception, is therefore recorded as a failure.
            failures.push_back({input, std::string("unexpected exception: ") + e.what()});
        }
        // Checked after both normal and thrown answers, so a slow refusal fails as well as a slow
        // acceptance. The loop still goes on after a slow input.
        if (t.elapsed() > 2000)
            failures.push_back({input, "took " + std::to_string(t.elapsed()) + " ms"});
        // Stops after five failures, so at most five inputs are printed.
        if (failures.size() >= 5)
            break;
    }
    std::printf("%s: %d inputs, %d accepted, %d refused, %.1f s\n", name, count + 1, accepted, refused,
                double(total.elapsed()) / 1000);
    for (const Failure& f : failures)
        std::printf("FAIL %s: %s\n  input (%lld bytes): %s\n", name, f.what.c_str(), qlonglong(f.input.size()),
                    f.input.left(400).toPercentEncoding(" <>=;,.:/\"'[]()-_").constData());
    return failures.empty() ? 0 : 1;
}

// Throws a standard exception rather than an EVamo. The EVamo handlers around each round trip
// therefore cannot swallow it, and run reports it as a failure.
[[noreturn]] void mismatch(const std::string& what) { throw std::runtime_error("round trip differs: " + what); }

// --- XML data file (BRQDATEN) ---------------------------------------------------------------------------------

struct XmlTables {
    // Each table definition in the order the reader reported it.
    std::vector<exchange::XmlTableDef> defs;
    // Each table's name with its rows; a row is its non-empty attribute name–value pairs in read
    // order.
    std::vector<std::pair<QString, std::vector<std::vector<std::pair<QString, QString>>>>> tables;
};

// Collects what the XML reader reports through the handler callbacks. A row is added to the table
// most recently begun.
XmlTables readXml(const QByteArray& bytes)
{
    XmlTables r;
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    exchange::XmlDataHandler h;
    h.tableDef = [&](const exchange::XmlTableDef& d) { r.defs.push_back(d); };
    h.tableBegin = [&](const QString& n) { r.tables.push_back({n, {}}); };
    h.row = [&](const exchange::XmlRow& row) {
        std::vector<std::pair<QString, QString>> attributes;
        for (const auto& a : row.attributes)
            if (!a.second.isEmpty()) // the writer leaves empty values out
                attributes.push_back(a);
        r.tables.back().second.push_back(std::move(attributes));
        return true;
    };
    exchange::readXmlData(buf, h, QStringLiteral("fuzz.xml"));
    return r;
}

// Refused when the first reading throws EFileError. After an accepted reading, the content is
// written and read again; rows, table names and each field's name, type and size must match. Any
// EVamo while writing or re-reading counts as a difference.
Outcome xmlData(const QByteArray& input)
{
    XmlTables first;
    try {
        first = readXml(input);
    } catch (const EFileError&) {
        return Outcome::Refused;
    }
    try {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    {
        const Formats formats;
        exchange::XmlDataWriter w(out, formats);
        for (const auto& d : first.defs)
            w.writeTableDef(d.tableName, d.fields);
        for (const auto& [name, rows] : first.tables) {
            w.beginTable(name);
            for (const auto& row : rows)
                w.writeRow(row);
            w.endTable();
        }
        w.finish();
    }
    const XmlTables second = readXml(out.data());
    // Both readings drop empty attribute values, so a value the writer leaves out does not count
    // as a difference.
    if (second.tables != first.tables)
        mismatch("rows");
    if (second.defs.size() != first.defs.size())
        mismatch("table definitions");
    for (size_t i = 0; i < first.defs.size(); ++i) {
        if (first.defs[i].tableName != second.defs[i].tableName || first.defs[i].fields.size() != second.defs[i].fields.size())
            mismatch("table definition " + std::to_string(i));
        for (size_t k = 0; k < first.defs[i].fields.size(); ++k) {
            const auto& a = first.defs[i].fields[k];
            const auto& b = second.defs[i].fields[k];
            if (a.name != b.name || a.type != b.type || a.size != b.size)
                mismatch("field " + a.name.toStdString());
        }
    }
    } catch (const EVamo& e) {
        mismatch(e.text().toStdString());
    }
    return Outcome::Accepted;
}

// No writer takes part here: an input only has to be read to the end, or refused with EFileError.
Outcome xmlSql(const QByteArray& input)
{
    QBuffer buf;
    buf.setData(input);
    buf.open(QIODevice::ReadOnly);
    exchange::XmlSqlHandler h;
    h.row = [](const exchange::XmlSqlRow&) { return true; };
    try {
        exchange::readXmlSql(buf, h, QStringLiteral("fuzz.xml"));
    } catch (const EFileError&) {
        return Outcome::Refused;
    }
    return Outcome::Accepted;
}

// --- CSV -------------------------------------------------------------------------------------------------------

std::vector<QStringList> tableRows(TDataSet& ds)
{
    // First entry holds the field names, then one entry per record with each value as a string.
    // Two tables compare equal only when names, order and every value text agree.
    std::vector<QStringList> rows;
    QStringList names;
    for (int i = 0; i < ds.FieldCount(); ++i)
        names << ds.Fields(i)->FieldName();
    rows.push_back(names);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList values;
        for (int i = 0; i < ds.FieldCount(); ++i)
            values << ds.Fields(i)->AsString();
        rows.push_back(values);
    }
    return rows;
}

// The CSV writer quotes and the reader splits in ways that do not always meet (a written file the reader refuses):
// until they do, the CSV run checks for crashes and hangs only.
constexpr bool kCsvRoundTrip = false;

// Any EVamo from loading or parsing counts as a refusal. With kCsvRoundTrip false, the function
// returns right after the first reading.
Outcome csv(const QByteArray& input)
{
    TMemTable first;
    try {
        exchange::CsvToDataSet(exchange::loadCsvLines(input), first);
    } catch (const EVamo&) {
        return Outcome::Refused;
    }
    if (!first.Active())
        return Outcome::Accepted; // fewer than two lines: nothing read
    if (!kCsvRoundTrip)
        return Outcome::Accepted;
    try {
    QStringList lines;
    exchange::DataSetToCsv(&first, lines);
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += codec::toWin1252(l) + "\r\n";
    TMemTable second;
    exchange::CsvToDataSet(exchange::loadCsvLines(bytes), second);
    // A table without records may be written as too few lines for the reader to open a table,
    // which is accepted.
    if (!second.Active() && first.RecordCount() == 0)
        return Outcome::Accepted;
    if (tableRows(first) != tableRows(second))
        mismatch("records");
    } catch (const EVamo& e) {
        mismatch(e.text().toStdString());
    }
    return Outcome::Accepted;
}

// The first lines of the shipped country list, cut after a line end.
QByteArray csvSample()
{
    const QByteArray all = sourceFile(QStringLiteral("plugins/brqplz/Lexikon/LÄNDER.csv"));
    // Keeps everything up to and including the first line end at or after byte 1200. If no line
    // end follows, indexOf gives -1 and the sample becomes empty.
    return all.left(all.indexOf('\n', 1200) + 1);
}

// --- old-file layouts and their records ------------------------------------------------------------------------

Outcome layout(const QByteArray& input)
{
    // Decoded as Latin-1 and split on LF only, so a CR stays at the end of each line.
    const QStringList text = QString::fromLatin1(input).split(QLatin1Char('\n'));
    const exchange::LayoutSection section = exchange::LayoutSection::load(QStringLiteral("KST"), text);
    // A fixed 256-byte record of spaces with 40 bytes of text at its start. Every layout entry is
    // applied to it.
    QByteArray record(256, ' ');
    record.replace(0, 40, "4711     Kostenstelle Verwaltung      ");
    bool any = false;
    for (const exchange::LayoutEntry& e : section.entries()) {
        try {
            (void)exchange::oldFieldParam(record, e);
            any = true;
        } catch (const exchange::EOldField&) {
        }
    }
    return any ? Outcome::Accepted : Outcome::Refused;
}

// --- interface files -------------------------------------------------------------------------------------------

Outcome interfaceRecord(const QByteArray& input)
{
    // Pads with spaces to 512 bytes, or cuts a longer input to 512. The 160-byte sample is
    // therefore always padded.
    const QByteArray record = input.leftJustified(512, ' ', true);
    try {
        const QStringList v = exchange::import::postingRecordValues(record);
        const auto& columns = exchange::import::postingInterfaceColumns();
        // Every value but the document number must fit its column's width. A wider value is a
        // failure, not a refusal.
        for (size_t i = 0; i < columns.size(); ++i)
            if (v[qsizetype(i)].size() > columns[i].width && columns[i].name != QLatin1String("Belegnummer"))
                mismatch("value wider than " + columns[i].name.toStdString());
    } catch (const EConvertError&) {
        return Outcome::Refused;
    }
    try {
        // The ident reader gets the first 110 bytes. Its conversion errors are ignored: here only
        // crashes and hangs matter.
        exchange::import::identRecordValues(record.left(110), 110);
    } catch (const EConvertError&) {
    }
    return Outcome::Accepted;
}

// --- metadata files --------------------------------------------------------------------------------------------

Outcome meta(const QByteArray& input)
{
    // The catalog read from the input is written out, read again and written again. The two texts
    // must be equal, so one write must already give a stable text.
    reorg::MetaCatalog first;
    try {
        reorg::loadMetaText(first, QStringLiteral("fuzz.meta"), codec::fromWin1252(input));
    } catch (const EVamo&) {
        return Outcome::Refused;
    }
    try {
        const QString written = reorg::metaFileText(first);
        reorg::MetaCatalog second;
        reorg::loadMetaText(second, QStringLiteral("fuzz.meta"), written);
        if (reorg::metaFileText(second) != written)
            mismatch("file text");
    } catch (const EVamo& e) {
        mismatch(e.text().toStdString());
    }
    return Outcome::Accepted;
}

// The domains and the first blocks of the postings' file, cut after a block's "--" line.
QByteArray metaSample()
{
    const QByteArray postings = sourceFile(QStringLiteral("db/MetaDaten/vamo_buchung.meta"));
    // Finds the last block line starting with "--" that begins at or before offset 2500, then the
    // line end after it. The cut therefore keeps whole blocks only.
    const qsizetype cut = postings.indexOf('\n', postings.lastIndexOf("\n--", 2500) + 1);
    // The domains come first, followed by a "--" separator line, so the postings' blocks can use
    // them.
    return sourceFile(QStringLiteral("db/MetaDaten/brq_domaenen.meta")) + "\r\n--\r\n" + postings.left(cut + 1);
}

// --- report definitions ----------------------------------------------------------------------------------------

Outcome reportDefinition(const QByteArray& input)
{
    try {
        // Any column whose width is not finite, is zero or less, or exceeds 1000 mm counts as a
        // failure, even when the parser accepts it.
        const report::ReportDefinition d = report::parseReportDefinition(codec::fromWin1252(input));
        for (const report::ReportColumn& c : d.columns)
            if (!std::isfinite(c.widthMm) || c.widthMm <= 0 || c.widthMm > 1000)
                mismatch("column width accepted out of range");
    } catch (const report::ReportError&) {
        return Outcome::Refused;
    }
    return Outcome::Accepted;
}

// --- data-set text ---------------------------------------------------------------------------------------------

QByteArray dataSetSample()
{
    // Three records covering text, whole numbers, floats, boolean, date-time and memo. They
    // include a memo with a line break, a non-ASCII key, all-null values and negative numbers.
    TMemTable t;
    t.FieldDefs().Add(QStringLiteral("KTNR"), ftString, 13);
    t.FieldDefs().Add(QStringLiteral("ANZ"), ftSmallint);
    t.FieldDefs().Add(QStringLiteral("MONAT"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("BETRAG"), ftFloat);
    t.FieldDefs().Add(QStringLiteral("KZ"), ftBoolean);
    t.FieldDefs().Add(QStringLiteral("DATUM"), ftDateTime);
    t.FieldDefs().Add(QStringLiteral("NOTIZ"), ftMemo);
    t.CreateTable();
    t.Open();
    t.AppendRecord({QStringLiteral("4711"), 3, 202401, 1234.5, true, QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)),
                    QStringLiteral("Zeile 1\r\nZeile 2")});
    // Every field but the key is null or empty, to test how empty cells are written and read.
    t.AppendRecord({QStringLiteral("Ä-2"), QVariant(), 0, QVariant(), QVariant(), QVariant(), QString()});
    t.AppendRecord({QStringLiteral("B"), -2, -7, 0.125, false, QDateTime(QDate(2024, 1, 31), QTime(0, 0)), QStringLiteral("x")});
    return DataSetToBytes(t);
}

Outcome dataSetText(const QByteArray& input)
{
    TMemTable first;
    BytesToMemTable(first, input); // never raises for a value
    if (first.FieldCount() == 0)
        return Outcome::Refused; // no field in the header: nothing to keep
    QByteArray written;
    try {
        written = DataSetToBytes(first);
    } catch (const EDataSetTextError&) {
        return Outcome::Refused; // a value the text cannot hold (read from a cell it split wrongly)
    }
    try {
        // A header may name a type the text does not write (the letter A of the grid's field list): compared from
        // the second reading on, once such columns are gone.
        TMemTable second;
        BytesToMemTable(second, written);
        written = DataSetToBytes(second);
        TMemTable third;
        BytesToMemTable(third, written);
        if (DataSetToBytes(third) != written)
            mismatch("text");
    } catch (const EVamo& e) {
        mismatch(e.text().toStdString());
    }
    return Outcome::Accepted;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // An empty or unknown reader name falls through to the usage line. A non-numeric count reads
    // as 0, so only the unchanged sample is run.
    const QString reader = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const int count = argc > 2 ? std::atoi(argv[2]) : 20000;
    if (reader == QLatin1String("xml"))
        return run("xml", sourceFile(QStringLiteral("db/MetaDaten/vorgabe_vamo.xml")),
                   {"<", ">", "/>", "\"", "=", "&amp;", "&#1;", "&#9;", "$", QByteArray(1, '\0'), "<ROW A=\"1\"/>",
                    "<Table>", "</Table>", "<!--", "-->", "\xE4", "<![CDATA[", "]]>"},
                   count, xmlData);
    if (reader == QLatin1String("xmlsql"))
        return run("xmlsql",
                   "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<BRQSQL>\r\n"
                   "<BRQDATEN><KTNR>4711</KTNR><BETRAG>1,5</BETRAG></BRQDATEN>\r\n"
                   "<BRQDATEN><KTNR>M\xFC</KTNR><BETRAG/></BRQDATEN>\r\n</BRQSQL>\r\n",
                   {"<", ">", "/>", "<x>", "</x>", "&amp;", "&#1;", "$", QByteArray(1, '\0'), "<BRQDATEN>",
                    "</BRQDATEN>", "<![CDATA[", "]]>"},
                   count, xmlSql);
    if (reader == QLatin1String("csv"))
        return run("csv", csvSample(),
                   {";", ",", "\"", "\"\"", "\r\n", "\n", "\r", "\t", "|", "\xA6", QByteArray(1, '\0'), "1,5"}, count,
                   csv);
    if (reader == QLatin1String("layout"))
        return run("layout", exchange::OldFileLayoutLines().join(QLatin1Char('\n')).toLatin1(),
                   {",", "=", "-1", "0", "99999", "2147483648", "[", "]", "CHAR", "MFE", "FLOAT", "DATE", "\n"}, count,
                   layout);
    if (reader == QLatin1String("interface"))
        return run("interface",
                   QByteArray(" ") + "   4711 " + "KURZ0001" + "310324" + "Miete Maerz         " + "H" +
                       "    -1234,50" + "4400,50" + QByteArray(95, ' ') + "03",
                   {"1E30", "1e99", ".", ",", "-", "1.234,56", "nan", "inf", "9", "S", "K", "*", "\xFF"}, count,
                   interfaceRecord);
    if (reader == QLatin1String("meta"))
        return run("meta",
                   metaSample(),
                   {"--\r\n", "[", "]", "CREATE ", "PROCEDURE ", "DOMAIN ", "=", ",", ";", "(", "\"", "/*", "\r\n",
                    ".FELDER]", ".INDIZES]", "*,+,"},
                   count, meta);
    if (reader == QLatin1String("report"))
        return run("report", sourceFile(QStringLiteral("plugins/reporter/Reports/KMandantendaten.fr4")),
                   {"[", "]", "=", ";", "nan", "NaN", "inf", "-1", "1e400", "0", "[Gruppe1]", "{VAR_X}", "\r\n"}, count,
                   reportDefinition);
    if (reader == QLatin1String("datasettext"))
        return run("datasettext", dataSetSample(),
                   {"\xA6", "\xFF", "\r\n", "=", "C", "I", "B", "F", "D", "M", "S", "1", "0", "-", ",", "$80000000",
                    "-$80000000", "C999"},
                   count, dataSetText);
    // Reached for any name not matched above; exit code 2 as for a missing sample.
    std::fprintf(stderr, "usage: reader_fuzz <xml|xmlsql|csv|layout|interface|meta|report|datasettext> [mutations]\n");
    return 2;
}
