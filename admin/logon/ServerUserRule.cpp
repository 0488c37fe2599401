/*
 * Decides whether a database user may be kept for a client whose database is on a server, and
 * gives the refusal's message text.
 */
#include "admin/logon/ServerUserRule.h"

namespace vamo::logon {

ServerUserRefusal RefusedServerUser(const QString& user)
{
    // Trimmed first, so a name of only blanks counts as no user, and " sysdba " is refused as
    // Sysdba.
    const QString name = user.trimmed();
    if (name.isEmpty())
        return ServerUserRefusal::NoUser;
    if (name.compare(QStringLiteral("SYSDBA"), Qt::CaseInsensitive) == 0)
        return ServerUserRefusal::Sysdba;
    return ServerUserRefusal::None;
}

QString ServerUserRefusalText(ServerUserRefusal refusal)
{
    switch (refusal) {
    case ServerUserRefusal::NoUser:
        return QStringLiteral("Die Datenbank liegt auf einem Server: bitte den Datenbank-Benutzer des Mandanten und "
                              "sein Passwort angeben.");
    case ServerUserRefusal::Sysdba:
        return QStringLiteral("SYSDBA wird nicht im Mandanten gespeichert: sein Passwort öffnet jede Datenbank des "
                              "Servers.\\nBitte den Datenbank-Benutzer des Mandanten angeben, den der Administrator "
                              "des Servers angelegt hat.");
    case ServerUserRefusal::None:
        break;
    }
    // None, and any value outside the enum, gives an empty text.
    return {};
}

} // namespace vamo::logon
