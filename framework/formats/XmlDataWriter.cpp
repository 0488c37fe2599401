/*
 * Writes form BRQDATEN as windows-1252 bytes in CR LF lines, collecting them in a buffer that goes
 * to the device in pieces of about 64 KiB and at finish. A state that moves from Start through
 * METADATEN to DATEN and its Tables enforces the order of calls: table definitions first, then
 * beginTable, writeRow and endTable per table, and finish at the end; a call out of order throws
 * std::logic_error. appendEncoded escapes every value so that an XML reader gets back the same
 * text, and rowAttributeStart keeps the encoded attribute names of rows so that repeated names are
 * checked once.
 */
#include "framework/formats/XmlDataWriter.h"

#include "framework/formats/XmlNames.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/formats/XmlValues.h"

namespace vamo::exchange {

namespace {

// Threshold for handing the buffer to the device; the constructor reserves 4 KiB above it so a
// line added just below the threshold seldom makes the buffer grow.
constexpr qsizetype kXmlFlushSize = 64 * 1024;

// Attribute and field names come from datasets; one that XML cannot hold would make the whole file unreadable.
void checkXmlName(const QString& name)
{
    if (!isXmlName(name))
        throw EConvertError(QStringLiteral("Der Feldname \"%1\" kann nicht als XML-Attribut geschrieben werden.")
                                .arg(name));
}

// A decimal character reference; U+0141, which windows-1252 lacks, gives "&#321;".
void appendCharRef(QByteArray& out, char32_t cp)
{
    out += "&#";
    out += QByteArray::number(static_cast<qulonglong>(cp));
    out += ';';
}

} // namespace

XmlDataWriter::XmlDataWriter(QIODevice& device, const Formats& formats) : device_(device), formats_(formats)
{
    buffer_.reserve(kXmlFlushSize + 4096);
}

// The extra 8 bytes leave room for a few escapes before the array has to grow.
QByteArray XmlDataWriter::encodeAttribute(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    appendEncoded(out, text);
    return out;
}

void XmlDataWriter::appendEncoded(QByteArray& out, QStringView text)
{
    const qsizetype n = text.size();
    const char16_t* const s = text.utf16();
    qsizetype i = 0;
    while (i < n) {
        // Runs of printable ASCII without markup characters go over as they stand.
        qsizetype j = i;
        // The apostrophe belongs to the plain run: values are written between double quotes, so
        // only the double quote needs escaping.
        while (j < n && s[j] >= 0x20 && s[j] < 0x7F && s[j] != u'&' && s[j] != u'<' && s[j] != u'>' && s[j] != u'"')
            ++j;
        if (j > i) {
            // One resize and a direct copy avoid an append per character; every unit in the run is
            // below 0x7F, so the cast to char keeps its value.
            const qsizetype at = out.size();
            out.resize(at + (j - i));
            char* d = out.data() + at;
            for (qsizetype k = i; k < j; ++k)
                *d++ = char(s[k]);
            i = j;
            if (i == n)
                break;
        }
        const QChar c(s[i]);
        const char16_t u = s[i];
        switch (u) {
        case u'&': out += "&amp;"; ++i; continue;
        case u'<': out += "&lt;"; ++i; continue;
        case u'>': out += "&gt;"; ++i; continue;
        case u'"': out += "&quot;"; ++i; continue;
        // Literal tab, CR and LF would be normalised to blanks by every XML reader.
        case u'\t': out += "&#9;"; ++i; continue;
        case u'\n': out += "&#10;"; ++i; continue;
        case u'\r': out += "&#13;"; ++i; continue;
        default: break;
        }
        // Other control characters and U+FFFE, U+FFFF are no XML characters, not even as a
        // reference, so the value is refused.
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF)
            throw EConvertError(
                QStringLiteral("Das Zeichen #%1 kann nicht in eine XML-Datei geschrieben werden.").arg(int(u)));
        // A surrogate pair is one code point, written as a reference: U+1F600 gives "&#128512;".
        if (c.isHighSurrogate() && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            appendCharRef(out, QChar::surrogateToUcs4(c, QChar(s[i + 1])));
            i += 2;
            continue;
        }
        // A surrogate without its partner has no code point to write.
        if (c.isSurrogate())
            throw EConvertError(QStringLiteral("Ungültiges Zeichen in einem Text für eine XML-Datei."));
        // A character windows-1252 holds goes out as its single byte, which fits the encoding
        // ensureRoot declares; any other becomes a reference.
        const int b = codec::win1252Byte(c);
        if (b >= 0)
            out += char(b);
        else
            appendCharRef(out, u);
        ++i;
    }
}

void XmlDataWriter::writeLine(int indent, const QByteArray& text)
{
    buffer_.append(indent, ' ');
    buffer_ += text;
    buffer_ += "\r\n";
    flushIfLarge();
}

void XmlDataWriter::flushIfLarge(bool force)
{
    // Without force the buffer goes out only at 64 KiB or more; force writes any non-empty rest.
    if (buffer_.isEmpty() || (!force && buffer_.size() < kXmlFlushSize))
        return;
    // A short write throws and leaves the buffer as it was.
    if (device_.write(buffer_.constData(), buffer_.size()) != buffer_.size())
        throw EFileError(QStringLiteral("Die XML-Datei kann nicht geschrieben werden: %1").arg(device_.errorString()));
    // The buffer keeps its memory for the next lines (clear() would give it back and grow it again).
    buffer_.resize(0);
}

void XmlDataWriter::appendAttribute(QByteArray& line, const QString& name, QStringView value)
{
    // Names are checked, not escaped: a valid XML name holds none of the markup characters.
    checkXmlName(name);
    line += ' ';
    line += codec::toWin1252(name);
    line += "=\"";
    appendEncoded(line, value);
    line += '"';
}

