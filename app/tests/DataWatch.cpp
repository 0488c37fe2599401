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
    asked.clear();
}

bool DataWatch::forbidden(const TableChange& change) const
{
    if (ignored_.contains(change.table))
        return false;
    if (level_ >= 3)
        return true;
    if (level_ == 2)
        return change.inserted > 0 || change.deleted > 0;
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
