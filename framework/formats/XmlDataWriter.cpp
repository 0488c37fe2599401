#include "framework/formats/XmlDataWriter.h"

#include "framework/formats/XmlNames.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/formats/XmlValues.h"

namespace vamo::exchange {

namespace {

constexpr qsizetype kFlushSize = 64 * 1024;

// Attribute and field names come from datasets; one that XML cannot hold would make the whole file unreadable.
void checkXmlName(const QString& name)
{
    if (!isXmlName(name))
        throw EConvertError(QStringLiteral("Der Feldname \"%1\" kann nicht als XML-Attribut geschrieben werden.")
                                .arg(name));
}

void appendCharRef(QByteArray& out, char32_t cp)
{
    out += "&#";
    out += QByteArray::number(static_cast<qulonglong>(cp));
    out += ';';
}

} // namespace

XmlDataWriter::XmlDataWriter(QIODevice& device, const Formats& formats) : device_(device), formats_(formats)
{
}

QByteArray XmlDataWriter::encodeAttribute(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        switch (u) {
        case u'&': out += "&amp;"; continue;
        case u'<': out += "&lt;"; continue;
        case u'>': out += "&gt;"; continue;
        case u'"': out += "&quot;"; continue;
        // Literal tab, CR and LF would be normalised to blanks by every XML reader.
        case u'\t': out += "&#9;"; continue;
        case u'\n': out += "&#10;"; continue;
        case u'\r': out += "&#13;"; continue;
        default: break;
        }
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF)
            throw EConvertError(
                QStringLiteral("Das Zeichen #%1 kann nicht in eine XML-Datei geschrieben werden.").arg(int(u)));
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendCharRef(out, QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
            continue;
        }
        if (c.isSurrogate())
            throw EConvertError(QStringLiteral("Ungültiges Zeichen in einem Text für eine XML-Datei."));
        const int b = codec::win1252Byte(c);
        if (b >= 0)
            out += char(b);
        else
            appendCharRef(out, u);
    }
    return out;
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
    if (buffer_.isEmpty() || (!force && buffer_.size() < kFlushSize))
        return;
    if (device_.write(buffer_) != buffer_.size())
        throw EFileError(QStringLiteral("Die XML-Datei kann nicht geschrieben werden: %1").arg(device_.errorString()));
    buffer_.clear();
}

void XmlDataWriter::appendAttribute(QByteArray& line, const QString& name, QStringView value)
{
    checkXmlName(name);
    line += ' ';
    line += codec::toWin1252(name);
    line += "=\"";
    line += encodeAttribute(value);
    line += '"';
}

void XmlDataWriter::ensureRoot()
{
    if (state_ == State::Finished)
        throw std::logic_error("XmlDataWriter: document already finished");
    if (rootOpen_)
        return;
    writeLine(0, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>");
    writeLine(0, "<BRQDATEN>");
    rootOpen_ = true;
}

void XmlDataWriter::closeMetadata()
{
    if (state_ == State::Metadata) {
        writeLine(2, "</METADATEN>");
        state_ = State::Start;
    }
}

void XmlDataWriter::writeTableDef(const QString& tableName, const std::vector<XmlField>& fields)
{
    ensureRoot();
    if (state_ != State::Start && state_ != State::Metadata)
        throw std::logic_error("XmlDataWriter: table definitions must precede the data");
    if (state_ == State::Start) {
        writeLine(2, "<METADATEN>");
        state_ = State::Metadata;
    }
    QByteArray line("<Table");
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
    QByteArray line("<ROW");
    for (const auto& [name, value] : attributes)
        if (!value.isEmpty())
            appendAttribute(line, name, value);
    line += "/>";
    writeLine(6, line);
}

void XmlDataWriter::writeRow(const std::vector<XmlField>& fields, const QVariantList& values)
{
    std::vector<std::pair<QString, QString>> attributes;
    attributes.reserve(fields.size());
    for (size_t i = 0; i < fields.size() && qsizetype(i) < values.size(); ++i)
        attributes.emplace_back(fields[i].name, xmlValueText(fields[i].type, values[qsizetype(i)], formats_));
    writeRow(attributes);
}

void XmlDataWriter::endTable()
{
    if (state_ != State::Table)
        throw std::logic_error("XmlDataWriter: no table open");
    writeLine(4, "</Table>");
    state_ = State::Data;
}

void XmlDataWriter::finish()
{
    if (state_ == State::Finished)
        return;
    ensureRoot();
    if (state_ == State::Table)
        endTable();
    closeMetadata();
    if (state_ == State::Data)
        writeLine(2, "</DATEN>");
    writeLine(0, "</BRQDATEN>");
    state_ = State::Finished;
    flushIfLarge(true);
}

} // namespace vamo::exchange
