/*
 * Fills data sets from XML data files and writes a data set as such a file through the streaming
 * XML export writer. readDatenXml first scans the whole document with xmlElementNames to choose
 * its layout and then reads it again, while readSqlXml only peeks at the root before its own pass.
 * The device is reset after every pass, so each read starts at the beginning. Every reader derives
 * SourceColumn lists from what it read and hands them to rebuildTextTarget, then appends one
 * record per row, so the target ends up with text columns only.
 */
#include "framework/formats/DataSetXml.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/data/DataSet.h"
#include "framework/formats/ExportWriter.h"
#include "framework/formats/XmlDataReader.h"
#include "framework/formats/XmlDataWriter.h"
#include "framework/formats/XmlNames.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace vamo::exchange {

namespace {

// Element names are matched without regard to case, so "brqsql" and "BRQSQL" are the same element.
bool named(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Every XML failure becomes an EFileError naming the source, the parser's message and the position
// where the parser stopped.
[[noreturn]] void raise(const QXmlStreamReader& xml, const QString& source)
{
    throw EFileError(QStringLiteral("XML-Datei '%1': %2 (Zeile %3, Spalte %4)")
                         .arg(source, xml.errorString())
                         .arg(xml.lineNumber())
                         .arg(xml.columnNumber()));
}

// Columns from the rows' attributes: names in order of first appearance (compared with case), lengths the longest
// value under the name (looked up without case).
std::vector<SourceColumn> columnsOfRows(const std::vector<XmlRow>& rows)
{
    // Example: the rows {A="x"} and {A="abc", B="12"} give the columns A with length 3 and B with
    // length 2.
    std::vector<SourceColumn> columns;
    for (const XmlRow& row : rows)
        for (const auto& attribute : row.attributes)
            if (std::none_of(columns.begin(), columns.end(),
                             [&](const SourceColumn& c) { return c.name == attribute.first; }))
                columns.push_back({attribute.first, 0});
    for (SourceColumn& c : columns)
        for (const XmlRow& row : rows)
            c.length = std::max(c.length, int(row.value(c.name).size()));
    return columns;
}

// One column per field of the table definition, in its order. A column whose values are all empty
// keeps length 0, and row attributes that the definition does not name get no column.
std::vector<SourceColumn> columnsOfDef(const XmlTableDef& def, const std::vector<XmlRow>& rows)
{
    std::vector<SourceColumn> columns;
    for (const XmlField& f : def.fields) {
        SourceColumn c{f.name, 0};
        for (const XmlRow& row : rows)
            c.length = std::max(c.length, int(row.value(f.name).size()));
        columns.push_back(std::move(c));
    }
    return columns;
}

// Builds the target from one table's rows (unchanged when there are no columns).
std::vector<SourceColumn> fillFromRows(TDataSet& target, std::vector<SourceColumn> columns,
                                       const std::vector<XmlRow>& rows)
{
    // With no columns the target is not touched, but an empty list is still returned rather than
    // nothing.
    if (columns.empty())
        return columns;
    rebuildTextTarget(target, columns);
    for (const XmlRow& row : rows) {
        target.Append();
        for (int i = 0; i < target.FieldCount(); ++i) {
            // Values are looked up by the target's field names, so they land by name; an empty
            // value leaves its field unset in the new record.
            const QString v = row.value(target.Fields(i)->FieldName());
            if (!v.isEmpty())
                target.Fields(i)->SetValue(v);
        }
        target.Post();
    }
    return columns;
}

// The child elements of the first element named `tableName` below the root, as rows.
std::optional<std::vector<XmlRow>> rowsOfNamedElement(QIODevice& document, const QString& tableName)
{
    QXmlStreamReader xml(&document);
    // The root element is passed over, so a root named like the table is never taken as the table;
    // any element below it, at any depth, may match.
    bool root = true;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (root) {
            root = false;
            continue;
        }
        if (!named(xml.name(), tableName))
            continue;
        std::vector<XmlRow> rows;
        // readNextStartElement walks only the direct children of the matched element and returns
        // false at its end tag. skipCurrentElement passes over each child's own content, so only
        // the children's attributes become rows.
        while (xml.readNextStartElement()) {
            XmlRow row;
            for (const QXmlStreamAttribute& a : xml.attributes())
                row.attributes.emplace_back(a.name().toString(), a.value().toString());
            rows.push_back(std::move(row));
            xml.skipCurrentElement();
        }
        if (xml.hasError())
            raise(xml, tableName);
        return rows;
    }
    if (xml.hasError())
        raise(xml, tableName);
    return std::nullopt;
}

} // namespace

