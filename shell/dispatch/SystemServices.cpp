#include "shell/dispatch/SystemServices.h"

#include <QDesktopServices>
#include <QProcess>

namespace vamo::shell {

bool DesktopServicesOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool DetachedProcessStarter::startDetached(const QString& program, const QStringList& arguments,
                                           const QString& workingFolder)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace vamo::shell
