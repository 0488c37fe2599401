/*
 * Builds and checks folder names for new clients, creates a client folder's fixed subfolders and
 * deletes a client file. The functions share no state.
 */
#include "admin/logon/ClientFolder.h"

#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"

#include <QDir>
#include <QFile>

namespace vamo::logon {

QString CleanFolderName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        // Each replaced character becomes exactly one blank, so the length of the name and the
        // positions of the other characters stay the same.
        if (c.category() == QChar::Other_Control || QStringView(u"\\/:*?\"<>|").contains(c))
            c = QLatin1Char(' ');
    }
    return out;
}

std::optional<QString> NewClientFolderName(const QString& number, const QString& name1)
{
    const QString folder = CleanFolderName(number.trimmed() + QLatin1Char('_') + name1);
    // The checks use the trimmed text because a name made only of replaced characters turns into
    // blanks. "." and ".." would name the current or the parent folder.
    if (folder.trimmed().isEmpty() || !paths::isSafeFileName(folder) || folder.trimmed() == QLatin1String("..") ||
        folder.trimmed() == QLatin1String("."))
        return std::nullopt;
    return folder;
}

bool CreateClientSubfolders(const QString& clientDir, const QString& caption)
{
    const struct {
        const char* name;
        const char* key;
    } subfolders[] = {{"Reports", "sanmeldung_451"}, {"Masken", "sanmeldung_452"}, {"Grids", "sanmeldung_453"}};
    const QDir dir(clientDir);
    for (const auto& sub : subfolders) {
        const QString path = dir.filePath(QString::fromLatin1(sub.name));
        // QDir::mkpath succeeds when the folder already exists, so only a real failure stops the
        // loop.
        if (!QDir().mkpath(path)) {
            sMessageDlg(QStringLiteral("!"), caption,
                        QStringLiteral("Verzeichnis \"%s\" kann nicht angelegt werden !!!"),
                        QString::fromLatin1(sub.key), {path});
            return false;
        }
    }
    return true;
}

bool DeleteClientFile(const QString& clientFilePath)
{
    // A missing file gives false without an attempt to remove it.
    return QFile::exists(clientFilePath) && QFile::remove(clientFilePath);
}

} // namespace vamo::logon
