/*
 * Finds report definition files by wildcard in an ordered list of folders. findReports rejects an
 * unsafe pattern through isSafeReportName and turns the include and exclude lists into
 * case-insensitive wildcard expressions with patterns. It keeps only the first path seen for each
 * lower-cased file name, so a folder earlier in the list hides the later ones.
 */
#include "plugins/reporter/ReportFiles.h"

#include "plugins/reporter/ReportDefinition.h"

#include <QDir>
#include <QMap>
#include <QRegularExpression>

namespace vamo::report {

namespace {

// Pieces that are blank after trimming are skipped, so "*.fr4; ;A*" yields two expressions. An
// empty list yields none, which findReports reads as no include filter.
QList<QRegularExpression> patterns(const QString& list)
{
    QList<QRegularExpression> out;
    for (const QString& p : list.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!p.trimmed().isEmpty())
            out.append(QRegularExpression::fromWildcard(p.trimmed(), Qt::CaseInsensitive));
    return out;
}

bool matchesAny(const QList<QRegularExpression>& list, const QString& name)
{
    for (const QRegularExpression& re : list)
        if (re.match(name).hasMatch())
            return true;
    return false;
}

} // namespace

bool isSafeReportName(const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name)
        if (c.unicode() < 32)
            return false;
    return true;
}

QStringList findReports(const QString& pattern, const QString& include, const QString& exclude,
                        const QStringList& folders)
{
    if (!isSafeReportName(pattern))
        throw ReportError(QStringLiteral("Ungültiger Berichtsname \"%1\"").arg(pattern));
    const QRegularExpression wanted = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    const QList<QRegularExpression> in = patterns(include), out = patterns(exclude);
    // Keyed in lower case so "Liste.fr4" and "LISTE.FR4" count as one report; the map also orders
    // the result by that key.
    QMap<QString, QString> found; // lower-cased name -> path
    for (const QString& folder : folders) {
        if (folder.isEmpty())
            continue;
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
            if (!wanted.match(name).hasMatch() || (!in.isEmpty() && !matchesAny(in, name)) || matchesAny(out, name))
                continue;
            const QString key = name.toLower();
            if (!found.contains(key))
                found.insert(key, dir.filePath(name));
        }
    }
    return found.values();
}

} // namespace vamo::report
