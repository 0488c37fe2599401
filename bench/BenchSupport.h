#pragma once
// Small measuring helpers shared by the benchmarks.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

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

} // namespace vamo::bench