QByteArray DataSetToXml(TDataSet* dataSet, bool withMetadata, const QString& tableName)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!dataSet || !dataSet->Active()) {
        XmlDataWriter writer(buffer, BasisDefs().formats());
        writer.finish();
        return buffer.data();
    }
    auto writer = makeXmlWriter(buffer, exportFieldsOf(*dataSet), withMetadata, tableName, BasisDefs().formats());
    writeDataSetRows(*dataSet, *writer);
    writer->finish();
    return buffer.data();
}

QSet<QString> xmlElementNames(QIODevice& document, const QString& sourceName)
{
    QSet<QString> names;
    {
        QXmlStreamReader xml(&document);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                // checkXmlNames may throw for any start element; the device is reset before the
                // exception leaves, as on every other exit.
                try {
                    checkXmlNames(xml, sourceName);
                } catch (...) {
                    document.reset();
                    throw;
                }
                // Names are upper-cased, so callers look them up with toUpper() and the lookup
                // ignores case.
                names.insert(xml.name().toString().toUpper());
            }
        if (xml.hasError()) {
            document.reset();
            raise(xml, sourceName);
        }
    }
    document.reset();
    return names;
}

void rebuildTextTarget(TDataSet& target, const std::vector<SourceColumn>& columns)
{
    target.Close();
    // Both the field objects and the definitions are cleared, so the reopened target has exactly
    // the given columns, in their order.
    target.ClearFieldList();
    target.FieldDefs().Clear();
    for (const SourceColumn& c : columns)
        target.FieldDefs().Add(c.name, ftString, c.length, false);
    target.Open();
}

std::optional<std::vector<SourceColumn>> readDatenXml(QIODevice& document, TDataSet& target,
                                                      const QString& tableName)
{
    const QSet<QString> names = xmlElementNames(document);
    // The names include the root, so a table name matching only the root passes this test.
    // rowsOfNamedElement then finds nothing, and the result is nothing, without falling back to
    // BRQDATEN.
    if (!tableName.isEmpty() && names.contains(tableName.toUpper())) {
        const auto rows = rowsOfNamedElement(document, tableName);
        document.reset();
        if (!rows)
            return std::nullopt;
        return fillFromRows(target, columnsOfRows(*rows), *rows);
    }
    if (!names.contains(QStringLiteral("BRQDATEN")))
        return std::nullopt;
    // fieldList keeps the last table definition seen and is not cleared between tables.
    std::optional<XmlTableDef> fieldList;
    std::optional<std::vector<SourceColumn>> result;
    std::vector<XmlRow> rows;
    XmlDataHandler handler;
    handler.tableDef = [&](const XmlTableDef& def) { fieldList = def; };
    handler.tableBegin = [&](const QString&) { rows.clear(); };
    handler.row = [&](const XmlRow& row) {
        rows.push_back(row);
        return true;
    };
    // Each table end rebuilds and refills the target, so only the last table read remains in it
    // and in result; result stays empty when no table ends.
    handler.tableEnd = [&](const QString&) {
        auto columns = fieldList ? columnsOfDef(*fieldList, rows) : columnsOfRows(rows);
        result = fillFromRows(target, std::move(columns), rows);
    };
    readXmlData(document, handler);
    document.reset();
    return result;
}

std::optional<std::vector<SourceColumn>> readSqlXml(QIODevice& document, TDataSet& target)
{
    {
        QXmlStreamReader xml(&document);
        // Only the root is read; a BRQSQL element deeper in the document does not count.
        const bool isSql = xml.readNextStartElement() && named(xml.name(), u"BRQSQL");
        document.reset();
        if (!isSql)
            return std::nullopt;
    }
    std::vector<SourceColumn> columns;
    std::vector<XmlSqlRow> records;
    XmlSqlHandler handler;
    // The columns restart with each block, while records gather across all blocks.
    handler.blockBegin = [&] { columns.clear(); };
    handler.row = [&](const XmlSqlRow& row) {
        // Every row, record or not, widens the columns, so a width is the longest text under that
        // name in any row.
        for (const auto& [name, text] : row.fields) {
            auto it = std::find_if(columns.begin(), columns.end(), [&](const SourceColumn& c) { return c.name == name; });
            if (it == columns.end())
                columns.push_back({name, int(text.size())});
            else
                it->length = std::max(it->length, int(text.size()));
        }
        if (row.isRecord)
            records.push_back(row);
        return true;
    };
    readXmlSql(document, handler);
    document.reset();
    if (columns.empty())
        return columns;
    rebuildTextTarget(target, columns);
    for (const XmlSqlRow& record : records) {
        target.Append();
        // Fields are found by name, and a name the target lacks is skipped. Every text is set,
        // empty ones too.
        for (const auto& [name, text] : record.fields)
            if (TField* f = target.FindField(name))
                f->SetValue(text);
        target.Post();
    }
    return columns;
}

} // namespace vamo::exchange
