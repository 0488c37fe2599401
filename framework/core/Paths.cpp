/*
 * Derives and resolves the program's folders. executableDir, dataRoot and shippedDir give the
 * three roots, with environment variables taking precedence, and each one ends in a slash through
 * withSlash. fromStored and join normalise separators, findNoCase walks a relative path part by
 * part with a case-insensitive fallback, and lookup and lookupFolder try the base folders in the
 * order given.
 */
#include "framework/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace vamo::paths {

QString executableDir()
{
    // Without an application object, the working directory is used instead.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return withSlash(dir);
}

QString dataRoot()
{
    const QString env = qEnvironmentVariable("VAMO_HOME");
    if (!env.isEmpty())
        return withSlash(QDir::cleanPath(QDir(env).absolutePath()));
    const QString exe = executableDir();
    // Only the executable's folder itself is tested for write access; when it cannot be written,
    // the home path is used.
    if (QFileInfo(exe).isWritable())
        return exe;
    return withSlash(QDir::homePath() + "/.local/share/vamo");
}

QString shippedDir()
{
    const QString env = qEnvironmentVariable("VAMO_SHARE");
    if (!env.isEmpty())
        return withSlash(QDir::cleanPath(QDir(env).absolutePath()));
    return executableDir() + "share/";
}

QString fromStored(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString withSlash(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

QString join(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    QString n = name;
    while (n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    return withSlash(folder) + n;
}

std::optional<QString> findNoCase(const QString& base, const QString& relative)
{
    const QStringList parts = fromStored(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // An empty base resolves against the working directory.
    QString current = base.isEmpty() ? QStringLiteral(".") : base;
    for (const QString& part : parts) {
        const QString exact = join(current, part);
        // The exact spelling is tried first, which avoids listing the folder when that spelling
        // exists.
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QStringList entries = QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // When several case variants exist, the first in the listing's order wins.
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const QString& e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
        if (it == entries.end())
            return std::nullopt;
        current = join(current, *it);
    }
    return current;
}

std::optional<QString> lookup(const QStringList& baseFolders, const QString& relative)
{
    for (const QString& base : baseFolders) {
        if (base.isEmpty())
            continue;
        if (auto hit = findNoCase(base, relative))
            return hit;
    }
    return std::nullopt;
}

std::optional<QString> lookupFolder(const QStringList& baseFolders, const QString& relative,
                                    const QStringList& nameFilters)
{
    for (const QString& base : baseFolders) {
        if (base.isEmpty())
            continue;
        const auto folder = findNoCase(base, relative);
        // A folder that is missing, is really a file, or holds no matching readable file passes on
        // to the next base.
        if (folder && QFileInfo(*folder).isDir() &&
            !QDir(*folder).entryList(nameFilters, QDir::Files | QDir::Readable).isEmpty())
            return folder;
    }
    return std::nullopt;
}

bool isSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

} // namespace vamo::paths
