#pragma once
// Data sets and XML data files: the document of a data set (form BRQDATEN), and the readers that fill a data set
// from a document. The readers make every column a text column as wide as the longest value read for it and
// report the columns they found (the source columns of an import mapping).
#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

class TDataSet;

namespace vamo::exchange {

// The document of a data set, with the table definition when asked for; nothing below the root when the data
// set is missing or closed. Moves the data set from its first record to its end.
QByteArray DataSetToXml(TDataSet* dataSet, bool withMetadata, const QString& tableName);

struct SourceColumn {
    QString name;
    int length = 0;
    bool operator==(const SourceColumn&) const = default;
};

// The names of every element of the document, upper-cased. Throws EFileError for a document that is not
// well-formed XML. Leaves the device at its start.
QSet<QString> xmlElementNames(QIODevice& document, const QString& sourceName = {});

// Form BRQDATEN: with a table name, the child elements of the first element of that name are the rows (columns
// from their attributes); otherwise the last Table of DATEN, its columns from the last Table of METADATEN (or from
// the rows' attributes). Gives the columns of the table read, nothing when no table was read; the target is
// left as it was when the table has no columns. Throws for a document that is not well-formed.
std::optional<std::vector<SourceColumn>> readDatenXml(QIODevice& document, TDataSet& target,
                                                      const QString& tableName);

// Form BRQSQL: one BRQDATEN element per record, one child element per field. Gives the columns (empty when the
// root's first child is not BRQDATEN), nothing when the root is not BRQSQL.
std::optional<std::vector<SourceColumn>> readSqlXml(QIODevice& document, TDataSet& target);

// Closes the target and redefines it with one text column per source column (width = length), open and empty.
void rebuildTextTarget(TDataSet& target, const std::vector<SourceColumn>& columns);

} // namespace vamo::exchange
