/*
 * Creates the fixed program subfolders below the data root at start-up, and supplies the message
 * shown when one cannot be made. The folders are handled in list order. An existing folder of any
 * letter case is accepted, and the rest are created together with missing parents. Work stops at
 * the first folder that fails.
 */
#include "shell/main/ProgramFolders.h"

#include "framework/core/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace vamo::shell {

const QStringList& programSubfolders()
{
    // Built once on first call; the order decides which failure is reported when several folders
    // cannot be created.
    static const QStringList folders{
        QStringLiteral("Bediener"), QStringLiteral("Design"),   QStringLiteral("Hilfe"),   QStringLiteral("Mandanten"),
        QStringLiteral("MetaDaten"), QStringLiteral("Lexikon"), QStringLiteral("Reports"), QStringLiteral("Sprachen"),
        QStringLiteral("Grids"),    QStringLiteral("Masken")};
    return folders;
}

bool EnsureDirectory(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    // mkpath creates any missing parents. The second isDir check makes the result true only when a
    // directory really stands at the path afterwards.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

std::optional<QString> ensureProgramFolders(const QString& root)
{
    for (const QString& name : programSubfolders()) {
        // An existing folder of another spelling serves (file names are looked up without regard to case).
        if (const auto existing = vamo::paths::findNoCase(root, name); existing && QFileInfo(*existing).isDir())
            continue;
        const QString path = vamo::paths::join(root, name);
        // The returned value is the full joined path, not the bare folder name, so the message can
        // show where creation failed.
        if (!EnsureDirectory(path))
            return path;
    }
    return std::nullopt;
}

QString folderFailureText()
{
    // The %s is filled in by the caller with the failed folder in native separators.
    return QStringLiteral("Der Programmordner \"%s\" kann nicht angelegt werden; das Programm wird beendet.\r\n"
                          "Bitte die Schreibrechte prüfen oder mit der Umgebungsvariablen VAMO_HOME einen "
                          "beschreibbaren Datenordner wählen.");
}

} // namespace vamo::shell
