/*
 * Decides whether a client folder holds an unfinished conversion by looking for the converter's
 * work protocol in it, and builds the refusal text naming the folder.
 */
#include "admin/logon/UnfinishedConversion.h"

#include "framework/core/Paths.h"

#include <QFileInfo>

namespace vamo::logon {

bool ConversionUnfinished(const QString& clientFolder)
{
    // The work protocol's name is matched regardless of case, and a directory of that name does
    // not count.
    const auto file = paths::findNoCase(clientFolder, ConversionWorkProtocolName);
    return file && QFileInfo(*file).isFile();
}

QString ConversionUnfinishedText(const QString& folderName)
{
    return QStringLiteral("Die Konvertierung des Mandanten '%1' wurde abgebrochen oder läuft noch. Der Mandant ist "
                          "unvollständig und kann nicht angemeldet werden. Bitte konvertieren Sie ihn mit dem "
                          "Konverter erneut.")
        .arg(folderName);
}

} // namespace vamo::logon
