#pragma once
// What the database holds, read on an attachment of its own in a fresh transaction: every user table's rows by
// their record key (RDB$DB_KEY) with their primary key and a hash of their values, so that a comparison tells rows
// inserted, deleted and changed apart. A row is the same row when its record key or its primary key is found
// again: a changed key field, and a row deleted and stored again under its key, are changes. The writes of the other attachments are counted per table from the monitoring tables: a table
// whose counters did not move needs no new read.
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TsDatabase;

namespace vamo::test {

struct RowPrint {
    QByteArray primaryKey; // the primary key's values; empty for a table without one
    size_t hash = 0;       // of all values
};

struct TableRows {
    QHash<QByteArray, RowPrint> rows; // by record key (RDB$DB_KEY)
};

// The user tables of the database (no views, no temporary tables) and their rows.
using Fingerprint = QMap<QString, TableRows>;

struct TableChange {
    QString table;
    int inserted = 0;
    int deleted = 0;
    int updated = 0;
    QList<QByteArray> samples; // record keys of rows inserted or changed (a few)
    QString text() const; // "KST: 1 eingefügt, 2 gelöscht, 3 geändert" (only the non-zero parts)
};

class TableReader {
public:
    // `reader` is an attachment that nobody else writes with.
    explicit TableReader(TsDatabase& reader);

    QStringList tables() const { return tables_; }
    // Every table, read now.
    Fingerprint read();
    // The tables named, read now into `into`.
    void reread(Fingerprint& into, const QStringList& tables);
    // The row of this record key as text ("COLUMN=value, ..."), empty when it is gone.
    QString rowText(const QString& table, const QByteArray& key);
    // Per table the writes (inserts, updates, deletes) the other attachments made so far.
    QHash<QString, qint64> writeCounters();

private:
    TableRows readTable(const QString& table);
    TsDatabase& db_;
    QStringList tables_;
    QHash<QString, QStringList> primaryKeys_;
    // Columns left out of a table's hash (not data: see the constructor).
    QHash<QString, QStringList> ignoredColumns_;
};

// The tables whose rows differ, in the order of their names.
QList<TableChange> compareFingerprints(const Fingerprint& before, const Fingerprint& after);

} // namespace vamo::test
