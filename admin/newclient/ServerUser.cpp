/*
 * Turns the shared rule on a client's server user into the messages the command-line program
 * shows, each naming the --user option; an accepted user gives an empty text, as does any value
 * the switch does not list.
 */
#include "admin/newclient/ServerUser.h"

namespace vamo::newclient {

QString refusedLogin(const ServerLogin& login)
{
    switch (RefusedServerUser(login.user)) {
    case ServerUserRefusal::NoUser:
        return QStringLiteral("No database user given: name the client's own database user on the server "
                              "(--user <user>).");
    case ServerUserRefusal::Sysdba:
        return QStringLiteral("SYSDBA is not stored on a workstation: its password opens every database of the "
                              "server. Have the server's administrator make a database user of the client and give "
                              "that one (--user <user>).");
    case ServerUserRefusal::None:
        break;
    }
    return {};
}

} // namespace vamo::newclient
