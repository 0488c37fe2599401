#pragma once
// The database user a workstation keeps for a client whose database lies on a server: the client's own user on
// that server, never SYSDBA (a client file's password can be recovered by whoever reads the file, and SYSDBA's
// opens every database of the server) and never none. One rule for every path that writes such a client file:
// vamoclient, the new-client wizard and the take-over of an existing database.
#include "admin/newclient/ServerClient.h"

#include <QString>

namespace vamo::newclient {

enum class ServerUserRefusal { None, NoUser, Sysdba };

// Why the user is not kept for a database on a server (None: it is).
ServerUserRefusal RefusedServerUser(const QString& user);

// The same rule in the words of the command-line program: the reason a login is not stored on a workstation, else
// an empty text.
QString refusedLogin(const ServerLogin& login);

} // namespace vamo::newclient
