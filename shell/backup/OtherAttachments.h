#pragma once
// Who else is attached to a database: the server's list of attachments, not only the logon rows, so that a
// program that has not logged on (or an administrator's tool) counts as well.
#include "framework/db/TsDatabase.h"

#include <QStringList>

namespace vamo::shell::backup {

// The ordinary attachments to the database other than the caller's own, one line each: the operator and computer
// of its logon row ("<operator> an Rechner <computer>") where there is one, else what the server knows of it
// (database user, computer, program). A database user that is neither SYSDBA nor the database's owner is shown
// its own attachments only. Raises EDatabaseError when the list cannot be read.
QStringList otherAttachments(TsDatabase& db);

} // namespace vamo::shell::backup