const QByteArray& XmlDataWriter::rowAttributeStart(size_t position, const QString& name)
{
    // Rows repeat the same names at the same places: each is checked and encoded once.
    if (position >= rowNames_.size())
        rowNames_.resize(position + 1);
    auto& [known, start] = rowNames_[position];
    if (start.isEmpty() || known != name) {
        // Throws before the slot changes, so a refused name leaves the cache as it was.
        checkXmlName(name);
        start = ' ' + codec::toWin1252(name) + "=\"";
        known = name;
    }
    return start;
}

void XmlDataWriter::ensureRoot()
{
    // No output is allowed once the document is finished.
    if (state_ == State::Finished)
        throw std::logic_error("XmlDataWriter: document already finished");
    if (rootOpen_)
        return;
    // The declared encoding matches the bytes appendEncoded produces.
    writeLine(0, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
    writeLine(0, "<BRQDATEN>");
    rootOpen_ = true;
}

void XmlDataWriter::closeMetadata()
{
    // Returns to Start so that the next beginTable opens DATEN; outside METADATEN it does nothing.
    if (state_ == State::Metadata) {
        writeLine(2, "</METADATEN>");
        state_ = State::Start;
    }
}

void XmlDataWriter::writeTableDef(const QString& tableName, const std::vector<XmlField>& fields)
{
    ensureRoot();
    // Once DATEN is open no definition may follow.
    if (state_ != State::Start && state_ != State::Metadata)
        throw std::logic_error("XmlDataWriter: table definitions must precede the data");
    if (state_ == State::Start) {
        writeLine(2, "<METADATEN>");
        state_ = State::Metadata;
    }
    QByteArray line("<Table");
    // An empty table name is left out, not written as an empty attribute.
    if (!tableName.isEmpty())
        appendAttribute(line, QStringLiteral("TableName"), tableName);
    line += '>';
    writeLine(4, line);
    writeLine(6, "<FIELDDEF>");
    for (const XmlField& f : fields) {
        QByteArray field("<FIELD");
        appendAttribute(field, QStringLiteral("NAME"), f.name);
        appendAttribute(field, QStringLiteral("TYPE"), xmlTypeName(f.type));
        appendAttribute(field, QStringLiteral("SIZE"), QString::number(f.size));
        field += "/>";
        writeLine(8, field);
    }
    writeLine(6, "</FIELDDEF>");
    writeLine(4, "</Table>");
}

void XmlDataWriter::beginTable(const QString& tableName)
{
    ensureRoot();
    if (state_ == State::Table)
        throw std::logic_error("XmlDataWriter: table not ended");
    // After definitions the state is back at Start, so DATEN is opened once, by the first table;
    // later tables find State::Data and add their Table to the same DATEN.
    closeMetadata();
    if (state_ == State::Start) {
        writeLine(2, "<DATEN>");
        state_ = State::Data;
    }
    QByteArray line("<Table");
    if (!tableName.isEmpty())
        appendAttribute(line, QStringLiteral("TableName"), tableName);
    line += '>';
    writeLine(4, line);
    state_ = State::Table;
}

void XmlDataWriter::writeRow(const std::vector<std::pair<QString, QString>>& attributes)
{
    if (state_ != State::Table)
        throw std::logic_error("XmlDataWriter: row outside a table");
    // The line goes straight into the buffer; a value that cannot be written leaves nothing of it behind.
    const qsizetype start = buffer_.size();
    try {
        buffer_.append(6, ' ');
        buffer_ += "<ROW";
        for (size_t i = 0; i < attributes.size(); ++i) {
            const auto& [name, value] = attributes[i];
            // An empty value is left out, so a reader sees it as absent. The index i still counts
            // it, which keeps the cached names aligned with the positions of the attribute list.
            if (value.isEmpty())
                continue;
            buffer_ += rowAttributeStart(i, name);
            appendEncoded(buffer_, value);
            buffer_ += '"';
        }
        buffer_ += "/>\r\n";
    } catch (...) {
        buffer_.truncate(start);
        throw;
    }
    // Flushing lies outside the try: a completed row is not taken back when the device fails.
    flushIfLarge();
}

void XmlDataWriter::writeRow(const std::vector<XmlField>& fields, const QVariantList& values)
{
    std::vector<std::pair<QString, QString>> attributes;
    attributes.reserve(fields.size());
    // Pairs fields and values up to the shorter of the two lists; xmlValueText formats each value
    // by its field's type with the writer's formats.
    for (size_t i = 0; i < fields.size() && qsizetype(i) < values.size(); ++i)
        attributes.emplace_back(fields[i].name, xmlValueText(fields[i].type, values[qsizetype(i)], formats_));
    writeRow(attributes);
}

void XmlDataWriter::endTable()
{
    if (state_ != State::Table)
        throw std::logic_error("XmlDataWriter: no table open");
    writeLine(4, "</Table>");
    // Back to Data, so another beginTable adds a Table to the same DATEN.
    state_ = State::Data;
}

void XmlDataWriter::finish()
{
    // A second call does nothing.
    if (state_ == State::Finished)
        return;
    // A writer that got no other call still writes the declaration and an empty root element.
    ensureRoot();
    if (state_ == State::Table)
        endTable();
    closeMetadata();
    // Only when DATEN was opened; a file of definitions alone has no DATEN element.
    if (state_ == State::Data)
        writeLine(2, "</DATEN>");
    writeLine(0, "</BRQDATEN>");
    state_ = State::Finished;
    // Forced, so a rest below 64 KiB reaches the device.
    flushIfLarge(true);
}

} // namespace vamo::exchange
