/*
 * Maps plug-in words ending in ".dll" to shared-library file names and back, and finds such a
 * library in a folder with case ignored. Both mappings first reject any name that is not bare, so
 * a word cannot point outside the folder.
 */
#include "shell/plugin/PluginName.h"

#include "framework/core/Paths.h"

#include <QFileInfo>

namespace vamo::shell {

namespace {

const QLatin1String DllSuffix(".dll");

// Rejecting ':' and ".." anywhere keeps drive prefixes and parent steps out, on top of what
// isSafeFileName already refuses.
bool isBareName(const QString& name)
{
    return vamo::paths::isSafeFileName(name) && !name.contains(QLatin1Char(':'))
        && !name.contains(QLatin1String(".."));
}

} // namespace

QString defaultPluginFolder() { return vamo::paths::executableDir() + QStringLiteral("plugins/"); }

bool isPluginWord(const QString& word) { return word.endsWith(DllSuffix, Qt::CaseInsensitive); }

std::optional<QString> pluginLibraryName(const QString& word)
{
    if (!isPluginWord(word) || !isBareName(word))
        return std::nullopt;
    const QString stem = word.chopped(DllSuffix.size());
    if (stem.isEmpty())
        return std::nullopt;
    return QStringLiteral("lib") + stem + QStringLiteral(".so");
}

std::optional<QString> pluginWordOfLibrary(const QString& fileName)
{
    // A size above 6 leaves at least one character between "lib" and ".so": "libzqEcho.so" (12)
    // gives mid(3, 6) = "zqEcho".
    if (!fileName.startsWith(QLatin1String("lib")) || !fileName.endsWith(QLatin1String(".so"))
        || fileName.size() <= 6 || !isBareName(fileName))
        return std::nullopt;
    return fileName.mid(3, fileName.size() - 6) + DllSuffix;
}

std::optional<QString> findPluginLibrary(const QString& word, const QString& folder)
{
    const auto name = pluginLibraryName(word);
    if (!name || folder.isEmpty())
        return std::nullopt;
    auto path = vamo::paths::findNoCase(folder, *name);
    if (!path || !QFileInfo(*path).isFile())
        return std::nullopt;
    return path;
}

} // namespace vamo::shell
