#pragma once
// Finding a server for a client database and connecting to it, creating databases, the server functions of the
// auxiliary database, and logging out.
//
// On this system "local" is the embedded engine. When a server already holds the file, the embedded attach fails
// and TCP to 127.0.0.1 follows (the configured port, 23050, 3050); when none answers and a Firebird server is
// installed below the program folder, that private server is started. A remote name ("host[/port]:path") goes
// over TCP to the host on the same ports. Paths on the server are their own network form (GetUNCPath and
// GetFilePath give them back unchanged).
#include "framework/db/TsDatabase.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TsService;

// The parameters of ConnectDatabase; text values are read and written back.
struct ConnectRequest {
    QString databaseName; // when empty, built from host, port and filePath
    QString host;
    QString port;         // "23050" when empty; the port that answered
    QString filePath;     // the file as the server sees it
    QString user;         // in and out: the login in effect. Empty: the embedded engine takes its local
    QString password;     // SYSDBA with the configured password; a server asks through the login dialog
    QString uncPath;      // out: the network form of the file
    QString server;       // out: the server that answered ("host/port"), empty for the embedded engine
    bool local = false;   // out: reached through the embedded engine
    QString connectedName; // out: the connection string the database was opened with; empty when not opened
};

// What the connection logic takes from the program's surroundings; tests replace it.
struct ConnectEnvironment {
    QString rechnerName;  // this computer's name
    QString programDir;   // the folder a private server may be installed below
    QStringList fallbackPorts{QStringLiteral("23050"), QStringLiteral("3050")};
    QString auxiliaryFolder; // where BRQSec.FDB lies; empty: beside the server's security database
    bool allowPrivateServer = true;
    QString defaultPassword = QStringLiteral("bluefinch"); // the embedded engine's, for an empty password

    // From the settings: RechnerName, the executable's folder, "BRQSecPfad", DefaultAdminPassword().
    static ConnectEnvironment fromSettings();
};

// The built-in administrator password, now the setting "DBAdminPasswort" (default "bluefinch").
QString DefaultAdminPassword();

// Opens the database on `db` (closed first when open) or, when db is null, on a temporary connection that is
// closed again. True when the database was opened; req.connectedName then holds its connection string.
bool ConnectDatabase(TsDatabase* db, ConnectRequest& req, const ConnectEnvironment& env);
bool ConnectDatabase(TsDatabase* db, ConnectRequest& req);

// Creates a database (page size 4096, default character set WIN1252, dialect 1); user and password travel in the
// connection parameters, never in SQL text. With `resolve` the server is found first as for connecting and its
// name put in front of the path; an existing database that opens gives the empty result (and stays connected on
// `db`). Gives the connection string of the created database, empty on any failure (no exception leaves).
QString CreateDatabase(TsDatabase* db, const QString& name, const QString& user, const QString& password,
                       bool resolve, const ConnectEnvironment& env);
QString CreateDatabase(TsDatabase* db, const QString& name, const QString& user, const QString& password,
                       bool resolve);

// Activates the service manager of a server (empty: the embedded engine). When no user is given, or the server
// refuses the login, the login dialog asks for user and password, which are written back, and the attach is tried
// again. True only when the user cancelled the dialog; any other failure leaves the service inactive.
bool ActivateServerService(TsService& service, const QString& serverName, QString& user, QString& password);

// Declares one function of brq_udf from the declaration table (dropping an existing declaration first). False
// when the name is not in the table, the entry point differs from it, or the declaration fails.
bool DeclareUdf(const QString& name, const QString& entryPoint, TsDatabase& db);
// Declares Version, GetUNCPath and GetFilePath in this order; stops at the first failure.
bool DeclareUdfs(TsDatabase& db);

// Runs a statement with parameters (names separated by ";", values by position) in a transaction of its own and
// gives its first row: element 0 the column names joined by ";", then the values. When it fails, the three
// functions are declared and, when all three were, it runs once more; otherwise the first error is raised.
QVariantList ExecUdfSql(TsDatabase& db, const QString& sql, const QString& paramNames = {},
                        const QVariantList& values = {});

// The value of a column of such a row, empty when the column is missing.
QVariant sVarValue(const QVariantList& row, const QString& column);

// Logs the operator out of BasisDefs().Database: releases the operator's session lock (vamo::table::
// releaseOperatorSession), closes the connection and saves the operator list "Bediener" as
// <data root>/Bediener/<ProgName>_<Bedname>.txt. True when it was connected; a failure of the release is raised
// after the connection was closed and the file saved.
bool DatabaseLogout();
