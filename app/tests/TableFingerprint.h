#pragma once
// What the database holds, read on an attachment of its own in a fresh transaction: every user table's rows by
// their record key (RDB$DB_KEY) with a hash of their values, so that a comparison tells rows inserted, deleted and
// changed apart. The writes of the other attachments are counted per table from the monitoring tables: a table
// whose counters did not move needs no new read.
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class TsDatabase;

namespace vamo::test {

struct TableRows {
    QHash<QByteArray, size_t> rows; // record key -> hash of the row's values
};

// The user tables of the database (no views, no temporary tables) and their rows.
using Fingerprint = QMap<QString, TableRows>;

struct TableChange {
    QString table;
    int inserted = 0;
    int deleted = 0;
    int updated = 0;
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
    // Per table the writes (inserts, updates, deletes) the other attachments made so far.
    QHash<QString, qint64> writeCounters();

private:
    TableRows readTable(const QString& table);
    TsDatabase& db_;
    QStringList tables_;
};

// The tables whose rows differ, in the order of their names.
QList<TableChange> compareFingerprints(const Fingerprint& before, const Fingerprint& after);

} // namespace vamo::test
