#pragma once
// The login and session items of a database parameter block (access layer only).
#include "framework/db/FbClient.h"
#include "framework/db/TsDatabase.h"

namespace vamo::db::fb {

// User, password, role, character set and dialect of the connection parameters.
void fillConnectDpb(Xpb& dpb, const TsConnectParams& params);

} // namespace vamo::db::fb
