/*
 * Embeds the chart form into a panel on first use and fills its two cost series from a memory
 * table. embeddedChart keeps the created form in the caller's QPointer, so later calls get the
 * same form back. drawCostChart then replaces the chart's series with one point per table row for
 * WERTA and WERTB.
 */
#include "masterdata/pattern/CostChart.h"

#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsGrid.h"
#include "shell/chart/TFSChart.h"
#include "shell/ktools/GridHelpers.h"

#include <QScopeGuard>
#include <QVBoxLayout>
#include <exception>

namespace vamo::masterdata {

chart::TFSChart* embeddedChart(QPointer<chart::TFSChart>& chart, QWidget* panel, const QString& caption)
{
    // An existing chart is returned as is. Without a panel the pointer is returned unchanged,
    // which is null on first use.
    if (chart || !panel)
        return chart;
    TBasisDefs& defs = BasisDefs();
    defs.SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
    // The guard sets the flag back to "1" on every exit, the failure return included.
    const auto restore = qScopeGuard([&defs] { defs.SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("1")); });
    try {
        chart = forms::TsForm::create<chart::TFSChart>(panel);
    } catch (const std::exception& e) {
        vamo::controls::showActionError(e, QStringLiteral("!S"), caption);
        return nullptr;
    }
    chart->setWindowFlags(Qt::Widget);
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    // A panel without a layout gets a vertical one without margins. A panel with another kind of
    // layout keeps it and still receives the chart.
    if (!layout && !panel->layout()) {
        layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    if (panel->layout())
        panel->layout()->addWidget(chart);
    chart->show();
    return chart;
}

void drawCostChart(chart::TFSChart& chart, TMemTable& rows, grid::TsGrid& grid, const QString& labelField,
                   const CostChartTexts& texts)
{
    QStringList a, b;
    if (rows.Active()) {
        rows.DisableControls();
        // Runs when the loop ends, also on an exception: the cursor goes back to the first row and
        // the controls are enabled again.
        const auto enable = qScopeGuard([&rows] {
            rows.First();
            rows.EnableControls();
        });
        for (rows.First(); !rows.Eof(); rows.Next()) {
            const QString label = rows.FieldByName(labelField).AsString().trimmed();
            // Each point is "label,value" with two decimals, e.g. label "Lohn" and 1234.5 give
            // "Lohn,1234.50".
            a << label + u',' + QString::number(rows.FieldByName(QStringLiteral("WERTA")).AsFloat(), 'f', 2);
            b << label + u',' + QString::number(rows.FieldByName(QStringLiteral("WERTB")).AsFloat(), 'f', 2);
        }
    }
    // A series title is the title of the grid column bound to the lower-case field name. Without
    // such a column the field name itself is used.
    const auto title = [&grid](const char* field) {
        const grid::TColumnEh* c = ktools::GridColumnByField(grid, QLatin1String(field));
        return c ? c->Title.Caption : QString::fromLatin1(field);
    };
    chart.ClearSeries();
    chart.AddSeries(0, title("werta"), texts.chartTitle, texts.axis, QStringLiteral("Kosten"), a);
    chart.AddSeries(1, title("wertb"), texts.chartTitle, texts.axis, QStringLiteral("Kosten"), b);
}

} // namespace vamo::masterdata
