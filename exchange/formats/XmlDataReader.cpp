/*
 * Streams two XML exchange formats into callbacks without building a tree. readXmlData skips the
 * root element, passes each Table of the first METADATEN block to tableDef, and passes each child
 * of a DATEN Table as a row whose attributes are its values. readXmlSql reads a BRQSQL root whose
 * children carry their fields as child elements. Names are matched without regard to case, a
 * handler returning false stops reading, and a parse error is thrown as EFileError with line and
 * column. The file variants open the path and name it as the source.
 */
#include "exchange/formats/XmlDataReader.h"

#include "framework/core/Errors.h"

#include <QFile>
#include <QXmlStreamReader>

namespace vamo::exchange {

namespace {

bool named(const QXmlStreamReader& xml, QLatin1StringView name)
{
    return xml.name().compare(name, Qt::CaseInsensitive) == 0;
}

QString attribute(const QXmlStreamReader& xml, QLatin1StringView name)
{
    // The first attribute whose name matches wins; a missing attribute gives a null QString.
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name().compare(name, Qt::CaseInsensitive) == 0)
            return a.value().toString();
    return {};
}

[[noreturn]] void raise(const QXmlStreamReader& xml, const QString& source)
{
    throw EFileError(QStringLiteral("XML-Datei '%1': %2 (Zeile %3, Spalte %4)")
                         .arg(source, xml.errorString())
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber()));
}

void checkError(const QXmlStreamReader& xml, const QString& source)
{
    // Called after every read, including early stops, so a parse error the stream reader has
    // recorded is never silently dropped.
    if (xml.hasError())
        raise(xml, source);
}

template <typename Reader>
void withFile(const QString& path, Reader read)
{
    // The QFile closes itself on return or when the reader throws.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("XML-Datei '%1' kann nicht geöffnet werden: %2").arg(path, file.errorString()));
    read(file);
}

