#pragma once
// Streaming readers of the XML data files: form BRQDATEN (table definitions of METADATEN and the rows of DATEN)
// and the read-only form BRQSQL (one BRQDATEN element per row, one child element per field). Both hand each
// row to a callback as soon as it is read; no file is held in memory. The text is decoded as the file's
// declaration says (windows-1252 for our files).
#include "framework/formats/XmlDataWriter.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace vamo::exchange {

// One Table of METADATEN: TableName and the FIELD entries of its FIELDDEF (NAME, TYPE, SIZE; a missing or
// unreadable SIZE gives 0).
struct XmlTableDef {
    QString tableName;
    std::vector<XmlField> fields;
};

// A row: the element's attributes in document order. Names are looked up without regard to case.
class XmlRow {
public:
    std::vector<std::pair<QString, QString>> attributes;

    // The value of the attribute, empty when the row lacks it.
    QString value(QStringView name) const;
    bool has(QStringView name) const;
    // The default-data mode (attribute BRQMODUS), empty when absent.
    QString mode() const { return value(u"BRQMODUS"); }
};

struct XmlDataHandler {
    std::function<void(const XmlTableDef&)> tableDef;
    std::function<void(const QString& tableName)> tableBegin;
    // Returns false to stop reading.
    std::function<bool(const XmlRow&)> row;
    std::function<void(const QString& tableName)> tableEnd;
};

// Reads form BRQDATEN: every Table of the first METADATEN element and every Table of the first DATEN element
// (each found at any depth below the root, element names compared without regard to case); every child element
// of a DATEN Table is a row, whatever its name. Throws EFileError for a file that cannot be opened or is not
// well-formed XML or holds an element or attribute name that is no XML name (rows before the fault have been
// delivered).
void readXmlData(QIODevice& device, const XmlDataHandler& handler, const QString& sourceName = {});
void readXmlDataFile(const QString& path, const XmlDataHandler& handler);

// One child element of a BRQSQL block: its name, and its child elements as (field name, text).
// Only elements named BRQDATEN are records; the others contribute field names only.
struct XmlSqlRow {
    QString elementName;
    bool isRecord = false;
    std::vector<std::pair<QString, QString>> fields;
};

struct XmlSqlHandler {
    // Called at the start of a BRQSQL block whose first child is BRQDATEN.
    std::function<void()> blockBegin;
    // Returns false to stop reading.
    std::function<bool(const XmlSqlRow&)> row;
};

// Throws EFileError as readXmlData does, and for a field that holds an element instead of text.
void readXmlSql(QIODevice& device, const XmlSqlHandler& handler, const QString& sourceName = {});
void readXmlSqlFile(const QString& path, const XmlSqlHandler& handler);

// The name of the document's root element (to tell BRQDATEN from BRQSQL); empty when there is none.
QString xmlRootElementName(const QString& path);

} // namespace vamo::exchange
