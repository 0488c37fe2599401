#pragma once
// The database user a workstation keeps for a client whose database lies on a server: the client's own user on
// that server, never SYSDBA (a client file's password can be recovered by whoever reads the file, and SYSDBA's
// opens every database of the server) and never none. One rule for every path that writes such a client file: the
// logon, vamoclient, the new-client wizard and the take-over of an existing database. The embedded engine keeps
// its local user.
#include <QString>

namespace vamo::logon {

enum class ServerUserRefusal { None, NoUser, Sysdba };

// Why the user is not kept for a database on a server (None: it is).
ServerUserRefusal RefusedServerUser(const QString& user);

// The reason in the program's words, for a message box; empty for None.
QString ServerUserRefusalText(ServerUserRefusal refusal);

} // namespace vamo::logon
