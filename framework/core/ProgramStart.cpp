/*
 * Start-up checks made before the application object exists: a scan of the arguments after the
 * program name for "--help", a display test based only on the environment, and printing of the
 * usage text with exit code 0.
 */
#include "framework/core/ProgramStart.h"

#include <QtGlobal>
#include <cstdio>
#include <cstring>

namespace vamo::programs {

bool asksForHelp(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "--help") == 0)
            return true;
    return false;
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int printUsage(const char* usage)
{
    std::fputs(usage, stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace vamo::programs
