#include "app/tests/TableFingerprint.h"

#include "framework/db/TsDatabase.h"

#include <QSet>

namespace vamo::test {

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
    st.Execute(tr);
    while (st.Next())
        tables_ << st.Value(0).toString();
    st.Close();
    tr.Commit();
}

TableRows TableReader::readTable(const QString& table)
{
    TableRows out;
    TsTransaction tr(db_, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db_, QStringLiteral("select RDB$DB_KEY, t.* from %1 t").arg(table), false);
    st.Execute(tr);
    const int columns = st.ColumnCount();
    QByteArray row;
    while (st.Next()) {
        row.clear();
        for (int c = 1; c < columns; ++c) {
            if (st.IsNull(c)) {
                row += '\x01';
            } else {
                const QVariant v = st.Value(c);
                if (v.metaType().id() == QMetaType::QByteArray)
                    row += v.toByteArray();
                else
                    row += v.toString().toUtf8();
            }
            row += '\x00';
        }
        out.rows.insert(st.Value(0).toByteArray(), qHash(row));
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
    for (const QString& t : tables)
        into[t] = readTable(t);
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
    static const TableRows none;
    for (const QString& name : sorted) {
        const TableRows& b = before.contains(name) ? before[name] : none;
        const TableRows& a = after.contains(name) ? after[name] : none;
        TableChange change{name};
        for (auto it = a.rows.begin(); it != a.rows.end(); ++it) {
            const auto old = b.rows.find(it.key());
            if (old == b.rows.end())
                ++change.inserted;
            else if (old.value() != it.value())
                ++change.updated;
        }
        for (auto it = b.rows.begin(); it != b.rows.end(); ++it)
            if (!a.rows.contains(it.key()))
                ++change.deleted;
        if (change.inserted || change.deleted || change.updated)
            out << change;
    }
    return out;
}

} // namespace vamo::test
