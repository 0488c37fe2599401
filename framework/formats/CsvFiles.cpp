/*
 * Converts between CSV text and data sets. loadCsvFile and loadCsvLines decode windows-1252 bytes,
 * choose the delimiter from the first line and cut records, keeping line breaks inside quoted
 * fields. CsvToDataSet splits each record with SplitCsvLine and dequoteCsvValue, sizes the fields
 * in a first pass, builds and opens the data set, then appends one row per record. DataSetToCsv
 * writes a header and one line per record with ";" and quotes text values, and csvLineBytes
 * encodes a line for writing.
 */
#include "framework/formats/CsvFiles.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/data/DataSet.h"
#include "framework/data/FieldValues.h"
#include "framework/formats/XmlFieldTypes.h"

#include <QFile>
#include <vector>

namespace vamo::exchange {

namespace {

// Codes 1 to 32: control characters and space.
bool isSeparatorBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

void skipBlanks(const QString& line, qsizetype& i)
{
    while (i < line.size() && isSeparatorBlank(line[i]))
        ++i;
}

// Doubles every quote and wraps the text: ab"c becomes "ab""c".
QString quotedText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

bool blankAfterTrim(const QString& s) { return s.trimmed().isEmpty(); }

} // namespace

// Example with ";": a;"b""c";d gives a, b"c and d, and "a;" gives "a" and an empty last field; a
// line empty after leading blanks gives no fields.
void SplitCsvLine(const QString& line, QStringList& fields, QChar delimiter, bool blankSeparates)
{
    fields.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    if (blankSeparates)
        skipBlanks(line, i);
    if (i >= n)
        return;
    for (;;) {
        QString field;
        // A doubled quote inside a quoted field is one quote; a missing closing quote takes the
        // field to the end of the line.
        if (i < n && line[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        } else {
            // An unquoted field runs to the delimiter, or with blankSeparates also to any
            // character up to code 32.
            const qsizetype start = i;
            while (i < n && line[i] != delimiter && !(blankSeparates && line[i].unicode() <= 32))
                ++i;
            field = line.mid(start, i - start);
        }
        fields.append(field);
        if (blankSeparates)
            skipBlanks(line, i);
        if (i >= n)
            return;
        // The delimiter is consumed; when the line ends right after it, the next pass adds one
        // empty field.
        if (line[i] == delimiter) {
            ++i;
            if (blankSeparates)
                skipBlanks(line, i);
        }
    }
}

// Maps the XML field type of a name onto the data set's field types; any unmapped type gives
// ftUnknown.
TFieldType FieldTypeFromName(const QString& name)
{
    switch (fieldTypeFromXmlName(name)) {
    case FieldType::String: return ftString;
    case FieldType::SmallInt: return ftSmallint;
    case FieldType::Integer: return ftInteger;
    case FieldType::Boolean: return ftBoolean;
    case FieldType::Float: return ftFloat;
    case FieldType::Date: return ftDate;
    case FieldType::Time: return ftTime;
    case FieldType::DateTime: return ftDateTime;
    case FieldType::AutoInc: return ftAutoInc;
    case FieldType::Blob: return ftBlob;
    case FieldType::Memo: return ftMemo;
    default: return ftUnknown;
    }
}

// Removes one level of quotes when the value starts with one: "a""b" gives a"b, "" gives an empty
// text, and a value with no closing quote, or like ""abc whose quotes enclose nothing but which
// does not end with a quote, is returned as it is.
QString dequoteCsvValue(const QString& value)
{
    if (!value.startsWith(QLatin1Char('"')))
        return value;
    QString out;
    const qsizetype n = value.size();
    for (qsizetype i = 1; i < n; ++i) {
        if (value[i] == QLatin1Char('"')) {
            if (i + 1 < n && value[i + 1] == QLatin1Char('"')) {
                out += QLatin1Char('"');
                ++i;
                continue;
            }
            // The closing quote; an empty result of a text that is not wholly quoted keeps the text.
            if (out.isEmpty() && !value.endsWith(QLatin1Char('"')))
                return value;
            return out;
        }
        out += value[i];
    }
    return value; // no closing quote
}

bool csvWritesField(TFieldType type) { return !isBlobType(type); }

// Non-text types are written as their field text unquoted; null and empty text are written as
// nothing.
QString csvValue(TFieldType type, const QVariant& value)
{
    if (!isStringType(type))
        return data::fieldText(type, value);
    const QString text = value.isNull() ? QString() : value.toString();
    if (text.isEmpty())
        return text;
    // The reader removes one more level of quotes from a value that begins with one.
    return text.startsWith(QLatin1Char('"')) ? quotedText(quotedText(text)) : quotedText(text);
}

// Writes nothing for a missing or closed data set; otherwise a header of field names and one line
// per record, both joined with ";", skipping blob fields.
void DataSetToCsv(TDataSet* dataSet, QStringList& lines)
{
    if (!dataSet || !dataSet->Active())
        return;
    std::vector<TField*> fields;
    QStringList names;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (csvWritesField(dataSet->Fields(i)->DataType())) {
            fields.push_back(dataSet->Fields(i));
            names << dataSet->Fields(i)->FieldName();
        }
    lines << names.join(QLatin1Char(';'));
    // Controls are re-enabled on every exit, including when reading a value throws.
    dataSet->DisableControls();
    try {
        QStringList values;
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
            values.clear();
            for (TField* f : fields)
                values << csvValue(f->DataType(), f->Value());
            lines << values.join(QLatin1Char(';'));
        }
    } catch (...) {
        dataSet->EnableControls();
        throw;
    }
    dataSet->EnableControls();
}

// The first of four candidate characters found in the header wins, in the order listed; a header
// with none of them gives a tab.
QChar csvDelimiter(const QString& headerLine)
{
    for (QChar c : {QChar(u';'), QChar(u','), QChar(u'|'), QChar(0xA6)})
        if (headerLine.contains(c))
            return c;
    return QLatin1Char('\t');
}

// With longest 5, "abcdefg" gives "abcd" and an ellipsis: the fifth character is replaced so the
// result stays at 5.
QString printableExcerpt(const QString& text, qsizetype longest)
{
    QString out;
    for (const QChar c : text) {
        if (out.size() >= longest) {
            out.chop(1);
            out += QChar(0x2026);
            break;
        }
        // Control characters, the bytes windows-1252 leaves without a character and what a binary file holds.
        const bool printable = c.isPrint() && c != QChar(0xFFFD) && !(c.unicode() >= 0x80 && c.unicode() < 0xA0);
        out += printable ? c : QLatin1Char('?');
    }
    return out;
}

// Fewer than two lines, a header without records, leave the data set untouched. Otherwise its
// fields are rebuilt from the header and it ends open with one row per non-blank line.
void CsvToDataSet(const QStringList& lines, TDataSet& dataSet)
{
    if (lines.size() < 2)
        return;
    const QChar delimiter = csvDelimiter(lines[0]);
    QStringList names;
    SplitCsvLine(lines[0], names, delimiter, false);
    // Fields are defined anew from the file, so the old definitions are dropped first.
    if (dataSet.Active())
        dataSet.Close();
    dataSet.ClearFieldList();
    dataSet.FieldDefs().Clear();

    // The typing pass: one split per line for all columns.
    const qsizetype columns = names.size();
    std::vector<bool> hasValue(size_t(columns), false);
    // Widths start at 1 so a column without values still gets a usable field size; each value's
    // dequoted length can raise it.
    std::vector<int> width(size_t(columns), 1);
    QStringList parts;
    for (qsizetype li = 1; li < lines.size(); ++li) {
        const QString& line = lines[li];
        if (blankAfterTrim(line))
            continue;
        qsizetype column = 0;
        try {
            SplitCsvLine(line, parts, delimiter, false);
            // Lines with fewer parts than the header measure only the columns they have; extra
            // parts are ignored.
            for (column = 0; column < columns && column < parts.size(); ++column) {
                if (names[column].isEmpty())
                    continue;
                const QString value = dequoteCsvValue(parts[column]);
                if (blankAfterTrim(value))
                    continue;
                hasValue[size_t(column)] = true;
                width[size_t(column)] = std::max(width[size_t(column)], int(value.size()));
            }
        } catch (const std::exception&) {
            throw EConvertError(sTranslateFmt(QStringLiteral("Die Zeile %s der Datei kann in Spalte %s nicht gelesen "
                                                             "werden: \"%s\""),
                                              QStringLiteral("scsvimpexp129"),
                                              {QString::number(li + 1), QString::number(column + 1), printableExcerpt(line)}));
        }
    }
    // Once a column has held a value, this and every later column is text.
    bool varchar = false;
    std::vector<int> fieldOfColumn(size_t(columns), -1);
    for (qsizetype c = 0; c < columns; ++c) {
        if (names[c].isEmpty())
            continue;
        varchar = varchar || hasValue[size_t(c)];
        // Columns with an empty name get no field and keep -1, so later field indexes skip them.
        fieldOfColumn[size_t(c)] = dataSet.FieldDefs().Count();
        dataSet.FieldDefs().Add(names[c], FieldTypeFromName(varchar ? QStringLiteral("VARCHAR") : QString()),
                                width[size_t(c)], false);
    }
    // Any definition with an unknown type stops the load before the data set is opened.
    for (const TFieldDef& def : dataSet.FieldDefs())
        if (def.DataType == ftUnknown)
            throw EDatabaseError(QStringLiteral("Feld '%1' hat einen unbekannten Typ.").arg(def.Name));
    dataSet.Open();

    for (qsizetype li = 1; li < lines.size(); ++li) {
        const QString& line = lines[li];
        if (blankAfterTrim(line))
            continue;
        SplitCsvLine(line, parts, delimiter, false);
        // Each record is appended and posted in turn; the first bad line stops the load with the
        // rows before it already posted.
        dataSet.Append();
        for (qsizetype c = 0; c < columns; ++c) {
            if (fieldOfColumn[size_t(c)] < 0)
                continue;
            // A line short of a named column cancels its pending row before throwing.
            if (c >= parts.size()) {
                dataSet.Cancel();
                throw EConvertError(sTranslateFmt(QStringLiteral("Die Zeile %s der Datei hat zu wenige Spalten, es fehlt "
                                                                 "Spalte %s \"%s\": \"%s\""),
                                                  QStringLiteral("scsvimpexp155"),
                                                  {QString::number(li + 1), QString::number(c + 1), printableExcerpt(names[c]),
                                                   printableExcerpt(line)}));
            }
            const QString value = dequoteCsvValue(parts[c]);
            // A blank value leaves the field unset, so it stays null rather than holding spaces.
            if (!blankAfterTrim(value))
                dataSet.Fields(fieldOfColumn[size_t(c)])->SetValue(value);
        }
        dataSet.Post();
    }
}

namespace {

// Appends the lines of text from `from` on. With the delimiter given, a break inside a quoted field stays in its
// line; answers false (lines left as far as complete) when the text ends inside a quoted field, with `lineStart`
// the offset of the unfinished line.
bool splitLines(const QString& text, qsizetype from, QChar delimiter, bool trackQuotes, QStringList& lines,
                qsizetype& lineStart)
{
    QString current;
    bool inQuote = false;
    bool fieldStart = true;
    lineStart = from;
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        const QChar c = text[i];
        if (inQuote) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is kept as both characters; SplitCsvLine undoes it
                // later.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    current += c;
                    current += c;
                    ++i;
                    continue;
                }
                inQuote = false;
            }
            current += c;
            continue;
        }
        // CR LF, CR and LF each end one line; the quote state is reset for the next field.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            lines << current;
            current.clear();
            fieldStart = true;
            lineStart = i + 1;
            continue;
        }
        // Only a quote at the start of the line or right after the delimiter opens a quoted field;
        // elsewhere it is an ordinary character.
        if (trackQuotes && fieldStart && c == QLatin1Char('"')) {
            inQuote = true;
            fieldStart = false;
            current += c;
            continue;
        }
        fieldStart = c == delimiter;
        current += c;
    }
    // The unfinished line is not added; lineStart lets the caller read it again.
    if (inQuote)
        return false;
    // A final line without a break is kept; text ending in a break adds no empty line.
    if (!current.isEmpty())
        lines << current;
    return true;
}

} // namespace

