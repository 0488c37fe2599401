#pragma once
// Finding report definitions: the client's report folder first, then the program's, then the reports we ship;
// a name found in an earlier folder hides the same name in a later one. Names are bare file names, "*" and "?"
// allowed, compared without regard to case.
#include <QString>
#include <QStringList>

namespace vamo::report {

// True for a bare file name or pattern: no folder, no "..", no control characters.
bool isSafeReportName(const QString& name);

// The definitions matching the pattern, also matching one entry of `include` when it is not empty and none of
// `exclude` (lists separated by ";" or ","); full paths ordered by file name. Folders that are empty or missing are
// skipped. An unsafe pattern raises ReportError.
QStringList findReports(const QString& pattern, const QString& include, const QString& exclude,
                        const QStringList& folders);

} // namespace vamo::report