// Reads the FIELDDEF of one METADATEN Table; the reader stands on the Table's start element.
XmlTableDef readTableDef(QXmlStreamReader& xml)
{
    XmlTableDef def;
    def.tableName = attribute(xml, QLatin1StringView("TableName"));
    bool haveFieldDef = false;
    while (xml.readNextStartElement()) {
        // Only the first FIELDDEF is read; any later one is skipped whole.
        if (!haveFieldDef && named(xml, QLatin1StringView("FIELDDEF"))) {
            haveFieldDef = true;
            while (xml.readNextStartElement()) {
                if (named(xml, QLatin1StringView("FIELD"))) {
                    XmlField f;
                    f.name = attribute(xml, QLatin1StringView("NAME"));
                    f.type = fieldTypeFromXmlName(attribute(xml, QLatin1StringView("TYPE")));
                    // A missing or non-numeric SIZE gives 0 through toInt.
                    f.size = attribute(xml, QLatin1StringView("SIZE")).trimmed().toInt();
                    def.fields.push_back(std::move(f));
                }
                // Moves past the end of the current element, so the next readNextStartElement
                // finds its sibling. Children of FIELD and unknown elements are ignored.
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return def;
}

// Reads the rows of one DATEN Table; returns false when the handler asked to stop.
bool readTableRows(QXmlStreamReader& xml, const XmlDataHandler& handler)
{
    const QString tableName = attribute(xml, QLatin1StringView("TableName"));
    if (handler.tableBegin)
        handler.tableBegin(tableName);
    // One row object is reused and cleared for each element, so a handler must copy whatever it
    // keeps beyond its call.
    XmlRow row;
    while (xml.readNextStartElement()) {
        row.attributes.clear();
        for (const QXmlStreamAttribute& a : xml.attributes())
            row.attributes.emplace_back(a.name().toString(), a.value().toString());
        // Only attributes carry values; a row's child elements and text are skipped.
        xml.skipCurrentElement();
        // Without a row handler the rows are read and discarded. A stop returns before tableEnd,
        // so tableEnd is not called for that table.
        if (handler.row && !handler.row(row))
            return false;
    }
    if (handler.tableEnd)
        handler.tableEnd(tableName);
    return true;
}

} // namespace

QString XmlRow::value(QStringView name) const
{
    for (const auto& [n, v] : attributes)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool XmlRow::has(QStringView name) const
{
    for (const auto& a : attributes)
        if (a.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void readXmlData(QIODevice& device, const XmlDataHandler& handler, const QString& sourceName)
{
    QXmlStreamReader xml(&device);
    bool metaSeen = false;
    bool dataSeen = false;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The first start element is treated as the root whatever its name and is not matched
        // against the block names.
        if (!rootSeen) {
            rootSeen = true;
            continue;
        }
        // After the first METADATEN, a later one is not read as definitions.
        if (!metaSeen && named(xml, QLatin1StringView("METADATEN"))) {
            metaSeen = true;
            while (xml.readNextStartElement()) {
                if (named(xml, QLatin1StringView("Table"))) {
                    const XmlTableDef def = readTableDef(xml);
                    // Definitions arrive one Table at a time, in document order relative to the
                    // DATEN rows.
                    if (handler.tableDef)
                        handler.tableDef(def);
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else if (!dataSeen && named(xml, QLatin1StringView("DATEN"))) {
            dataSeen = true;
            while (xml.readNextStartElement()) {
                if (named(xml, QLatin1StringView("Table"))) {
                    if (!readTableRows(xml, handler)) {
                        // The error check still runs on an early stop, so an error reached before
                        // the handler said stop is thrown.
                        checkError(xml, sourceName);
                        return;
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    checkError(xml, sourceName);
}

void readXmlDataFile(const QString& path, const XmlDataHandler& handler)
{
    withFile(path, [&](QFile& file) { readXmlData(file, handler, path); });
}

void readXmlSql(QIODevice& device, const XmlSqlHandler& handler, const QString& sourceName)
{
    QXmlStreamReader xml(&device);
    // When the root is not BRQSQL, nothing reaches the handler and only the error check runs.
    if (xml.readNextStartElement() && named(xml, QLatin1StringView("BRQSQL"))) {
        bool first = true;
        bool block = false;
        XmlSqlRow row;
        while (xml.readNextStartElement()) {
            const bool isBrqDaten = named(xml, QLatin1StringView("BRQDATEN"));
            // The first child decides the mode. If it is BRQDATEN, every child becomes a row and
            // blockBegin runs once; otherwise all children are skipped.
            if (first) {
                first = false;
                block = isBrqDaten;
                if (block && handler.blockBegin)
                    handler.blockBegin();
            }
            if (!block) {
                xml.skipCurrentElement();
                continue;
            }
            row.elementName = xml.name().toString();
            // isRecord separates BRQDATEN children from the other element kinds inside the block.
            row.isRecord = isBrqDaten;
            row.fields.clear();
            while (xml.readNextStartElement()) {
                QString name = xml.name().toString();
                // IncludeChildElements joins the text of nested elements. Afterwards the reader
                // stands on the field's end element, so the loop moves on to the next field.
                QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                row.fields.emplace_back(std::move(name), std::move(text));
            }
            if (handler.row && !handler.row(row)) {
                checkError(xml, sourceName);
                return;
            }
        }
    }
    checkError(xml, sourceName);
}

void readXmlSqlFile(const QString& path, const XmlSqlHandler& handler)
{
    withFile(path, [&](QFile& file) { readXmlSql(file, handler, path); });
}

QString xmlRootElementName(const QString& path)
{
    QString name;
    withFile(path, [&](QFile& file) {
        QXmlStreamReader xml(&file);
        // Reads only up to the first start element; a file without one gives an empty name.
        if (xml.readNextStartElement())
            name = xml.name().toString();
        checkError(xml, path);
    });
    return name;
}

} // namespace vamo::exchange
