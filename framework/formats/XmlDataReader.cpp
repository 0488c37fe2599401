/*
 * Drives QXmlStreamReader over a device in one forward pass and hands each row to a callback as
 * soon as its element is read. Every element the reader stops on or passes over goes through
 * checkNames, and every way out ends in checkError, so a parse error met so far becomes an
 * EFileError with line and column. readXmlData walks to the first METADATEN and DATEN elements and
 * hands their Tables to readTableDef and readTableRows; readXmlSql walks the children of a BRQSQL
 * root and reads each field through fieldText. Each helper leaves the reader on the end element of
 * the element it was given, and the calling nextStart loops rely on that.
 */
#include "framework/formats/XmlDataReader.h"

#include "framework/core/Errors.h"
#include "framework/formats/XmlNames.h"

#include <QFile>
#include <QXmlStreamReader>

namespace vamo::exchange {

namespace {

// Compares the local name only, so "daten" matches DATEN.
bool named(const QXmlStreamReader& xml, QLatin1StringView name)
{
    return xml.name().compare(name, Qt::CaseInsensitive) == 0;
}

// The first attribute whose local name matches without regard to case; an absent attribute and an
// empty one both give empty text.
QString attribute(const QXmlStreamReader& xml, QLatin1StringView name)
{
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name().compare(name, Qt::CaseInsensitive) == 0)
            return a.value().toString();
    return {};
}

// Reports the reader's own error at the position where it stopped; the source is the path or the
// caller's name, and is empty when none was given.
[[noreturn]] void raiseAt(const QXmlStreamReader& xml, const QString& source)
{
    throw EFileError(QStringLiteral("XML-Datei '%1': %2 (Zeile %3, Spalte %4)")
                         .arg(source, xml.errorString())
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber()));
}

void checkError(const QXmlStreamReader& xml, const QString& source)
{
    if (xml.hasError())
        raiseAt(xml, source);
}

// Same message form as raiseAt, for a document that is well-formed but breaks a rule of these
// formats.
[[noreturn]] void refuse(const QXmlStreamReader& xml, const QString& source, const QString& what)
{
    throw EFileError(QStringLiteral("XML-Datei '%1': %2 (Zeile %3, Spalte %4)")
                         .arg(source, what)
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber()));
}

void checkNames(const QXmlStreamReader& xml, const QString& source) { checkXmlNames(xml, source); }

// readNextStartElement that checks the names of the element it stops on.
bool nextStart(QXmlStreamReader& xml, const QString& source)
{
    if (!xml.readNextStartElement())
        return false;
    checkNames(xml, source);
    return true;
}

// skipCurrentElement that checks the names of every element it passes.
void skip(QXmlStreamReader& xml, const QString& source)
{
    // The reader stands on a start element, so the count begins at 1 and reaches 0 on the matching
    // end element, where the reader is left. A parse error or the end of input also ends the loop,
    // and the caller's checkError reports it.
    qint64 depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            checkNames(xml, source);
            ++depth;
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
}

template <typename Reader>
void withFile(const QString& path, Reader read)
{
    // The QFile closes when it goes out of scope, also when read throws.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("XML-Datei '%1' kann nicht geöffnet werden: %2").arg(path, file.errorString()));
    read(file);
}

// The text of a BRQSQL field; the reader stands on the field's start element and ends on its end element. A field
// holds text only: an element inside it is refused (so no nesting depth can exhaust the reader).
QString fieldText(QXmlStreamReader& xml, const QString& source)
{
    // Copied before reading on, because xml.name() refers to the current token.
    const QString field = xml.name().toString();
    QString text;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference: text += xml.text(); break;
        case QXmlStreamReader::StartElement:
            refuse(xml, source, QStringLiteral("Das Feld \"%1\" enthält das Element \"%2\"; ein Feld enthält nur Text")
                                    .arg(field, xml.qualifiedName()));
        // Leaves the reader on the field's end element, so the caller's nextStart moves on to the
        // next field.
        case QXmlStreamReader::EndElement: return text;
        default: break;
        }
    }
    // Reached only when input ends or a parse error stops the reader; the partial text is returned
    // and the caller's later checkError raises the error.
    return text;
}

// Reads the FIELDDEF of one METADATEN Table; the reader stands on the Table's start element.
XmlTableDef readTableDef(QXmlStreamReader& xml, const QString& source)
{
    XmlTableDef def;
    def.tableName = attribute(xml, QLatin1StringView("TableName"));
    // Only the first FIELDDEF is read; a later one is skipped with the Table's other children.
    bool haveFieldDef = false;
    while (nextStart(xml, source)) {
        if (!haveFieldDef && named(xml, QLatin1StringView("FIELDDEF"))) {
            haveFieldDef = true;
            while (nextStart(xml, source)) {
                if (named(xml, QLatin1StringView("FIELD"))) {
                    XmlField f;
                    f.name = attribute(xml, QLatin1StringView("NAME"));
                    f.type = fieldTypeFromXmlName(attribute(xml, QLatin1StringView("TYPE")));
                    // A missing attribute gives empty text, which toInt reads as 0.
                    f.size = attribute(xml, QLatin1StringView("SIZE")).trimmed().toInt();
                    def.fields.push_back(std::move(f));
                }
                // Every child of FIELDDEF, a FIELD or not, is skipped to its end, so content
                // inside a FIELD is ignored and the loop resumes at the next sibling.
                skip(xml, source);
            }
        } else {
            skip(xml, source);
        }
    }
    return def;
}

