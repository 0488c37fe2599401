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

// Deletes the client file of a client folder (the folder, its database and other files stay); true when a file
// was removed.
bool DeleteClientFile(const QString& clientFilePath);

} // namespace vamo::logon
