#pragma once
// The start value of the period views as Name=Value lines (names without regard to case), and the read-only look
// of their grids.
#include <QString>
#include <QStringList>

namespace vamo::grid {
class TsGrid;
}

namespace vamo::postings::periodviews {

// The lines of a start text (CR LF, LF or CR separated), empty lines left out.
QStringList startLines(const QString& text);
// The trimmed value of the first line whose name matches; empty when none.
QString startValueOf(const QStringList& lines, const QString& name);
// Sets the value of the first line whose name matches, or appends a line.
void setStartValueOf(QStringList& lines, const QString& name, const QString& value);
// The grid and its footer in the read-only colour.
void paintReadOnly(grid::TsGrid& grid);

} // namespace vamo::postings::periodviews
