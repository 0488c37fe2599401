#pragma once
// Client folder names below Mandanten and the deletion of a client entry.
#include <QString>
#include <optional>

namespace vamo::logon {

// The folder name of a typed client name: every \ / : * ? " < > | and control character becomes a blank.
QString CleanFolderName(const QString& name);

// The folder of a new client, "<number>_<name 1>" cleaned; nothing when the result is no safe single file name
// (blank, "." or "..").
std::optional<QString> NewClientFolderName(const QString& number, const QString& name1);

// Creates the client folder's subfolders Reports, Masken and Grids when missing, in this order. The first that
// cannot be created gives "Verzeichnis "%s" kann nicht angelegt werden !!!" (title `caption`) and the later ones
// are not tried; false then.
bool CreateClientSubfolders(const QString& clientDir, const QString& caption);

// Deletes the client file of a client folder (the folder, its database and other files stay); true when a file
// was removed.
bool DeleteClientFile(const QString& clientFilePath);

} // namespace vamo::logon
