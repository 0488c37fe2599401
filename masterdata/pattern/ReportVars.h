#pragma once
// Report variables of the master forms: while a form is active it keeps them as Name=Value lines in the settings
// list "ReportVar" (the dispatcher hands them to the report plug-in), and removes them when it is deactivated or
// destroyed. Pure functions over the list, and the texts a form puts there.
#include <QString>
#include <QStringList>

namespace vamo::masterdata {

// The five variables every master form sets.
const QStringList& standardReportVarNames();

// Sets (replaces) one Name=Value line; names compared without regard to case.
void setReportVar(QStringList& list, const QString& name, const QString& value);
// Removes the lines of these names (those that exist).
void clearReportVars(QStringList& list, const QStringList& names);
QString reportVar(const QStringList& list, const QString& name);

// The variables of one record: "FilterTabelle" = table, "FilterSQL" = <qualified key> = <key>, "OrderSQL" = the
// qualified key, "Filter" = key and descriptions joined by blanks, "Sortierung" = the sort caption.
struct RecordReportVars {
    QString table;        // "KST"
    QString qualifiedKey; // "kst.kstnr"
    QString key;          // the record's key as the statement writes it (a text key as sqlTextLiteral)
    QString filterKey;    // the key as "Filter" shows it; empty: key
    QStringList descriptions;
    QString sortCaption;  // "Kostenstelle"
};
void setRecordReportVars(QStringList& list, const RecordReportVars& vars);

// A text as a literal of a statement: in double quotes, a double quote inside doubled.
QString sqlTextLiteral(const QString& text);

// The variables of the list page. With an empty filter text the five are removed first (no "FilterTabelle");
// then "Sortierung" (the caption of the sort column) and "OrderSQL" (prefix + order clause).
struct ListReportVars {
    QString table;        // "KST"
    QString filterText;   // as typed
    QString filterSql;    // the WHERE clause with the patterns written in
    QString orderBy;      // the ORDER BY clause of the list
    QString orderPrefix;  // "kst."
    QString sortCaption;  // title of the column whose field is the ORDER BY clause
};
void setListReportVars(QStringList& list, const ListReportVars& vars);

// The report name of a printer-menu caption ("&" removed, compared without regard to case) by the form's table
// of special entries; any other caption gives defaultPrefix + caption + "*.fr4".
struct ReportName {
    QString caption;
    QString report;
};
QString reportNameFor(const QString& menuCaption, const QList<ReportName>& special, const QString& defaultPrefix);
// The start text of the report plug-in.
QString reportStartText(const QString& reportName);

} // namespace vamo::masterdata
