#include "admin/newclient/ServerClient.h"

#include "admin/restore/RestoreMark.h"

#include "admin/logon/ClientFile.h"
#include "admin/newclient/ServerUser.h"
#include "framework/core/Paths.h"
#include "framework/db/ConnectionName.h"
#include "framework/db/TsDatabase.h"
#include "framework/db/TsService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vamo::newclient {

namespace {

TsConnectParams paramsOf(const ServerLogin& login)
{
    TsConnectParams params;
    params.user = login.user.trimmed();
    params.password = login.password;
    return params;
}

QString clientFolder(const QString& dataRoot, const QString& folder)
{
    return paths::join(paths::join(dataRoot, QStringLiteral("Mandanten")), folder);
}

} // namespace

QString UseServerDatabase(const QString& dataRoot, const QString& folder, const QString& connectionName,
                          const ServerLogin& login)
{
    if (db::SplitDatabaseName(connectionName).host.isEmpty())
        return QStringLiteral("%1 names no server (host[/port]:path)").arg(connectionName);
    if (const QString refused = refusedLogin(login); !refused.isEmpty())
        return refused;
    const TsConnectParams params = paramsOf(login);
    try {
        TsDatabase check;
        check.Open(connectionName, params);
    } catch (const EVamo& e) {
        return QStringLiteral("The database %1 cannot be opened: %2").arg(connectionName, e.text());
    }
    const QString dir = clientFolder(dataRoot, folder);
    if (!QDir().mkpath(dir))
        return QStringLiteral("The folder %1 cannot be created").arg(dir);
    const QString path = paths::join(dir, logon::ClientFileName);
    logon::MandantFile file = logon::MandantFile::Load(path).value_or(logon::MandantFile());
    if (file.value(logon::mandant_key::Mandname).isEmpty())
        file.setValue(logon::mandant_key::Mandname, folder); // the logon writes the company's name
    file.setValue(logon::mandant_key::DatabaseName, connectionName);
    file.setDatabaseCredentials(params.user, params.password);
    file.Save(path);
    if (!QFile::exists(path))
        return QStringLiteral("The client file %1 cannot be written").arg(path);
    return {};
}

QString PutClientOnServer(const QString& dataRoot, const QString& folder, const QString& connectionName,
                          const ServerLogin& login, QString* keptLocal)
{
    const QString dir = clientFolder(dataRoot, folder);
    const auto file = logon::MandantFile::Load(paths::join(dir, logon::ClientFileName));
    if (!file)
        return QStringLiteral("%1 holds no client file").arg(dir);
    const QString local =
        logon::ResolveClientDatabaseName(file->value(logon::mandant_key::DatabaseName),
                                         paths::join(dataRoot, QStringLiteral("Mandanten")), dir)
            .name;
    if (!db::SplitDatabaseName(local).host.isEmpty())
        return QStringLiteral("The client already lies on a server: %1").arg(local);
    const db::SplitName target = db::SplitDatabaseName(connectionName);
    if (target.host.isEmpty())
        return QStringLiteral("%1 names no server (host[/port]:path)").arg(connectionName);
    if (const QString refused = refusedLogin(login); !refused.isEmpty())
        return refused;
    const TsConnectParams params = paramsOf(login);
    // A database already on that path belongs to someone: it is never replaced.
    const QString existing = QStringLiteral("A database already lies on the server at %1: it is left as it is. "
                                            "Put the client on another path, or remove that database on the "
                                            "server first.")
                                 .arg(connectionName);
    try {
        TsDatabase check;
        check.Open(connectionName, params);
        return existing;
    } catch (const EVamo&) {
        // Nothing to open there (or not with this login): the restore below refuses an existing file anyway.
    }
    try {
        QTemporaryDir work;
        const QString archive = work.filePath(QStringLiteral("client.fbk"));
        TsService here;
        const QString localUser = file->databaseUser();
        here.Attach({}, localUser.isEmpty() ? QStringLiteral("SYSDBA") : localUser, file->databasePassword());
        here.Backup(local, archive);
        here.Detach();
        QFile in(archive);
        if (!in.open(QIODevice::ReadOnly))
            return QStringLiteral("The backup %1 cannot be read").arg(archive);
        // Restored by the client's user: the database is that user's, whose attachments see all the others.
        TsService server;
        server.Attach(db::BuildDatabaseName(target.host, target.port, {}), params.user, params.password);
        server.RestoreFromDevice(in, target.filePath, {}, TsService::Existing::Refuse);
        server.Detach();
        // Nobody knows the new database yet: it starts without the local client's logon rows and record locks,
        // which would stand for the server's attachments of the same numbers.
        TsDatabase restored;
        restored.Open(connectionName, params);
        restore::clearSessionRows(restored);
    } catch (const EVamo& e) {
        QString why = QStringLiteral("The client cannot be put on the server: %1").arg(e.text());
        if (e.text().contains(QStringLiteral("CREATE access to DATABASE")))
            why += QStringLiteral("\nThe server's administrator lets %1 create databases: grant create database to "
                                  "user %1")
                       .arg(params.user);
        return why;
    }
    if (const QString failed = UseServerDatabase(dataRoot, folder, connectionName, login); !failed.isEmpty())
        return failed;
    // The local file is no longer the client's: left under its name, it would be taken for the client's database
    // (a conversion, a copy by hand) while every program works on the server. Renamed, not removed: it is the
    // client as it was before it went onto the server.
    const QString kept = LocalCopyName(local, QDateTime::currentDateTime());
    if (!QFile::rename(local, kept))
        return QStringLiteral("The client now uses %1, but its old local database %2 cannot be renamed: rename or "
                              "remove it, it is no longer the client's database")
            .arg(connectionName, local);
    if (keptLocal)
        *keptLocal = kept;
    return {};
}

QString LocalCopyName(const QString& database, const QDateTime& when)
{
    return database + QStringLiteral(".vor_server_") + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

} // namespace vamo::newclient
