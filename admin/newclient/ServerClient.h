#pragma once
// Several operators on one Firebird server: a client's database is put on the server, and each workstation's
// client file (Mandanten/<folder>/Mandant.txt) names it there ("host[/port]:path") with the database user and
// password. The command-line program vamoclient runs these steps (--put-on-server, --use-server).
// The database user is the client's own user on the server, made once by the server's administrator, never SYSDBA:
// a client file's password can be recovered by whoever reads the file, and SYSDBA's password opens every database
// of the server. The client put on the server belongs to that user (it restores the database), so its programs
// see every attachment of the database.
#include <QString>

class QDateTime;

namespace vamo::newclient {

struct ServerLogin {
    QString user;     // the client's database user on the server (SYSDBA and an empty name are refused)
    QString password; // that user's password
};

// Points the workstation's client folder <dataRoot>Mandanten/<folder> at a database on a server: writes the client
// file (created with the folder when missing; other keys of an existing file are kept) with the connection name and
// the login, after checking that the database opens with it. Gives the reason when nothing was written, else an
// empty text.
QString UseServerDatabase(const QString& dataRoot, const QString& folder, const QString& connectionName,
                          const ServerLogin& login);

// Copies the database of the client folder <dataRoot>Mandanten/<folder> (a file of this computer) onto the server
// named in `connectionName` (a backup through the embedded engine, restored through the server's service manager
// into the server's path while attached as the login's user, who so becomes the database's owner), then points
// the client file at it as UseServerDatabase does. A database already on that path is refused and left as it is.
// The local file it copied is then renamed (LocalCopyName; its new name in `keptLocal`), so that nothing takes it for
// the client's database any more. Gives the reason of a failure, else an empty text.
QString PutClientOnServer(const QString& dataRoot, const QString& folder, const QString& connectionName,
                          const ServerLogin& login, QString* keptLocal = nullptr);

// The name a local database keeps once its client lies on a server: "<file>.vor_server_<yyyyMMdd_HHmmss>".
QString LocalCopyName(const QString& database, const QDateTime& when);

} // namespace vamo::newclient
