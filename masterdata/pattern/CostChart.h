#pragma once
// The costs chart of the master forms: the chart form TFSChart embedded in the chart page's panel, created on first
// use, and the two series of a costs grid (column A and column B by the row's label column).
#include "shell/chart/TFSChart.h"

#include <QPointer>
#include <QString>

class QWidget;
class TMemTable;
namespace vamo::grid {
class TsGrid;
}

namespace vamo::masterdata {

// The chart form inside the panel, created when there is none yet ("CanLoadSprache" is "0" while it is created
// and "1" afterwards, also when that fails). A failure is shown with style "!S" and the form's caption; nothing
// then.
chart::TFSChart* embeddedChart(QPointer<chart::TFSChart>& chart, QWidget* panel, const QString& caption);

struct CostChartTexts {
    QString chartTitle; // title of both series' chart
    QString axis;       // the text of the costs selection (bottom axis)
};

// Series 0 and 1: one point per row of the table, labelled by `labelField`, with the values of WERTA and WERTB; the
// series titles are the grid's titles of those columns. The table is left on its first row.
void drawCostChart(chart::TFSChart& chart, TMemTable& rows, grid::TsGrid& grid, const QString& labelField,
                   const CostChartTexts& texts);

} // namespace vamo::masterdata
