/*
 * Takes snapshots of the database's persistent user tables and compares two of them. The
 * constructor reads the table list and each table's primary key columns once; readTable then reads
 * every row keyed by its RDB$DB_KEY, with its primary key bytes and a hash of its values, and read
 * and reread collect these into a Fingerprint. compareFingerprints matches rows first by record
 * key, then by primary key, and counts inserts, deletes and updates per table. writeCounters sums
 * the other attachments' record writes per table, and rowText renders one row for display.
 */
#include "app/tests/TableFingerprint.h"

#include "framework/db/TsDatabase.h"

#include <QSet>

namespace vamo::test {

// Only non-zero counts appear: inserted 1 and updated 3 give "T: 1 eingefügt, 3 geändert".
QString TableChange::text() const
{
    QStringList parts;
    if (inserted)
        parts << QStringLiteral("%1 eingefügt").arg(inserted);
    if (deleted)
        parts << QStringLiteral("%1 gelöscht").arg(deleted);
    if (updated)
        parts << QStringLiteral("%1 geändert").arg(updated);
    return table + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

TableReader::TableReader(TsDatabase& reader) : db_(reader)
{
    TsTransaction tr(db_, TsTransactionOptions::readCommittedReadOnly());
    // Persistent tables only: views hold no rows of their own, temporary tables are each attachment's own.
    TsStatement st(db_, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS where "
                                       "coalesce(RDB$SYSTEM_FLAG, 0) = 0 and RDB$VIEW_BLR is null and "
                                       "coalesce(RDB$RELATION_TYPE, 0) = 0 order by 1"));
    // The table list comes back sorted by name (order by 1).
    st.Execute(tr);
    while (st.Next())
        tables_ << st.Value(0).toString();
    st.Close();
    TsStatement keys(db_, QStringLiteral("select trim(c.RDB$RELATION_NAME), trim(s.RDB$FIELD_NAME) from "
                                         "RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS s on s.RDB$INDEX_NAME = "
                                         "c.RDB$INDEX_NAME where c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                         "order by 1, s.RDB$FIELD_POSITION"));
    keys.Execute(tr);
    // Key columns are appended in RDB$FIELD_POSITION order, so a composite key's values are always
    // concatenated in the same order.
    while (keys.Next())
        primaryKeys_[keys.Value(0).toString()] << keys.Value(1).toString();
    keys.Close();
    tr.Commit();
    // An operator's own settings (the layouts of his grids, his window positions) are his at every level: they
    // are no data of the client.
    ignoredColumns_[QStringLiteral("USERTABLE")] << QStringLiteral("EINSTELLUNG");
}

TableRows TableReader::readTable(const QString& table)
{
    TableRows out;
    TsTransaction tr(db_, TsTransactionOptions::readCommittedReadOnly());
    // Column 0 is the record key; the table's own columns start at 1.
    TsStatement st(db_, QStringLiteral("select RDB$DB_KEY, t.* from %1 t").arg(table), false);
    st.Execute(tr);
    const int columns = st.ColumnCount();
    QList<int> keyColumns;
    QSet<int> skipped;
    for (int c = 1; c < columns; ++c) {
        // Names are trimmed and uppercased to match the trimmed catalog names stored in
        // primaryKeys_ and ignoredColumns_.
        const QString name = st.ColumnName(c).trimmed().toUpper();
        if (primaryKeys_.value(table).contains(name))
            keyColumns << c;
        if (ignoredColumns_.value(table).contains(name))
            skipped.insert(c);
    }
    // A NULL becomes a single 0x01 byte, so it differs from an empty string, which adds nothing;
    // byte arrays stay raw, everything else becomes UTF-8 text.
    const auto text = [&st](int c) -> QByteArray {
        if (st.IsNull(c))
            return QByteArrayLiteral("\x01");
        const QVariant v = st.Value(c);
        return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    };
    QByteArray row;
    while (st.Next()) {
        row.clear();
        for (int c = 1; c < columns; ++c) {
            if (!skipped.contains(c))
                row += text(c);
            // The separator is added even for skipped columns, so values cannot slide between
            // columns: "a","bc" gives "a\0bc\0" and "ab","c" gives "ab\0c\0".
            row += '\x00';
        }
        RowPrint print;
        print.hash = qHash(row);
        for (int c : keyColumns)
            print.primaryKey += text(c) + '\x00';
        out.rows.insert(st.Value(0).toByteArray(), print);
    }
    st.Close();
    tr.Commit();
    return out;
}

Fingerprint TableReader::read()
{
    Fingerprint out;
    reread(out, tables_);
    return out;
}

void TableReader::reread(Fingerprint& into, const QStringList& tables)
{
    // Each named table's entry is replaced whole; tables not named keep their earlier rows.
    for (const QString& t : tables)
        into[t] = readTable(t);
}

QString TableReader::rowText(const QString& table, const QByteArray& key)
{
    QStringList parts;
    TsTransaction tr(db_, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db_, QStringLiteral("select * from %1 where RDB$DB_KEY = :K").arg(table));
    st.SetParam(QStringLiteral("K"), key);
    st.Execute(tr);
    // Only the first match is used; NULLs and byte-array columns are left out, and each value is
    // whitespace-simplified and cut to 40 characters.
    if (st.Next())
        for (int c = 0; c < st.ColumnCount(); ++c)
            if (!st.IsNull(c) && st.Value(c).metaType().id() != QMetaType::QByteArray)
                parts << st.ColumnName(c) + QLatin1Char('=') + st.Value(c).toString().simplified().left(40);
    st.Close();
    tr.Commit();
    return parts.join(QStringLiteral(", "));
}

QHash<QString, qint64> TableReader::writeCounters()
{
    QHash<QString, qint64> out;
    TsTransaction tr(db_, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db_, QStringLiteral(
                            "select trim(t.MON$TABLE_NAME), r.MON$RECORD_INSERTS, r.MON$RECORD_UPDATES, "
                            "r.MON$RECORD_DELETES from MON$TABLE_STATS t "
                            "join MON$RECORD_STATS r on r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
                            "join MON$ATTACHMENTS a on a.MON$STAT_ID = t.MON$STAT_ID "
                            "where a.MON$ATTACHMENT_ID <> current_connection"),
                   false);
    st.Execute(tr);
    // A table's number adds inserts, updates and deletes over every other attachment; comparing
    // two calls shows whether the table was written in between.
    while (st.Next())
        out[st.Value(0).toString()] +=
            st.Value(1).toLongLong() + st.Value(2).toLongLong() + st.Value(3).toLongLong();
    st.Close();
    tr.Commit();
    return out;
}

QList<TableChange> compareFingerprints(const Fingerprint& before, const Fingerprint& after)
{
    QList<TableChange> out;
    QSet<QString> names;
    for (auto it = before.begin(); it != before.end(); ++it)
        names.insert(it.key());
    for (auto it = after.begin(); it != after.end(); ++it)
        names.insert(it.key());
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    // A table present on one side only is compared against no rows, so all its rows count as
    // inserted or deleted.
    static const TableRows none;
    for (const QString& name : sorted) {
        const TableRows& b = before.contains(name) ? before[name] : none;
        const TableRows& a = after.contains(name) ? after[name] : none;
        TableChange change{name};
        // The same record key: the same row.
        QHash<QByteArray, QByteArray> gone; // primary key -> record key of rows whose record key is gone
        int goneWithoutKey = 0;
        // Vanished rows without a primary key are deletions at once; those with one wait in gone,
        // in case they were stored again under a new record key.
        for (auto it = b.rows.begin(); it != b.rows.end(); ++it) {
            if (a.rows.contains(it.key()))
                continue;
            if (it->primaryKey.isEmpty())
                ++goneWithoutKey;
            else
                gone.insert(it->primaryKey, it.key());
        }
        for (auto it = a.rows.begin(); it != a.rows.end(); ++it) {
            const auto old = b.rows.find(it.key());
            bool changed = false;
            if (old != b.rows.end()) {
                changed = old->hash != it->hash;
            } else if (!it->primaryKey.isEmpty() && gone.contains(it->primaryKey)) {
                // Stored again under the same primary key.
                changed = b.rows.value(gone.take(it->primaryKey)).hash != it->hash;
            } else {
                ++change.inserted;
                // At most two sample record keys are kept, shared between inserts and updates.
                if (change.samples.size() < 2)
                    change.samples << it.key();
                continue;
            }
            if (changed) {
                ++change.updated;
                if (change.samples.size() < 2)
                    change.samples << it.key();
            }
        }
        // Whatever is still in gone found no successor and counts as deleted.
        change.deleted = goneWithoutKey + int(gone.size());
        if (change.inserted || change.deleted || change.updated)
            out << change;
    }
    return out;
}

} // namespace vamo::test
