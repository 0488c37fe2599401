#pragma once
// Streaming writer of the XML data file (root element BRQDATEN): windows-1252 text with its declaration, lines
// ended by CR LF, characters outside windows-1252 as character references. Rows go to the device as they are
// written, so a table of any size needs no more memory than one row.
//
// Order of calls: [writeTableDef...] then for each table beginTable, writeRow..., endTable; finally finish().
// Without metadata the METADATEN element is left out; finish() also closes an empty document properly.
#include "framework/core/Formats.h"
#include "framework/formats/XmlFieldTypes.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariantList>
#include <utility>
#include <vector>

namespace vamo::exchange {

struct XmlField {
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // character width of text fields, 0 for the others
};

class XmlDataWriter {
public:
    // The device must be open for writing; it stays owned by the caller. The formats render numbers and dates.
    XmlDataWriter(QIODevice& device, const Formats& formats);
    XmlDataWriter(const XmlDataWriter&) = delete;
    XmlDataWriter& operator=(const XmlDataWriter&) = delete;

    // One Table of METADATEN with its FIELDDEF; only before the first beginTable.
    void writeTableDef(const QString& tableName, const std::vector<XmlField>& fields);

    void beginTable(const QString& tableName);
    // One ROW with one attribute per non-empty text value (name, value).
    void writeRow(const std::vector<std::pair<QString, QString>>& attributes);
    // One ROW from typed values in field order, rendered as the file form asks (blobs never written).
    void writeRow(const std::vector<XmlField>& fields, const QVariantList& values);
    void endTable();

    // Closes the open elements; throws EFileError when the device refused bytes.
    void finish();

    // Text escaped for an attribute value and encoded in windows-1252 (characters outside it as "&#n;").
    // Throws EConvertError for characters XML cannot hold (control characters other than tab, CR and LF).
    static QByteArray encodeAttribute(QStringView text);

private:
    enum class State { Start, Metadata, Data, Table, Finished };
    void ensureRoot();
    void closeMetadata();
    void writeLine(int indent, const QByteArray& text);
    void appendAttribute(QByteArray& line, const QString& name, QStringView value);
    const QByteArray& rowAttributeStart(size_t position, const QString& name); // ' NAME="' in the file's bytes
    static void appendEncoded(QByteArray& out, QStringView text);
    void flushIfLarge(bool force = false);

    QIODevice& device_;
    const Formats formats_;
    State state_ = State::Start;
    bool rootOpen_ = false;
    QByteArray buffer_;
    std::vector<std::pair<QString, QByteArray>> rowNames_;
};

} // namespace vamo::exchange
