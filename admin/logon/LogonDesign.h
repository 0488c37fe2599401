#pragma once
// What the logon dialog takes from the list "Design" (the design file of the program folder): whether the client
// list or the logo panel is shown, whether the operator edit offers the known operators, and the logon picture.
#include <QString>
#include <QStringList>

namespace vamo::logon {

// Mandantenanzeige begins with "1" or "J": the client list comes to the front. A missing key counts as its
// default "1".
bool ClientListInFront(const QStringList& design);

// ShowBediener other than "Nein" (regardless of case): the operator edit offers the known operators.
bool OperatorPickListOffered(const QStringList& design);

// The file name of the logon picture below the Design folder: the key AnmeldeLogo, default
// "<ProgName>_AnmeldeLogo.bmp". A folder part is dropped (the picture always comes from the Design folder);
// empty when the name is no safe file name.
QString LogonPictureName(const QStringList& design, const QString& progName);

// The list "Design" with the defaults of the keys the program fills in when they are empty: AnmeldeLogo
// "<ProgName>_AnmeldeLogo.bmp", Mandantenanzeige "1", ImageList "<ProgName>_ImageList.bmp" and DESKTOPLOGO
// "<ProgName>_Desktoplogo.bmp". Other lines stay as they are.
QStringList DesignWithDefaults(QStringList design, const QString& progName);

} // namespace vamo::logon
