#pragma once
// A client database the converter writes without forced writes carries a mark in its client folder while it does
// ("ForcedWritesAus.txt": the database as the run named it). The run removes the mark when it has switched forced
// writes on again; a mark left behind (the program or the computer failed in between) is found at the converter's
// next start, and that database gets its forced writes back with the credentials of its client file.
#include "framework/db/TsDatabase.h"

#include <QString>
#include <QStringList>

namespace vamo::converter {

inline const QString ForcedWritesMarkName = QStringLiteral("ForcedWritesAus.txt");

// Writes the mark (windows-1252 text "DatabaseName=<database>"); raises EFileError when it cannot be written.
void MarkWithoutForcedWrites(const QString& clientFolder, const QString& database);
// Removes the mark.
void ClearWithoutForcedWritesMark(const QString& clientFolder);

// Every client folder below `mandantenDir` with a mark: forced writes on for its database (user and password from
// the credentials given, else from its client file Mandant.txt), then the mark removed. Gives one line per
// database: switched back, or the failure (the mark then stays for the next start).
QStringList RestoreForcedWrites(const QString& mandantenDir, const TsConnectParams& credentials = {});

} // namespace vamo::converter
