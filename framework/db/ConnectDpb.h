#pragma once
// The login and session items of a database parameter block (access layer only).
#include "framework/db/FbClient.h"
#include "framework/db/TsDatabase.h"

namespace vamo::db::fb {

// User, password, role, character set and dialect of the connection parameters, and the mark that the database's
// name is given in UTF-8 (engineFileName).
void fillConnectDpb(Xpb& dpb, const TsConnectParams& params);

// The engine settings of a database this process opens with the embedded engine (the engine takes them at the
// first attachment of the database; a name with a host part gets none): readers remove the row versions they find
// outdated themselves ("GCPolicy = cooperative") instead of handing them to the engine's background collector. So
// the rows a run deleted are removed by its own read afterwards, inside the run, and the two never contend for the
// same pages.
void fillEmbeddedConfig(Xpb& dpb, const QString& name);

// A database or archive name as the engine is handed it: UTF-8, the encoding of the file names on disk, with the
// parameter blocks saying so (isc_dpb_utf8_filename, isc_spb_utf8_filename), so that a folder named "Größe"
// is found.
inline QByteArray engineFileName(const QString& name)
{
    return name.toUtf8();
}

} // namespace vamo::db::fb
