#pragma once
// The desktop and process services of the running program.
#include "shell/dispatch/DispatchServices.h"

class QProcess;

namespace vamo::shell {

// Sets a process's program, arguments and (when given) working folder.
void SetUpProcess(QProcess& process, const QString& program, const QStringList& arguments,
                  const QString& workingFolder);

// Opens URLs through QDesktopServices.
class DesktopServicesOpener : public DesktopOpener {
public:
    bool openUrl(const QUrl& url) override;
};

// Starts programs detached through QProcess with a program and an argument list.
class DetachedProcessStarter : public ProcessStarter {
public:
    // The standard input (at most a few kilobytes: credentials) travels through a pipe.
    bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                       const QByteArray& standardInput) override;
};

} // namespace vamo::shell
