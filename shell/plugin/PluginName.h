#pragma once
// Plug-in command words and their libraries: the word "zq<Name>.dll" names the shared library
// "libzq<Name>.so" in the program's plug-in folder beside the executable. Only bare names are accepted.
#include <QString>
#include <optional>

namespace vamo::shell {

// The plug-in folder: "plugins" beside the executable (never below the data root).
QString defaultPluginFolder();

// True for a word with the extension ".dll" (regardless of case).
bool isPluginWord(const QString& word);

// The library file name of a plug-in word ("zqEcho.dll" gives "libzqEcho.so"); nothing for a word that is
// not a bare library name (a folder part, a drive, "..", control characters).
std::optional<QString> pluginLibraryName(const QString& word);

// The reverse: "libzqEcho.so" gives "zqEcho.dll"; nothing for other file names.
std::optional<QString> pluginWordOfLibrary(const QString& fileName);

// The existing library of a word in the folder, its name matched without regard to case.
std::optional<QString> findPluginLibrary(const QString& word, const QString& folder);

} // namespace vamo::shell
