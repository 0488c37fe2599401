#pragma once
// The rule of the database user kept for a client on a server (admin/logon/ServerUserRule.h) in the words of the
// command-line program.
#include "admin/logon/ServerUserRule.h"
#include "admin/newclient/ServerClient.h"

#include <QString>

namespace vamo::newclient {

using logon::RefusedServerUser;
using logon::ServerUserRefusal;

// The same rule in the words of the command-line program: the reason a login is not stored on a workstation, else
// an empty text.
QString refusedLogin(const ServerLogin& login);

} // namespace vamo::newclient
