#include "admin/logon/ClientFolder.h"

#include "framework/core/Paths.h"

#include <QFile>

namespace vamo::logon {

QString CleanFolderName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        if (c.category() == QChar::Other_Control || QStringView(u"\\/:*?\"<>|").contains(c))
            c = QLatin1Char(' ');
    }
    return out;
}

std::optional<QString> NewClientFolderName(const QString& number, const QString& name1)
{
    const QString folder = CleanFolderName(number.trimmed() + QLatin1Char('_') + name1);
    if (folder.trimmed().isEmpty() || !paths::isSafeFileName(folder) || folder.trimmed() == QLatin1String("..") ||
        folder.trimmed() == QLatin1String("."))
        return std::nullopt;
    return folder;
}

bool DeleteClientFile(const QString& clientFilePath)
{
    return QFile::exists(clientFilePath) && QFile::remove(clientFilePath);
}

} // namespace vamo::logon
