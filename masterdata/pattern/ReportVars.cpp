/*
 * Keeps report variables as "name=value" lines in a string list and fills in the standard set for
 * a single record or for a filtered list. Every lookup goes through lineOf, which compares the
 * text before the first "=" case-insensitively. Setting a variable therefore replaces its first
 * matching line and appends a new line otherwise.
 */
#include "masterdata/pattern/ReportVars.h"

namespace vamo::masterdata {

namespace {

qsizetype lineOf(const QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& line = list.at(i);
        // A line without "=" counts as a bare name with no value.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString n = eq < 0 ? line : line.left(eq);
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

const QStringList& standardReportVarNames()
{
    static const QStringList names{QStringLiteral("FilterTabelle"), QStringLiteral("FilterSQL"),
                                   QStringLiteral("OrderSQL"), QStringLiteral("Filter"), QStringLiteral("Sortierung")};
    return names;
}

void setReportVar(QStringList& list, const QString& name, const QString& value)
{
    const QString line = name + QLatin1Char('=') + value;
    const qsizetype i = lineOf(list, name);
    if (i < 0)
        list.append(line);
    else
        list[i] = line;
}

void clearReportVars(QStringList& list, const QStringList& names)
{
    for (const QString& name : names)
        for (qsizetype i = lineOf(list, name); i >= 0; i = lineOf(list, name))
            list.removeAt(i);
}

QString reportVar(const QStringList& list, const QString& name)
{
    const qsizetype i = lineOf(list, name);
    if (i < 0)
        return {};
    const QString& line = list.at(i);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A matching line without "=" gives an empty value.
    return eq < 0 ? QString() : line.mid(eq + 1);
}

void setRecordReportVars(QStringList& list, const RecordReportVars& v)
{
    setReportVar(list, QStringLiteral("FilterTabelle"), v.table);
    // E.g. qualifiedKey "T.NR" and key "5" give "T.NR = 5". The key is inserted exactly as given.
    setReportVar(list, QStringLiteral("FilterSQL"), v.qualifiedKey + QStringLiteral(" = ") + v.key);
    setReportVar(list, QStringLiteral("OrderSQL"), v.qualifiedKey);
    // The filter is the filterKey, or the key when filterKey is empty, followed by the
    // descriptions, all separated by spaces.
    setReportVar(list, QStringLiteral("Filter"),
                 (QStringList{v.filterKey.isEmpty() ? v.key : v.filterKey} + v.descriptions).join(QLatin1Char(' ')));
    setReportVar(list, QStringLiteral("Sortierung"), v.sortCaption);
}

QString sqlTextLiteral(const QString& text)
{
    // Inner double quotes are doubled, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

void setListReportVars(QStringList& list, const ListReportVars& v)
{
    // An empty filter removes all five standard variables. The sort caption and the order are then
    // set again below.
    if (v.filterText.isEmpty()) {
        clearReportVars(list, standardReportVarNames());
    } else {
        setReportVar(list, QStringLiteral("FilterTabelle"), v.table);
        setReportVar(list, QStringLiteral("Filter"), v.filterText);
        setReportVar(list, QStringLiteral("FilterSQL"), v.filterSql);
    }
    setReportVar(list, QStringLiteral("Sortierung"), v.sortCaption);
    setReportVar(list, QStringLiteral("OrderSQL"), v.orderPrefix + v.orderBy.trimmed());
}

QString reportNameFor(const QString& menuCaption, const QList<ReportName>& special, const QString& defaultPrefix)
{
    // Ampersands are removed before matching, so "&Liste" matches "Liste". An unmatched caption
    // gives the wildcard name prefix + "Liste*.fr4".
    const QString caption = QString(menuCaption).remove(QLatin1Char('&'));
    for (const ReportName& r : special)
        if (r.caption.compare(caption, Qt::CaseInsensitive) == 0)
            return r.report;
    return defaultPrefix + caption + QStringLiteral("*.fr4");
}

QString reportStartText(const QString& reportName)
{
    // The two lines are separated by CR LF.
    return QStringLiteral("Reportname=") + reportName + QStringLiteral("\r\nDialogseitenNichtDrucken=1,2");
}

} // namespace vamo::masterdata
