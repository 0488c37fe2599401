#include "app/tests/DataWatch.h"

#include <QElapsedTimer>
#include <QScopeGuard>

namespace vamo::test {

QString SweepFinding::text() const
{
    QString t = where + QStringLiteral(" / ") + change;
    if (!asked.isEmpty())
        t += QStringLiteral("  [gefragt: ") + asked + QLatin1Char(']');
    return t;
}

DataWatch::DataWatch(TableReader& reader, int level, QSet<QString> ignored)
    : reader_(reader), level_(level), ignored_(std::move(ignored))
{
}

void DataWatch::baseline()
{
    counters_ = reader_.writeCounters();
    state_ = reader_.read();
    origin_ = state_;
    asked.clear();
}

int DataWatch::originalRowsGone(const QString& table, const TableRows& now) const
{
    QSet<QByteArray> keysNow;
    for (const RowPrint& row : now.rows)
        if (!row.primaryKey.isEmpty())
            keysNow.insert(row.primaryKey);
    int gone = 0;
    const TableRows origin = origin_.value(table);
    for (auto it = origin.rows.cbegin(); it != origin.rows.cend(); ++it)
        if (!now.rows.contains(it.key()) && (it->primaryKey.isEmpty() || !keysNow.contains(it->primaryKey)))
            ++gone;
    return gone;
}

bool DataWatch::forbidden(const TableChange& change) const
{
    if (ignored_.contains(change.table))
        return false;
    if (level_ >= 3)
        return true;
    // A change may store a record as the removal of its old row and the insert of the new one (a save that
    // rewrites a definition's rows, the derived lines a posting's triggers write again): level 2 changes records
    // but never adds or removes one, so a table's rows may be replaced one for one.
    if (level_ == 2)
        return change.inserted != change.deleted;
    if (level_ == 1)
        return change.deleted > 0;
    return false;
}

void DataWatch::compare(const QString& where, const QStringList& tables)
{
    Fingerprint now = state_;
    reader_.reread(now, tables);
    ++reads;
    Fingerprint before, after;
    for (const QString& t : tables) {
        before[t] = state_.value(t);
        after[t] = now.value(t);
    }
    for (const TableChange& change : compareFingerprints(before, after)) {
        if (!forbidden(change))
            continue;
        // A record the form inserted itself (the numbered record an insert creates at once) may go again, when the
        // insert is given up: level 1 keeps every row that was there before.
        if (level_ == 1 && originalRowsGone(change.table, after.value(change.table)) == 0)
            continue;
        QString text = change.text();
        // What the row holds now, for the reader of the finding (an inserted or changed row).
        for (const QByteArray& key : change.samples)
            text += QStringLiteral(" {") + reader_.rowText(change.table, key).left(200) + QLatin1Char('}');
        findings << SweepFinding{where, text, asked.join(QStringLiteral(" | "))};
    }
    state_ = std::move(now);
    asked.clear();
}

void DataWatch::afterAction(const QString& where)
{
    QElapsedTimer clock;
    clock.start();
    const auto count = qScopeGuard([&] { watchMs += clock.elapsed(); });
    const QHash<QString, qint64> now = reader_.writeCounters();
    QStringList moved;
    for (const QString& t : reader_.tables())
        if (now.value(t) != counters_.value(t))
            moved << t;
    counters_ = now;
    if (!moved.isEmpty())
        compare(where, moved);
}

void DataWatch::fullCheck(const QString& where)
{
    counters_ = reader_.writeCounters();
    compare(where, reader_.tables());
}

} // namespace vamo::test
