#pragma once
// A client database the converter writes without forced writes carries a mark in its client folder while it does
// ("ForcedWritesAus.txt": the database as the run named it). The run removes the mark when it has switched forced
// writes on again; a mark left behind (the program or the computer failed in between) is found at the converter's
// next start or when the cost-accounting program opens that client, and the database gets its forced writes back.
#include "framework/db/TsDatabase.h"

#include <QString>
#include <QStringList>

namespace vamo::logon {

inline const QString ForcedWritesMarkName = QStringLiteral("ForcedWritesAus.txt");

// Writes the mark (windows-1252 text "DatabaseName=<database>"); raises EFileError when it cannot be written.
void MarkWithoutForcedWrites(const QString& clientFolder, const QString& database);
// Removes the mark.
void ClearWithoutForcedWritesMark(const QString& clientFolder);

// The client folder's mark, if any: forced writes on for its database (user and password from the credentials
// given, else from the folder's client file Mandant.txt), then the mark removed. Gives the line of what happened,
// empty without a mark; on a failure the mark stays.
QString RestoreForcedWritesOf(const QString& clientFolder, const TsConnectParams& credentials = {});

// Every client folder below `mandantenDir` with a mark: forced writes on for its database (user and password from
// the credentials given, else from its client file Mandant.txt), then the mark removed. Gives one line per
// database: switched back, or the failure (the mark then stays for the next start).
QStringList RestoreForcedWrites(const QString& mandantenDir, const TsConnectParams& credentials = {});

} // namespace vamo::logon
