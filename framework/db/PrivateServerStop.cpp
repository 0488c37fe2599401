#include "framework/core/MessageDialog.h"
#include "framework/db/PrivateServer.h"
#include "framework/db/TsService.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <sys/types.h>

bool StopDatabaseServer(const QString& user, const QString& password)
{
    auto& list = vamo::db::detail::startedServers();
    if (list.empty())
        return false;
    const vamo::db::detail::StartedServer server = list.back();
    list.pop_back();
    try {
        TsService svc;
        svc.Attach(QStringLiteral("127.0.0.1/") + server.port, user, password);
        const QStringList databases = svc.AttachedDatabases();
        svc.Detach();
        if (!databases.isEmpty()) {
            QString names;
            for (const QString& db : databases)
                names += u'\n' + db;
            sMessageDlg(QStringLiteral("!"), QStringLiteral("Datenbankverbindung"),
                        QStringLiteral("HINWEIS: Der mit dem Programm gestartete Datenbanserver wird von anderem "
                                       "Programm benutzt und kann nicht automatisch beendet werden.\\n"
                                       "Verbundene Datenbanken:\\n%s"),
                        QStringLiteral("sLogin_572"), {names});
            return false;
        }
    } catch (const EVamo&) {
        // The server's service does not answer (or refuses): it is forgotten here, so it is ended by its process
        // id rather than left running without anyone to stop it.
    }
    // Only the process we started: a pid that has since been reused by another program is left alone.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(server.pid));
    if (!cmdline.open(QIODevice::ReadOnly) ||
        !cmdline.readAll().contains(QByteArray("-e\0", 3) + QFile::encodeName(server.instance) + '\0'))
        return false;
    vamo::db::detail::terminateProcess(server.pid);
    QDir(server.instance).removeRecursively();
    return true;
}
