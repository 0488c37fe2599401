#pragma once
// The lookup-list files as the designer lists them: their shown names, titles and places.
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::lookup {

// The shown name of a list file: its name in upper case without extension; "-DB" for a file of the client
// folder (KOSTENSTELLEN-DB), so that a client's list and the program's of the same name stay apart.
QString gridListShownName(const QString& fileName, bool clientFolder);

// The title of a list file: the root Caption line within the file's first 512 bytes (decoded as the form
// reader decodes string literals), replaced by the Caption line of the language file when that one is not empty.
QString gridListCaption(const QString& fileName, const QString& languageFile = {});

// The file of a new or copied list: <folder>/Grids/<NAME>.GBTN; nothing when the name is no plain file name.
std::optional<QString> gridListTarget(const QString& folder, const QString& name);

// Writes a file at once or not at all (a temporary file renamed over the target).
bool writeFileAtomically(const QString& fileName, const QByteArray& bytes);

} // namespace vamo::lookup
