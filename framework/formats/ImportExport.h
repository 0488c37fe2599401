#pragma once
// TImportExport: reads a CSV or XML file into a data set, recording the source columns in its mapping table, and
// writes a table, a query result or a data set to a CSV or XML file chosen by the file's extension.
//
// Exports stream: a table or query is read forward and each row written as it is read, into a temporary file
// beside the target that replaces the target only when complete (an empty or failed export leaves an existing
// file as it was). Read and write errors reach the caller.
//
// Messages (empty exports, files that are no CSV or XML files) go to the log list in log mode (the default) and
// to the message dialog otherwise; processing goes on after each.
#include "framework/formats/DataSetXml.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class TDataSet;
class TMemTable;
class TsDatabase;
class TsTransaction;

namespace vamo::exchange {

class TImportExport {
public:
    // The database serves ExportTable and the ExportSQL without a transaction of the caller.
    explicit TImportExport(TsDatabase* database = nullptr);
    ~TImportExport();
    TImportExport(const TImportExport&) = delete;
    TImportExport& operator=(const TImportExport&) = delete;

    // One row per source column: Quelle (name), autolen (length as read), Ziel and TYP (for the import editor).
    TMemTable& MappingTable() { return *mapping_; }
    bool LogMode = true;
    QStringList& Log() { return log_; }
    void SetDatabase(TsDatabase* database) { db_ = database; }

    // True when the mapping table has rows afterwards.
    bool ImportCSV(const QString& fileName, TDataSet& target);
    bool ImportXML(const QString& fileName, TDataSet& target, const QString& tableName);
    // Reader of form BRQDATEN (with a table name whose element exists: the rows of that element).
    bool ImportDatenXml(QIODevice& document, TDataSet& target, const QString& tableName);
    // Reader of form BRQSQL; false when the document's root is not BRQSQL.
    bool ImportSqlXml(QIODevice& document, TDataSet& target);

    // Every row of a table (its name checked against the database's tables first). Gives the rows written.
    qint64 ExportTable(const QString& tableName, const QString& fileName, bool withMetadata);
    // The rows of a select (anything else is refused), read in a read-only transaction of its own. Gives the rows
    // written: 0 for an empty result (reported, no file written) or a file name of another extension.
    qint64 ExportSQL(const QString& sql, const QString& fileName, const QString& tableName, bool withMetadata);
    // The same inside the caller's transaction (so that counting, exporting and deleting see one snapshot), with
    // bound parameters.
    qint64 ExportSQL(TsTransaction& transaction, const QString& sql, const QVariantMap& params,
                     const QString& fileName, const QString& tableName, bool withMetadata);
    // Every record of a data set; gives the rows written.
    qint64 ExportDataSet(TDataSet& dataSet, const QString& fileName, const QString& tableName, bool withMetadata);

    // The situations reported, with their texts, keys, captions and styles.
    enum class Message { NotCsv, NoDataRows, XmlLoad, XmlFormat, XmlError, EmptyTable, EmptyQuery, EmptyDataSet };

private:
    void report(Message message, const QVariantList& args = {});
    void setMapping(const std::vector<SourceColumn>& columns);
    void reopenMapping();
    qint64 exportStatement(TsTransaction& transaction, const QString& sql, const QVariantMap& params,
                           const QString& fileName, const QString& tableName, bool withMetadata, Message empty);
    TsDatabase& database() const;

    TsDatabase* db_;
    std::unique_ptr<TMemTable> mapping_;
    QStringList log_;
};

} // namespace vamo::exchange
