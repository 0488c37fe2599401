#pragma once
// Small measuring helpers shared by the benchmarks.
#include "framework/db/TsDatabase.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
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

// Runs one statement with positional parameters in the caller's transaction (for filling a benchmark's client).
inline void execIn(TsDatabase& db, TsTransaction& tr, const QString& sql, const QVariantList& params = {})
{
    TsStatement st(db, sql, false);
    for (int i = 0; i < params.size(); ++i)
        st.SetParam(i, params[i]);
    st.Execute(tr);
}

} // namespace vamo::bench
