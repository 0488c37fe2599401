#pragma once
// The write mode of a database file. With forced writes every page the engine writes reaches the disk before the
// engine goes on (the setting of every database this system creates); without them the operating system writes
// the pages when it sees fit. A bulk load into a database that can be built again from its sources (the
// converter's target) runs without them and switches them on again when it ends.
#include "framework/db/TsDatabase.h"

#include <QString>

// Attaches the database (as TsDatabase::Open names it) once with the user, who must own it, and sets the mode.
// Raises EDatabaseError when the engine refuses.
void SetForcedWrites(const QString& database, const TsConnectParams& params, bool on);
// Whether the database's header carries forced writes.
bool ForcedWrites(const QString& database, const TsConnectParams& params);
