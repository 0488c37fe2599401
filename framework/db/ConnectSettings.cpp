/*
 * Ties the connection routines to the program's settings. It builds the connection environment
 * from BasisDefs, gives the overloads of ConnectDatabase and CreateDatabase without an environment
 * a fresh one on each call, and logs the operator out.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/db/Connect.h"
#include "framework/table/Locking.h"

#include <QDir>
#include <QSaveFile>
#include <QSysInfo>
#include <exception>

// The connection routines with the program's settings.

ConnectEnvironment ConnectEnvironment::fromSettings()
{
    // An unset RechnerName falls back to the system host name. Fallback ports and the
    // private-server switch keep their defaults, and an empty BRQSecPfad means beside the server's
    // security database.
    ConnectEnvironment env;
    env.rechnerName = BasisDefs().GetValue(QStringLiteral("RechnerName"));
    if (env.rechnerName.isEmpty())
        env.rechnerName = QSysInfo::machineHostName();
    env.programDir = vamo::paths::executableDir();
    env.auxiliaryFolder = BasisDefs().GetValue(QStringLiteral("BRQSecPfad"));
    env.defaultPassword = DefaultAdminPassword();
    return env;
}

QString DefaultAdminPassword()
{
    // An empty setting counts as unset, and the built-in password is used.
    const QString configured = BasisDefs().GetValue(QStringLiteral("DBAdminPasswort"));
    return configured.isEmpty() ? QStringLiteral("bluefinch") : configured;
}

bool ConnectDatabase(TsDatabase* db, ConnectRequest& req)
{
    return ConnectDatabase(db, req, ConnectEnvironment::fromSettings());
}

QString CreateDatabase(TsDatabase* db, const QString& name, const QString& user, const QString& password,
                       bool resolve)
{
    return CreateDatabase(db, name, user, password, resolve, ConnectEnvironment::fromSettings());
}

bool DatabaseLogout()
{
    TsDatabase* db = BasisDefs().Database;
    if (!db || !db->Connected())
        return false;
    // The session lock is released first; the connection is closed and the operator file saved even when that
    // fails, and the failure then reaches the caller.
    std::exception_ptr failure;
    // The failure is held so the close and the file save still happen; it is rethrown at the end,
    // and true is returned only without it.
    try {
        vamo::table::releaseOperatorSession(*db);
    } catch (...) {
        failure = std::current_exception();
    }
    db->Close();
    const QString bedname = BasisDefs().GetValue(QStringLiteral("Bedname"));
    const QString fileName = BasisDefs().GetValue(QStringLiteral("ProgName")) + u'_' + bedname + QStringLiteral(".txt");
    // The file is written only with an operator name, a name passing the file-name check and an
    // existing list. Lines go out in Windows-1252 with CRLF endings, and QSaveFile replaces the
    // old file only on commit. A file that cannot be opened is skipped without report.
    if (!bedname.isEmpty() && vamo::paths::isSafeFileName(fileName) && BasisDefs().HasList(QStringLiteral("Bediener"))) {
        const QString folder = vamo::paths::dataRoot() + QStringLiteral("Bediener");
        QDir().mkpath(folder);
        QSaveFile f(folder + u'/' + fileName);
        if (f.open(QIODevice::WriteOnly)) {
            QByteArray bytes;
            for (const QString& line : BasisDefs().List(QStringLiteral("Bediener")))
                bytes += vamo::codec::toWin1252(line) + "\r\n";
            f.write(bytes);
            f.commit();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return true;
}
