/*
 * Appends chosen files to a CRLF-separated list. A file becomes its bare name when its folder
 * equals the document folder without regard to case; otherwise it is added as given.
 */
#include "admin/numberranges/Attachments.h"

#include "framework/core/Paths.h"

#include <QFileInfo>

namespace vamo::numberranges {

QString addAttachments(const QString& list, const QStringList& files, const QString& documentFolder)
{
    const QString folder = paths::withSlash(paths::fromStored(documentFolder));
    QStringList lines = list.isEmpty() ? QStringList() : list.split(QStringLiteral("\r\n"));
    for (const QString& file : files) {
        const QFileInfo info(paths::fromStored(file));
        const QString inFolder = paths::withSlash(info.absolutePath());
        lines << (!folder.isEmpty() && inFolder.compare(folder, Qt::CaseInsensitive) == 0 ? info.fileName() : file);
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace vamo::numberranges
