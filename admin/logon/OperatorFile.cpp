/*
 * Maps an operator to the file Bediener/<ProgName>_<OPERATOR>.txt below the data root, and reads,
 * writes and lists those files. Every path goes through OperatorFileName, so a name that fails
 * IsValidOperatorName or paths::isSafeFileName yields no file: loading then gives an empty list
 * and saving returns false. Reading finds the file without regard to case; writing uses the
 * upper-cased name.
 */
#include "admin/logon/OperatorFile.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/Paths.h"

#include <QDir>

namespace vamo::logon {

namespace {

const QString operatorFolder = QStringLiteral("Bediener");

} // namespace

bool IsValidOperatorName(const QString& name)
{
    // The length counts the untrimmed name: "ADMIN" passes with five characters, "ADMINS" fails.
    if (name.trimmed().isEmpty() || name.size() > 5 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // These characters are refused so the name cannot name a folder or leave the Bediener
        // folder.
        if (c.category() == QChar::Other_Control || QStringView(u"\\/:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

std::optional<QString> OperatorFileName(const QString& progName, const QString& operatorName)
{
    if (!IsValidOperatorName(operatorName))
        return std::nullopt;
    // For example, program "Prog" and operator "abc" give "Prog_ABC.txt".
    const QString name = progName + QLatin1Char('_') + operatorName.toUpper() + QStringLiteral(".txt");
    if (progName.isEmpty() || !paths::isSafeFileName(name))
        return std::nullopt;
    return name;
}

std::optional<QString> OperatorFilePath(const QString& dataRoot, const QString& progName,
                                        const QString& operatorName)
{
    const auto name = OperatorFileName(progName, operatorName);
    if (!name)
        return std::nullopt;
    return paths::join(paths::join(dataRoot, operatorFolder), *name);
}

QStringList LoadOperatorFile(const QString& dataRoot, const QString& progName, const QString& operatorName)
{
    const auto name = OperatorFileName(progName, operatorName);
    if (!name)
        return {};
    const auto file = paths::findNoCase(dataRoot, paths::join(operatorFolder, *name));
    if (!file)
        return {};
    // An unreadable file gives the same empty list as a missing one.
    return ReadLinesFile(*file).value_or(QStringList());
}

bool SaveOperatorFile(const QString& dataRoot, const QString& progName, const QString& operatorName,
                      const QStringList& lines)
{
    const auto path = OperatorFilePath(dataRoot, progName, operatorName);
    if (!path)
        return false;
    // A folder that cannot be created makes the following write throw EFileError.
    QDir().mkpath(paths::join(dataRoot, operatorFolder));
    // Whether the file changed is not reported; true only means that the name formed a path.
    WriteLinesFileIfChanged(*path, lines);
    return true;
}

QStringList OperatorPickList(const QString& dataRoot, const QString& progName)
{
    const QDir dir(paths::join(dataRoot, operatorFolder));
    const QStringList files =
        dir.entryList({progName + QStringLiteral("_*.txt")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (QString f : files) {
        f.remove(progName + QLatin1Char('_'), Qt::CaseInsensitive);
        f.remove(QStringLiteral(".txt"), Qt::CaseInsensitive);
        names.append(f);
    }
    return names;
}

} // namespace vamo::logon
