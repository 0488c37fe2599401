#pragma once
// Small measuring helpers shared by the benchmarks.
#include "framework/db/SecondaryIndexes.h"
#include "framework/db/TsDatabase.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <vector>

namespace vamo::bench {

// The peak resident memory of this process in kB (VmHWM), 0 when it cannot be read.
inline long vmHwmKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

inline double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// The median of measured figures (the upper one of an even count).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of five full counts of a table, each at least 10 ms (a count quicker than that is taken as 10 ms, so
// that a ratio against it does not stand on timer noise).
inline double fullCountSeconds(TsDatabase& db, const QString& table)
{
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        db.SelectRow(QStringLiteral("select count(*) from %1").arg(table));
        times.push_back(std::max(0.01, seconds(t)));
    }
    return median(times);
}

// Runs one statement with positional parameters in the caller's transaction (for filling a benchmark's client).
inline void execIn(TsDatabase& db, TsTransaction& tr, const QString& sql, const QVariantList& params = {})
{
    TsStatement st(db, sql, false);
    for (int i = 0; i < params.size(); ++i)
        st.SetParam(i, params[i]);
    st.Execute(tr);
}

// Rows of one filling EXECUTE BLOCK run: no single statement's undo log grows over a whole large fill.
inline constexpr int kFillBlock = 20000;

// Runs a filling EXECUTE BLOCK over the rows 0 .. rows - 1 in blocks of kFillBlock rows in the caller's transaction:
// the block's first two parameters are its first row and the row after its last, `params` follow them.
inline void execInBlocks(TsDatabase& db, TsTransaction& tr, const QString& sql, int rows, const QVariantList& params = {})
{
    TsStatement st(db, sql, false);
    for (int first = 0; first < rows; first += kFillBlock) {
        st.SetParam(0, first);
        st.SetParam(1, std::min(rows, first + kFillBlock));
        for (int i = 0; i < params.size(); ++i)
            st.SetParam(i + 2, params[i]);
        st.Execute(tr);
    }
}

// A bulk fill of the tables: their secondary indexes (neither unique nor behind a constraint) are switched off
// while `fill` runs and built again afterwards (which computes their statistics), far quicker than keeping them up
// to date row by row. `fill` commits what it writes.
template <typename Fill>
void withSecondaryIndexesOff(TsDatabase& db, const QStringList& tables, Fill fill)
{
    QStringList names;
    for (const QString& table : tables)
        names << vamo::db::SecondaryIndexes(db, table, true);
    vamo::db::SetIndexesActive(db, names, false);
    fill();
    vamo::db::SetIndexesActive(db, names, true);
}

} // namespace vamo::bench