// Example with ";": a;"x<LF>y" then <LF>b gives two lines, the first holding the break. The
// delimiter is taken from the text up to the first CR or LF.
QStringList loadCsvLines(const QByteArray& content)
{
    const QString text = codec::fromWin1252(content);
    qsizetype firstEnd = 0;
    while (firstEnd < text.size() && text[firstEnd] != QLatin1Char('\r') && text[firstEnd] != QLatin1Char('\n'))
        ++firstEnd;
    const QChar delimiter = csvDelimiter(text.left(firstEnd));
    QStringList lines;
    qsizetype lineStart = 0;
    // When a quote never closes, the complete lines before it are kept and the rest is cut at
    // every break without regard to quotes.
    if (!splitLines(text, 0, delimiter, true, lines, lineStart)) {
        // A quote that never closes: the rest is read line by line as it stands.
        qsizetype ignored = 0;
        splitLines(text, lineStart, delimiter, false, lines, ignored);
    }
    return lines;
}

// A file that cannot be opened raises EFileError naming the path and the reason.
QStringList loadCsvFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(path, file.errorString()));
    return loadCsvLines(file.readAll());
}

// Always joins with ";" and ends with CR LF, encoded as windows-1252.
QByteArray csvLineBytes(const QStringList& values)
{
    QByteArray line = codec::toWin1252(values.join(QLatin1Char(';')));
    line += "\r\n";
    return line;
}

} // namespace vamo::exchange
