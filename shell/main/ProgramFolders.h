#pragma once
// The program subfolders below the data root, created at start-up.
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::shell {

// "Bediener", "Design", "Hilfe", "Mandanten", "MetaDaten", "Lexikon", "Reports", "Sprachen", "Grids", "Masken".
const QStringList& programSubfolders();

// True when the folder exists or could be created together with its missing parents.
bool EnsureDirectory(const QString& path);

// Ensures the subfolders below the root in their order; the first that cannot be created is returned (as a full
// path) and the rest are not attempted.
std::optional<QString> ensureProgramFolders(const QString& root);

// The message naming a folder that cannot be created and the variable that chooses the data root.
QString folderFailureText();
inline const QString FolderFailureKey = QStringLiteral("haupt_1001");

} // namespace vamo::shell