// Reads the rows of one DATEN Table; returns false when the handler asked to stop.
bool readTableRows(QXmlStreamReader& xml, const XmlDataHandler& handler, const QString& source)
{
    const QString tableName = attribute(xml, QLatin1StringView("TableName"));
    if (handler.tableBegin)
        handler.tableBegin(tableName);
    // One row object serves all rows so its vector keeps its capacity; a handler must copy what it
    // wants to keep, since the next row clears it.
    XmlRow row;
    while (nextStart(xml, source)) {
        row.attributes.clear();
        for (const QXmlStreamAttribute& a : xml.attributes())
            row.attributes.emplace_back(a.name().toString(), a.value().toString());
        // The row's content is ignored; skipping it still checks its names and brings the reader
        // to the row's end element.
        skip(xml, source);
        // On a stop, tableEnd is not called for this table.
        if (handler.row && !handler.row(row))
            return false;
    }
    // Also reached when a parse error ends the loop early; the error surfaces in readXmlData's
    // final checkError.
    if (handler.tableEnd)
        handler.tableEnd(tableName);
    return true;
}

} // namespace

QString XmlRow::value(QStringView name) const
{
    // The first attribute of that name wins when a name repeats.
    for (const auto& [n, v] : attributes)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool XmlRow::has(QStringView name) const
{
    // Tells an absent attribute from a present, empty one, which value() cannot.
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
        // Every token that is not a start element is passed over; this is how the loop descends
        // into elements that are neither METADATEN nor DATEN and finds those two at any depth.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        checkNames(xml, sourceName);
        // The root is taken whatever its name.
        if (!rootSeen) {
            rootSeen = true;
            continue;
        }
        // A second METADATEN is not treated here; the outer loop then reads through it token by
        // token.
        if (!metaSeen && named(xml, QLatin1StringView("METADATEN"))) {
            metaSeen = true;
            while (nextStart(xml, sourceName)) {
                if (named(xml, QLatin1StringView("Table"))) {
                    const XmlTableDef def = readTableDef(xml, sourceName);
                    if (handler.tableDef)
                        handler.tableDef(def);
                } else {
                    skip(xml, sourceName);
                }
            }
        } else if (!dataSeen && named(xml, QLatin1StringView("DATEN"))) {
            dataSeen = true;
            while (nextStart(xml, sourceName)) {
                if (named(xml, QLatin1StringView("Table"))) {
                    // The handler asked to stop: an error met before this point is still raised,
                    // and the rest of the document is left unread.
                    if (!readTableRows(xml, handler, sourceName)) {
                        checkError(xml, sourceName);
                        return;
                    }
                } else {
                    skip(xml, sourceName);
                }
            }
        }
    }
    // Reached at the end of input or on a parse error, which this turns into EFileError.
    checkError(xml, sourceName);
}

void readXmlDataFile(const QString& path, const XmlDataHandler& handler)
{
    withFile(path, [&](QFile& file) { readXmlData(file, handler, path); });
}

void readXmlSql(QIODevice& device, const XmlSqlHandler& handler, const QString& sourceName)
{
    QXmlStreamReader xml(&device);
    // With any root other than BRQSQL no row is delivered and nothing behind that first element is
    // read.
    if (nextStart(xml, sourceName) && named(xml, QLatin1StringView("BRQSQL"))) {
        bool first = true;
        bool block = false;
        XmlSqlRow row;
        while (nextStart(xml, sourceName)) {
            const bool isBrqDaten = named(xml, QLatin1StringView("BRQDATEN"));
            // The first child decides the whole block: a BRQDATEN turns on delivery of every
            // child, whatever its name, and a first child of any other name makes the loop skip
            // all of them. Example: BRQDATEN then X gives two rows, isRecord true then false; X
            // then BRQDATEN gives none.
            if (first) {
                first = false;
                block = isBrqDaten;
                if (block && handler.blockBegin)
                    handler.blockBegin();
            }
            if (!block) {
                skip(xml, sourceName);
                continue;
            }
            // The row object is reused; its fields are cleared for each element.
            row.elementName = xml.name().toString();
            row.isRecord = isBrqDaten;
            row.fields.clear();
            // Each child of the row is one field; fieldText reads to the field's end element, so
            // this loop ends on the row's end element. A row without children is delivered with no
            // fields.
            while (nextStart(xml, sourceName)) {
                QString name = xml.name().toString();
                QString text = fieldText(xml, sourceName);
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
        // Only the first start element is read, so a fault later in the file is not seen here.
        if (nextStart(xml, path))
            name = xml.name().toString();
        checkError(xml, path);
    });
    return name;
}

} // namespace vamo::exchange
