/*
 * Builds and splits database names of the form "host[/port]:path", lists the server candidates to
 * try for a host, and shortens names for display. SplitDatabaseName takes apart the names
 * BuildDatabaseName makes, and ServerTries uses BuildDatabaseName for its path-less server names.
 */
#include "framework/db/ConnectionName.h"

namespace vamo::db {

QString BuildDatabaseName(const QString& host, const QString& port, const QString& path)
{
    // Without a host the port is dropped and the path stands alone. Port "3050" or "/3050" both
    // give "srv/3050:C:\x.fdb".
    if (host.isEmpty())
        return path;
    QString name = host;
    if (!port.isEmpty())
        name += port.startsWith(u'/') ? port : u'/' + port;
    if (!path.isEmpty())
        name += u':' + path;
    return name;
}

SplitName SplitDatabaseName(const QString& name)
{
    SplitName out;
    // "\\srv\share\x.fdb" gives host "srv" and the whole name as uncPath, with no file path.
    if (name.startsWith(QLatin1String("\\\\"))) {
        const qsizetype end = name.indexOf(u'\\', 2);
        out.host = end < 0 ? name.mid(2) : name.mid(2, end - 2);
        out.uncPath = name;
        return out;
    }
    const qsizetype drive = name.indexOf(QLatin1String(":\\"));
    const qsizetype slash = name.indexOf(QLatin1String(":/"));
    // "srv/3050:C:\d\x.fdb": ":\" sits at index 10, so the host is "srv/3050:" (the colon is
    // chopped below) and the path is "C:\d\x.fdb". A bare "C:\x.fdb" has index 1 and is local; the
    // drive form is checked before ":/".
    if (drive >= 2) {
        // "server:C:\data\x.fdb": the host ends before the drive letter.
        out.host = name.left(drive - 1);
        out.filePath = name.mid(drive - 1);
    } else if (slash >= 2) {
        out.host = name.left(slash);
        out.filePath = name.mid(slash + 1);
    } else {
        out.filePath = name;
        return out;
    }
    if (out.host.endsWith(u':'))
        out.host.chop(1);
    const qsizetype p = out.host.indexOf(u'/');
    if (p >= 0) {
        out.port = out.host.mid(p + 1);
        out.host = out.host.left(p);
    }
    return out;
}

QList<ServerTry> ServerTries(const QString& host, const QString& port, bool thisComputer,
                             const QStringList& fallbackPorts)
{
    QList<ServerTry> tries;
    if (thisComputer)
        tries.append({TryKind::Embedded, QString(), QString()});
    const QString tcpHost = thisComputer ? QStringLiteral("127.0.0.1") : host;
    QStringList ports;
    // The requested port comes first, then the fallbacks, skipping empty ones and duplicates:
    // "23050" with {23050, 3050} gives 23050, 3050.
    for (const QString& p : QStringList{port} + fallbackPorts)
        if (!p.isEmpty() && !ports.contains(p))
            ports.append(p);
    for (const QString& p : ports)
        tries.append({TryKind::Tcp, BuildDatabaseName(tcpHost, p, QString()), p});
    return tries;
}

QString ShortDatabaseName(const QString& name)
{
    // Longer names keep their first 10 and last 33 characters around "...".
    if (name.size() <= 45)
        return name;
    return name.left(10) + QStringLiteral("...") + name.right(33);
}

} // namespace vamo::db
