#include "shell/dispatch/SystemServices.h"

#include <QDesktopServices>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

namespace vamo::shell {

namespace {
constexpr qsizetype MaxStandardInput = 4096;
}

void SetUpProcess(QProcess& process, const QString& program, const QStringList& arguments,
                  const QString& workingFolder)
{
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
}

bool DesktopServicesOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool DetachedProcessStarter::startDetached(const QString& program, const QStringList& arguments,
                                           const QString& workingFolder, const QByteArray& standardInput)
{
    QProcess process;
    SetUpProcess(process, program, arguments, workingFolder);
    if (standardInput.isEmpty()) {
        process.setStandardInputFile(QProcess::nullDevice());
        return process.startDetached();
    }
    // The bytes are written into a pipe before the start (small enough for the pipe's buffer, so the write
    // cannot block); the child opens the pipe's reading end as its standard input.
    if (standardInput.size() > MaxStandardInput)
        return false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const bool written = ::write(fds[1], standardInput.constData(), size_t(standardInput.size())) == standardInput.size();
    ::close(fds[1]);
    bool started = false;
    if (written) {
        process.setStandardInputFile(QStringLiteral("/dev/fd/%1").arg(fds[0]));
        started = process.startDetached();
    }
    ::close(fds[0]);
    return started;
}

} // namespace vamo::shell
