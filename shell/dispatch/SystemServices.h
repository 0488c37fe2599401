#pragma once
// The desktop and process services of the running program.
#include "shell/dispatch/DispatchServices.h"

namespace vamo::shell {

// Opens URLs through QDesktopServices.
class DesktopServicesOpener : public DesktopOpener {
public:
    bool openUrl(const QUrl& url) override;
};

// Starts programs detached through QProcess with a program and an argument list.
class DetachedProcessStarter : public ProcessStarter {
public:
    bool startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
};

} // namespace vamo::shell
