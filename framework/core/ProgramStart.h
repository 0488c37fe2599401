#pragma once
// What every program's main asks before it creates its application object: whether it was asked for its usage,
// and whether a display is there for its windows (without one, Qt would abort the program).
namespace vamo::programs {

// True when an argument is "--help".
bool asksForHelp(int argc, const char* const* argv);

// True when a platform is chosen (QT_QPA_PLATFORM) or a display is named (DISPLAY, WAYLAND_DISPLAY).
bool hasDisplay();

// Writes the usage text to standard output; the exit code of a program that was asked for it (0).
int printUsage(const char* usage);

} // namespace vamo::programs
