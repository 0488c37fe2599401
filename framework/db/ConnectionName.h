#pragma once
// Connection strings and the order in which servers are tried. Pure text work, no engine involved.
//   "path"                    a file on this computer (embedded engine)
//   "host[/port]:path"        a database on a Firebird server over TCP
//   "\\host\share\path"       a network path (its server-local form comes from the server function GetFilePath)
#include <QList>
#include <QString>
#include <QStringList>

namespace vamo::db {

// Host, then "/" and the port (a port already beginning with "/" is appended as it is; an empty port adds
// nothing), then ":" and the path when the path is not empty; the path alone when the host is empty.
QString BuildDatabaseName(const QString& host, const QString& port, const QString& path);

struct SplitName {
    QString host;
    QString port; // empty when the name names none
    QString filePath;
    QString uncPath;
};

// Splits a connection string into its parts. A name without host part is a path on this computer (filePath).
SplitName SplitDatabaseName(const QString& name);

enum class TryKind { Embedded, Tcp };

struct ServerTry {
    TryKind kind = TryKind::Tcp;
    QString server; // "host/port" for TCP, empty for the embedded engine
    QString port;
    bool operator==(const ServerTry&) const = default;
};

// The servers to try, in order. On this computer the embedded engine comes first and TCP goes to 127.0.0.1;
// then the given port and each fallback port, each once.
QList<ServerTry> ServerTries(const QString& host, const QString& port, bool thisComputer,
                             const QStringList& fallbackPorts);

// A name longer than 45 characters as the login dialog shows it: its first 10 characters, "..." and its last 33.
QString ShortDatabaseName(const QString& name);

} // namespace vamo::db
