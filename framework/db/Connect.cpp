/*
 * Finds where a client database can be opened and opens it, creates databases, and runs the
 * auxiliary database's server functions. ConnectDatabase splits the name, then walks the
 * candidates from ServerTries through a lambda. The embedded engine opens the file directly. A TCP
 * candidate only needs its service manager to answer; the paths are then resolved through the
 * auxiliary database and the file is opened over TCP. CreateDatabase may run ConnectDatabase first
 * to learn where to create, and resolveThroughAuxiliary may call CreateDatabase to make a missing
 * auxiliary database.
 */
#include "framework/db/Connect.h"

#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/db/ConnectionName.h"
#include "framework/db/LoginDialog.h"
#include "framework/db/PrivateServer.h"
#include "framework/db/TsService.h"
#include "framework/db/UdfCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace vamo::db;

namespace {

// The auxiliary database's file name, placed in the folder from the environment or beside the
// server's security database.
const QString auxiliaryName = QStringLiteral("BRQSec.FDB");

// True for an I/O failure with this SQL code, but not when another engine instance holds the file.
// Only this case lets callers create the auxiliary file or switch to the other standard port.
bool isFileNotFound(const EDatabaseError& e)
{
    return e.sqlCode() == -902 && e.hasGdsCode(gds::ioError) && !e.hasGdsCode(335545107L /* held by a server */);
}

bool isHeldByServer(const EDatabaseError& e)
{
    return e.hasGdsCode(335545107L); // isc_already_opened: another engine instance holds the file
}

// The embedded engine cannot be used here (no engine provider: the client library falls back to the loopback
// provider, which finds no server): the one case where a private server can open a local file.
bool isEmbeddedEngineUnavailable(const EDatabaseError& e)
{
    constexpr long unavailable = 335544375L;  // isc_unavailable
    constexpr long networkError = 335544721L; // isc_network_error
    return !isHeldByServer(e) && (e.hasGdsCode(unavailable) || e.hasGdsCode(networkError));
}

// Only user and password are set; every other connection parameter keeps its default.
TsConnectParams paramsOf(const QString& user, const QString& password)
{
    TsConnectParams p;
    p.user = user;
    p.password = password;
    return p;
}

// The login of the embedded engine, which checks no password: a user or password left empty is its local one,
// SYSDBA with the configured password. A server never gets it in place of none (ActivateServerService asks).
TsConnectParams localLogin(const ConnectRequest& req, const ConnectEnvironment& env)
{
    // Each part is filled separately: user "" and password "" give SYSDBA with
    // env.defaultPassword, while user "anna" with no password keeps "anna" and still takes the
    // default password.
    return paramsOf(req.user.isEmpty() ? QStringLiteral("SYSDBA") : req.user,
                    req.password.isEmpty() ? env.defaultPassword : req.password);
}

// The folder part of a path (with "/" or "\" separators), ending with the separator.
QString folderOf(const QString& path)
{
    // Takes the later of the last "/" and "\", so mixed separators work: "C:\fb/sec.fdb" gives
    // "C:\fb/". A name without any separator gives an empty folder, which makes the caller give
    // up.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

// Resolves the paths through the auxiliary database of the server; false when that database is not available.
bool resolveThroughAuxiliary(ConnectRequest& req, const ConnectEnvironment& env, TsService& svc)
{
    // A configured folder wins; otherwise the folder comes from the server's security database
    // through the service manager, which must still be attached at this point.
    QString folder = env.auxiliaryFolder;
    if (folder.isEmpty()) {
        try {
            folder = folderOf(svc.SecurityDatabase());
        } catch (const EDatabaseError&) {
            return false;
        }
    }
    if (folder.isEmpty())
        return false;
    const QString auxPath = vamo::paths::join(folder, auxiliaryName);
    // The auxiliary database is reached through the same server, e.g. "host/3050:" followed by the
    // folder and BRQSec.FDB, with the caller's login.
    const QString auxName = req.server + u':' + auxPath;
    TsDatabase aux;
    try {
        aux.Open(auxName, paramsOf(req.user, req.password));
    } catch (const EDatabaseError& e) {
        // Only a missing file is created (without resolving, since the name already carries the
        // server) and then opened again. Any other failure, a failed creation or a failed second
        // open leaves the paths unresolved.
        if (!isFileNotFound(e))
            return false;
        if (CreateDatabase(nullptr, auxName, req.user, req.password, false, env).isEmpty())
            return false;
        try {
            aux.Open(auxName, paramsOf(req.user, req.password));
        } catch (const EDatabaseError&) {
            return false;
        }
    }
    try {
        // A path starting with "\\" is a network path, so GetFilePath gives the file path for it;
        // otherwise GetUNCPath gives the network form. Only the other field of req is overwritten.
        const bool network = req.uncPath.startsWith(QLatin1String("\\\\"));
        const QString sql = network ? QStringLiteral("select Version('FileVersion') as Version, "
                                                     "GetFilePath(:Pfad) as Pfad from RDB$DATABASE")
                                    : QStringLiteral("select Version('FileVersion') as Version, "
                                                     "GetUNCPath(:Pfad) as Pfad from RDB$DATABASE");
        // When the first run fails, ExecUdfSql declares the functions in the auxiliary database
        // and runs the query again, so a freshly created database without them can still answer.
        const QVariantList row =
            ExecUdfSql(aux, sql, QStringLiteral("Pfad"), {network ? req.uncPath : req.filePath});
        // The value is looked up by the alias "Pfad" among the names in element 0. A missing
        // column gives an empty text, which still overwrites the target field.
        QString result = sVarValue(row, QStringLiteral("Pfad")).toString();
        // The function library of old marked its answer with a leading status digit.
        if (!result.isEmpty() && result[0].isDigit())
            result.remove(0, 1);
        if (network)
            req.filePath = result;
        else
            req.uncPath = result;
    } catch (const EDatabaseError&) {
        return false;
    }
    return true;
}

} // namespace

// Loops until an attach succeeds, fails for a reason other than a refused login, or the dialog is
// cancelled. Success and other failures both return false, so callers check service.Active().
bool ActivateServerService(TsService& service, const QString& serverName, QString& user, QString& password)
{
    // Without a user the login is asked for first: a server is never given the administrator's login in place of
    // none.
    for (bool ask = user.trimmed().isEmpty();; ask = true) {
        if (ask) {
            // An empty server name shows as "Local". The entered login is written back before the
            // attach, so the caller keeps the last login tried.
            LoginDialogData data{serverName.isEmpty() ? QStringLiteral("Local") : serverName, user, password, {}};
            if (!ShowLoginDialog(data))
                return true;
            user = data.user;
            password = data.password;
        }
        try {
            service.Attach(serverName, user, password);
            return false;
        } catch (const EDatabaseError& e) {
            if (!(e.sqlCode() == -902 && e.hasGdsCode(gds::loginRefused)))
                return false;
        }
    }
}

bool ConnectDatabase(TsDatabase* given, ConnectRequest& req, const ConnectEnvironment& env)
{
    // The output fields are cleared first, so a failed call leaves no results from an earlier one.
    req.connectedName.clear();
    req.local = false;
    req.server.clear();
    QString name = req.databaseName;
    // A full name wins; otherwise host "srv", port "3050" and path "C:\x.fdb" give
    // "srv/3050:C:\x.fdb". The default port is applied only after building, so an empty port adds
    // no port part to the name.
    if (name.isEmpty())
        name = BuildDatabaseName(req.host, req.port, req.filePath);
    if (req.port.isEmpty())
        req.port = QStringLiteral("23050");

    const SplitName split = SplitDatabaseName(name);
    req.host = split.host;
    req.filePath = split.filePath;
    req.uncPath = split.uncPath;
    // A port in the name overrides the one in req; a name without a host is taken as being on this
    // computer.
    if (!split.port.isEmpty())
        req.port = split.port;
    if (req.host.isEmpty())
        req.host = env.rechnerName;
    const bool thisComputer = req.host.compare(env.rechnerName, Qt::CaseInsensitive) == 0;

    TsDatabase temporary;
    // Without a given database, a local one serves and is closed before a successful return. A
    // given one is closed first, so every open below starts from a closed connection.
    TsDatabase& db = given ? *given : temporary;
    db.Close();

    // Find a server.
    TsService svc;
    std::optional<ServerTry> answered;
    bool embeddedUnavailable = false;
    // Returns true when the embedded engine opened the file, false to stop with failure (cancelled
    // login, or a local file that cannot be opened), and nullopt when a server answered (recorded
    // in answered) or nothing did.
    auto tryAll = [&](const QList<ServerTry>& tries) -> std::optional<bool> {
        for (const ServerTry& t : tries) {
            if (t.kind == TryKind::Embedded) {
                if (req.filePath.isEmpty())
                    continue;
                const TsConnectParams login = localLogin(req, env);
                try {
                    db.Open(req.filePath, login);
                    req.user = login.user;
                    req.password = login.password;
                    req.local = true;
                    return true;
                } catch (const EDatabaseError& e) {
                    // Set by each embedded failure; starting a private server below depends on
                    // this being the cause.
                    embeddedUnavailable = isEmbeddedEngineUnavailable(e);
                    if (!isHeldByServer(e) && !embeddedUnavailable) {
                        // The file itself cannot be opened here; no server would do better. Created, it is the
                        // embedded engine's, with its login.
                        req.user = login.user;
                        req.password = login.password;
                        // Ending here keeps the local login in req, so CreateDatabase can create
                        // the file under the embedded engine's login.
                        return false;
                    }
                }
                continue;
            }
            // A TCP candidate counts once its service manager answers; the file itself is opened
            // only after path resolution. A failure other than cancelling leaves the service
            // inactive, and the next port is tried.
            if (ActivateServerService(svc, t.server, req.user, req.password))
                return false; // login cancelled
            if (svc.Active()) {
                answered = t;
                return std::nullopt;
            }
        }
        return std::nullopt;
    };

    auto outcome = tryAll(ServerTries(req.host, req.port, thisComputer, env.fallbackPorts));
    // A private server helps only when the embedded engine cannot open the local file; a file another server
    // holds is not opened by a second one.
    if (!outcome && !answered && thisComputer && embeddedUnavailable && env.allowPrivateServer &&
        PrivateServerExecutable(env.programDir) && StartDatabaseServer(env.programDir, req.port))
        outcome = tryAll({ServerTry{TryKind::Tcp, BuildDatabaseName(QStringLiteral("127.0.0.1"), req.port, {}),
                                    req.port}});
    // An embedded open connects by the plain file path, which also stands as the network form when
    // none was known.
    if (outcome) {
        if (*outcome) {
            req.connectedName = req.filePath;
            if (req.uncPath.isEmpty())
                req.uncPath = req.filePath;
            if (!given)
                db.Close();
            return true;
        }
        return false;
    }
    if (!answered)
        return false;

    req.server = answered->server;
    req.port = answered->port;
    // Resolve the paths through the server functions; without the auxiliary database the paths stand as they
    // are (on this system they are the same in both forms).
    const bool resolved = resolveThroughAuxiliary(req, env, svc);
    // Detached only after resolution, because resolveThroughAuxiliary may still query the service
    // for the security database.
    svc.Detach();
    // When unresolved, each path form stands in for the other that is missing; with neither, the
    // call fails.
    if (!resolved) {
        if (req.filePath.isEmpty())
            req.filePath = req.uncPath;
        if (req.uncPath.isEmpty())
            req.uncPath = req.filePath;
    }
    if (req.filePath.isEmpty())
        return false;

    QString connection = req.server + u':' + req.filePath;
    try {
        db.Open(connection, paramsOf(req.user, req.password));
    } catch (const EDatabaseError& e) {
        if (!isFileNotFound(e))
            return false;
        QString other;
        if (req.port == QLatin1String("23050"))
            other = QStringLiteral("3050");
        else if (req.port == QLatin1String("3050"))
            other = QStringLiteral("23050");
        if (other.isEmpty())
            return false;
        connection.replace(QStringLiteral("/%1:").arg(req.port), QStringLiteral("/%1:").arg(other));
        req.port = other;
        try {
            db.Open(connection, paramsOf(req.user, req.password));
        } catch (const EDatabaseError&) {
            return false;
        }
    }
    req.connectedName = connection;
    if (req.uncPath.isEmpty())
        req.uncPath = req.filePath;
    if (!given)
        db.Close();
    return true;
}

// With resolve, ConnectDatabase runs on the same connection, and an existing database returns
// empty (a given db stays open). A failed connect still supplies path, server and login: the
// embedded engine or no server gives the plain path, otherwise "server:path". Any EVamo ends in an
// empty result after a best-effort close.
QString CreateDatabase(TsDatabase* given, const QString& name, const QString& user, const QString& password,
                       bool resolve, const ConnectEnvironment& env)
{
    TsDatabase temporary;
    TsDatabase& db = given ? *given : temporary;
    try {
        db.Close();
        QString target = name;
        QString createUser = user, createPassword = password;
        if (resolve) {
            ConnectRequest req;
            req.databaseName = name;
            req.user = user;
            req.password = password;
            if (ConnectDatabase(&db, req, env) || db.Connected())
                return {}; // the database exists already
            if (req.filePath.isEmpty())
                return {};
            target = req.local || req.server.isEmpty() ? req.filePath : req.server + u':' + req.filePath;
            createUser = req.user;
            createPassword = req.password;
        }
        TsConnectParams params = paramsOf(createUser, createPassword);
        db.Create(target, params, 4096);
        db.Close();
        return target;
    } catch (const EVamo&) {
        try {
            db.Close();
        } catch (...) {
        }
        return {};
    }
}

// Only table entries whose entry point matches are declared. An existing declaration, found by
// case-insensitive name, is dropped first, and a failed drop is ignored. A failed lookup or
// declaration gives false.
bool DeclareUdf(const QString& name, const QString& entryPoint, TsDatabase& db)
{
    const auto udf = findUdf(name);
    if (!udf || entryPoint != QLatin1String(udf->entryPoint))
        return false;
    try {
        const QVariantList found = db.SelectRow(
            QStringLiteral("select rdb$function_name from rdb$functions where upper(rdb$function_name) = :Fkt"),
            {{QStringLiteral("Fkt"), name.toUpper()}});
        if (!found.isEmpty()) {
            try {
                db.ExecuteImmediate(QStringLiteral("Drop External Function ") + QLatin1String(udf->name));
            } catch (const EDatabaseError&) {
            }
        }
        db.ExecuteImmediate(declareUdfSql(*udf));
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// Stops at the first name that is not in the table or fails to declare; functions already declared
// stay declared.
bool DeclareUdfs(TsDatabase& db)
{
    for (const QString& name : auxiliaryUdfNames()) {
        const auto udf = findUdf(name);
        if (!udf || !DeclareUdf(name, QLatin1String(udf->entryPoint), db))
            return false;
    }
    return true;
}

namespace {
// Parameter names are trimmed and paired with values by position; unmatched names or values, and
// names the statement lacks, are skipped. A select gives its first row, or an empty list when it
// has none; another statement gives its output columns when it has any. Commit is reached only
// when nothing was raised.
QVariantList execSql(TsDatabase& db, const QString& sql, const QString& paramNames, const QVariantList& values)
{
    const QStringList names = paramNames.split(u';');
    TsTransaction tr(db);
    QVariantList row;
    {
        TsStatement st(db, sql);
        for (int i = 0; i < names.size() && i < values.size(); ++i)
            if (st.HasParam(names[i].trimmed()))
                st.SetParam(names[i].trimmed(), values[i]);
        st.Execute(tr);
        if (st.IsSelect() ? st.Next() : st.ColumnCount() > 0) {
            QStringList columns;
            for (int i = 0; i < st.ColumnCount(); ++i)
                columns.append(st.ColumnName(i));
            row.append(columns.join(u';'));
            row.append(st.Row());
        }
        st.Close();
    }
    tr.Commit();
    return row;
}
} // namespace

// The second run is outside the try, so its failure reaches the caller. The first failure is
// rethrown only when declaring the functions fails.
QVariantList ExecUdfSql(TsDatabase& db, const QString& sql, const QString& paramNames, const QVariantList& values)
{
    try {
        return execSql(db, sql, paramNames, values);
    } catch (const EDatabaseError&) {
        if (!DeclareUdfs(db))
            throw;
    }
    return execSql(db, sql, paramNames, values);
}

// Row {"VERSION;PFAD", "3.0", "C:\x.fdb"} with column "pfad" matches index 1 and gives row[2].
// Names compare without case; a row shorter than its name list gives an empty value.
QVariant sVarValue(const QVariantList& row, const QString& column)
{
    if (row.isEmpty())
        return {};
    const QStringList columns = row[0].toString().split(u';');
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i + 1 < row.size() ? row[i + 1] : QVariant();
    return {};
}

