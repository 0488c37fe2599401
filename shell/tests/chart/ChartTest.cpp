/*
 * Tests the chart form in two layers: the free helpers for parsing points, picking series colours,
 * computing value ranges and building stair points are checked directly, then a fixture drives a
 * live form through its widgets. Each fixture test gets a fresh form from SetUp, owned by a
 * unique_ptr so it is deleted after the test. The fixture tests add and clear series, toggle list
 * entries, switch bar arrangements, zoom and scroll, change the depth effect, render every page to
 * an image, copy it and print it. colorOfSeries and leftAxis read back what the form built,
 * whatever the series kind.
 */
#include "shell/chart/TFSChart.h"

#include "tests/TestSupport.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QImage>
#include <QLineSeries>
#include <QListWidget>
#include <QFileInfo>
#include <QPercentBarSeries>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedBarSeries>
#include <QToolButton>
#include <QValueAxis>
#include <gtest/gtest.h>
#include <memory>

using namespace vamo::chart;

namespace {

// Returns the drawing colour of any series kind: the pen colour for lines, the fill colour for
// areas and the first bar set's colour for bar series; a bar series without sets, or any other
// kind, gives an invalid QColor.
QColor colorOfSeries(QAbstractSeries* s)
{
    if (auto* line = qobject_cast<QLineSeries*>(s))
        return line->pen().color();
    if (auto* area = qobject_cast<QAreaSeries*>(s))
        return area->color();
    if (auto* bars = qobject_cast<QAbstractBarSeries*>(s))
        return bars->barSets().isEmpty() ? QColor() : bars->barSets().first()->color();
    return {};
}

// Only the first vertical axis is looked at; the result is null when the chart has none or when
// that axis is not a QValueAxis.
QValueAxis* leftAxis(QChart* chart)
{
    const auto axes = chart->axes(Qt::Vertical);
    return axes.isEmpty() ? nullptr : qobject_cast<QValueAxis*>(axes.first());
}

class Chart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Created without a parent so the unique_ptr alone owns and deletes the form; it is then
        // sized and shown before each test.
        form.reset(vamo::forms::TsForm::create<TFSChart>(nullptr));
        form->resize(576, 404);
        form->show();
    }
    // Clearing first makes the helper repeatable within one test. The tests expect "Feb,250,5" to
    // give 250.5 as the largest value, and "Mär,x" to give 0.
    void addPlanAndActual()
    {
        form->ClearSeries();
        form->AddSeries(0, QStringLiteral("Plan"), QStringLiteral("4711 Miete"), QStringLiteral("Kostenstellen"),
                        QStringLiteral("Kosten"), {QStringLiteral("Jan,100"), QStringLiteral("Feb,250,5"), QStringLiteral("Mär,50")});
        form->AddSeries(1, QStringLiteral("Ist"), QStringLiteral("4711 Miete"), QStringLiteral("Kostenstellen"),
                        QStringLiteral("Kosten"), {QStringLiteral("Jan,120"), QStringLiteral("Feb,200"), QStringLiteral("Mär,x")});
    }
    std::unique_ptr<TFSChart> form;
};

TEST(ChartData, PointsColoursAndRanges)
{
    // Only a leading number is taken: "12abc" gives 12, while "x" or a missing value gives 0; the
    // label before the comma is always kept.
    EXPECT_EQ(parsePoints({QStringLiteral("Jan,100"), QStringLiteral("Feb,12abc"), QStringLiteral("Mär,x"),
                           QStringLiteral("Apr")}),
              (std::vector<ChartPoint>{{QStringLiteral("Jan"), 100}, {QStringLiteral("Feb"), 12}, {QStringLiteral("Mär"), 0},
                                       {QStringLiteral("Apr"), 0}}));
    // Expected colour per series index, including indices past the first few to check that the
    // table keeps going.
    const std::pair<int, QColor> colours[] = {{0, QColor(0, 128, 0)},   {1, QColor(255, 0, 0)}, {2, QColor(255, 255, 0)},
                                              {3, QColor(0, 0, 255)},   {9, QColor(0, 0, 128)}, {12, QColor(0, 128, 128)},
                                              {13, QColor(255, 0, 255)}};
    for (const auto& [index, colour] : colours)
        EXPECT_EQ(seriesColor(index), colour) << index;
    std::vector<SeriesData> series(2);
    // Each entry holds a name, its points (labels left empty) and an active flag.
    series[0] = {QStringLiteral("a"), {{QString(), 10}, {QString(), -5}}, true};
    series[1] = {QStringLiteral("b"), {{QString(), 30}, {QString(), -2}}, true};
    // Unstacked: the lowest single value -5 and the highest 30.
    EXPECT_EQ(valueRange(series, false), (std::pair<double, double>{-5, 30}));
    // Stacked: values are summed position by position, giving 10+30=40 at the top and -5+(-2)=-7
    // at the bottom.
    EXPECT_EQ(valueRange(series, true), (std::pair<double, double>{-7, 40}));
    series[1].active = false;
    // An inactive series no longer counts, so only series a's -5 and 10 remain.
    EXPECT_EQ(valueRange(series, false), (std::pair<double, double>{-5, 10}));
    // With no series the range falls back to 0..1 rather than an empty span.
    EXPECT_EQ(valueRange({}, false), (std::pair<double, double>{0, 1}));
    // Each value is held until the x of the next one and then steps up, so 2 points give 3 stair
    // points: (0,1), (1,1), (1,3).
    EXPECT_EQ(stairPoints({{QString(), 1}, {QString(), 3}}),
              (std::vector<std::pair<double, double>>{{0, 1}, {1, 1}, {1, 3}}));
}

TEST_F(Chart, StartsOnTheBarPageWithoutEntries)
{
    EXPECT_EQ(form->activePage(), BarPage);
    EXPECT_EQ(form->ComboBox1->currentText(), QStringLiteral("Keine"));
    EXPECT_EQ(form->CB_Charts->count(), 0);
    EXPECT_FALSE(form->Button3->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Chart"));
}

TEST_F(Chart, TwoSeriesGiveTwoCheckedEntriesAndAGreenAndARedSeriesInEveryChart)
{
    addPlanAndActual();
    ASSERT_EQ(form->CB_Charts->count(), 2);
    EXPECT_EQ(form->CB_Charts->item(0)->text(), QStringLiteral("Plan"));
    EXPECT_EQ(form->CB_Charts->item(1)->checkState(), Qt::Checked);
    // Four pages are checked, one per chart kind, and each must show both series with the same
    // colours, title and left axis.
    for (int page = 0; page < 4; ++page) {
        const auto series = form->chart(page)->series();
        ASSERT_EQ(series.size(), 2) << page;
        EXPECT_EQ(colorOfSeries(series[0]), QColor(0, 128, 0)) << page;
        EXPECT_EQ(colorOfSeries(series[1]), QColor(255, 0, 0)) << page;
        EXPECT_EQ(form->chart(page)->title(), QStringLiteral("4711 Miete"));
        QValueAxis* left = leftAxis(form->chart(page));
        ASSERT_NE(left, nullptr);
        EXPECT_EQ(left->titleText(), QStringLiteral("Kosten"));
        // The axis covers every value (250.5 the largest; "x" counts as 0).
        EXPECT_LE(left->min(), 0);
        EXPECT_GE(left->max(), 250.5);
    }
    // The stored copy of series 1 keeps the parsed 0 for "Mär,x" rather than dropping the point.
    EXPECT_EQ(form->series(1).points.back().value, 0);
    // The line chart names its series after the prepared ones; the second page's series Series7.
    EXPECT_EQ(form->chart(LinePage)->series()[0]->objectName(), QStringLiteral("Series1"));
    EXPECT_EQ(form->chart(BarPage)->series()[1]->objectName(), QStringLiteral("Series7"));
    // Adding an existing active series again renames its entry only.
    form->AddSeries(1, QStringLiteral("Ist neu"), QString(), QString(), QString(), {QStringLiteral("Jan,1")});
    ASSERT_EQ(form->CB_Charts->count(), 2);
    EXPECT_EQ(form->CB_Charts->item(1)->text(), QStringLiteral("Ist neu"));
}

// No series 0 to 4 exists yet, so index 5 alone decides each series' name and colour on every
// page.
TEST_F(Chart, AFurtherIndexCreatesNamedSeriesInAllCharts)
{
    form->AddSeries(5, QStringLiteral("Sechs"), {}, {}, {}, {QStringLiteral("a,1")});
    const char* names[] = {"Chart1serie5", "Chart2serie5", "Chart4serie5", "Chart7serie5"};
    for (int page = 0; page < 4; ++page) {
        EXPECT_EQ(form->seriesName(page, 5), QString::fromLatin1(names[page]));
        ASSERT_EQ(form->chart(page)->series().size(), 1);
        EXPECT_EQ(form->chart(page)->series()[0]->objectName(), QString::fromLatin1(names[page]));
        EXPECT_EQ(colorOfSeries(form->chart(page)->series()[0]), QColor(128, 0, 0));
    }
}

TEST_F(Chart, UncheckingAnEntryHidesTheSeriesInAllKinds)
{
    addPlanAndActual();
    // Unchecking removes the series from each chart, so only the red series 1 is left, now at
    // position 0.
    form->CB_Charts->item(0)->setCheckState(Qt::Unchecked);
    for (int page = 0; page < 4; ++page) {
        const auto series = form->chart(page)->series();
        ASSERT_EQ(series.size(), 1) << page;
        EXPECT_EQ(colorOfSeries(series[0]), QColor(255, 0, 0)) << page;
    }
    // Clearing empties both the checklist and every chart.
    form->ClearSeries();
    EXPECT_EQ(form->CB_Charts->count(), 0);
    for (int page = 0; page < 4; ++page)
        EXPECT_TRUE(form->chart(page)->series().isEmpty());
}

TEST_F(Chart, BarArrangementsAndStairs)
{
    addPlanAndActual();
    QChart* bars = form->chart(BarPage);
    EXPECT_EQ(bars->series().size(), 2); // none: one bar series each, drawn over each other
    // Arrangement 1 merges both series into one bar series with two sets.
    form->ComboBox1->setCurrentIndex(1);
    ASSERT_EQ(bars->series().size(), 1);
    EXPECT_EQ(qobject_cast<QAbstractBarSeries*>(bars->series()[0])->barSets().size(), 2);
    // Stacked: February sums to 250.5+200 = 450.5, so the axis has to reach at least that.
    form->ComboBox1->setCurrentIndex(2);
    ASSERT_NE(qobject_cast<QStackedBarSeries*>(bars->series()[0]), nullptr);
    EXPECT_GE(leftAxis(bars)->max(), 450.5); // the stacked sum of February
    // In percent mode the axis ends at exactly 100.
    form->ComboBox1->setCurrentIndex(3);
    ASSERT_NE(qobject_cast<QPercentBarSeries*>(bars->series()[0]), nullptr);
    EXPECT_EQ(leftAxis(bars)->max(), 100);

    // Series 2 of the line chart is drawn as stairs; the area chart's series when "Stufen" is checked.
    form->AddSeries(2, QStringLiteral("Drei"), {}, {}, {}, {QStringLiteral("a,1"), QStringLiteral("b,3")});
    // Series 2 has 2 points, drawn as stairs they become 3; series 0 has 3 plain points.
    EXPECT_EQ(qobject_cast<QLineSeries*>(form->chart(LinePage)->series()[2])->count(), 3);
    EXPECT_EQ(qobject_cast<QLineSeries*>(form->chart(LinePage)->series()[0])->count(), 3);
    // The area chart draws plain points until CheckBox4 is clicked, and then stair points.
    EXPECT_EQ(qobject_cast<QAreaSeries*>(form->chart(AreaPage)->series()[2])->upperSeries()->count(), 2);
    form->CheckBox4->click();
    EXPECT_EQ(qobject_cast<QAreaSeries*>(form->chart(AreaPage)->series()[2])->upperSeries()->count(), 3);
}

TEST_F(Chart, ZoomScrollAndResetOnTheActiveChart)
{
    addPlanAndActual();
    // Pending events are handled first so that the starting range read below is the settled one.
    QCoreApplication::processEvents();
    QValueAxis* left = leftAxis(form->chart(BarPage));
    const double min0 = left->min();
    const double max0 = left->max();
    // Zooming in must shrink the span below 90 % and enable the reset button; zooming out must
    // widen it above 110 %.
    form->BitBtn1->click();
    EXPECT_TRUE(form->Button3->isEnabled());
    EXPECT_LT(left->max() - left->min(), (max0 - min0) * 0.9);
    form->Button3->click();
    EXPECT_FALSE(form->Button3->isEnabled());
    EXPECT_DOUBLE_EQ(left->min(), min0);
    EXPECT_DOUBLE_EQ(left->max(), max0);
    form->BitBtn2->click();
    EXPECT_GT(left->max() - left->min(), (max0 - min0) * 1.1);
    form->Button3->click();
    // Up by 10 % of the range, then down again.
    form->SpeedButton3->click();
    // Scrolling shifts both ends by 10 % of the range; the tolerance is 1 % of the range.
    EXPECT_NEAR(left->min(), min0 + (max0 - min0) * 0.1, (max0 - min0) * 0.01);
    EXPECT_NEAR(left->max(), max0 + (max0 - min0) * 0.1, (max0 - min0) * 0.01);
    form->SpeedButton2->click();
    EXPECT_NEAR(left->min(), min0, (max0 - min0) * 0.01);
    // A scroll that comes back to the start still counts as a change, so reset stays enabled.
    EXPECT_TRUE(form->Button3->isEnabled());
}

TEST_F(Chart, DepthEffectFollowsTheThreeDSwitchAndItsPercentage)
{
    // Selecting a list row switches the active page; 3D is on by default with depth 30.
    form->ListBox1->setCurrentRow(LinePage);
    EXPECT_EQ(form->activePage(), LinePage);
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->ScrollBar2->value(), 30);
    auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(form->chartView(LinePage)->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    // A depth of 60 must give a drop shadow offset of 20 by 20.
    form->ScrollBar2->setValue(60);
    EXPECT_EQ(form->depth(LinePage), 60);
    effect = qobject_cast<QGraphicsDropShadowEffect*>(form->chartView(LinePage)->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->offset(), QPointF(20, 20));
    // Turning 3D off removes the effect and disables the depth scroll bar.
    form->CheckBox1->click();
    EXPECT_FALSE(form->view3D(LinePage));
    EXPECT_FALSE(form->ScrollBar2->isEnabled());
    EXPECT_EQ(form->chartView(LinePage)->graphicsEffect(), nullptr);
    // Another page keeps its own state.
    form->ListBox1->setCurrentRow(AreaPage);
    EXPECT_TRUE(form->CheckBox1->isChecked());
    EXPECT_EQ(form->ScrollBar2->value(), 30);
}

TEST_F(Chart, EveryKindDrawsItsSeriesAndCopiesAsPicture)
{
    addPlanAndActual();
    vamo::test::TempDir dir;
    const char* files[] = {"line.png", "bar.png", "area.png", "fastline.png"};
    // Each page is grabbed, saved as PNG and loaded again, then scanned for one nearly pure red
    // pixel from series 1; the thresholds allow for antialiased edges.
    for (int page = 0; page < 4; ++page) {
        form->ListBox1->setCurrentRow(page);
        QCoreApplication::processEvents();
        const QImage image = form->chartView(page)->grab().toImage();
        const QString file = dir.file(QString::fromLatin1(files[page]));
        ASSERT_TRUE(image.save(file, "PNG")) << files[page];
        const QImage png(file);
        ASSERT_FALSE(png.isNull());
        // The red series is drawn: some pixel is pure enough red.
        bool red = false;
        for (int y = 0; y < png.height() && !red; y += 1)
            for (int x = 0; x < png.width() && !red; x += 1) {
                const QColor c = png.pixelColor(x, y);
                red = c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        EXPECT_TRUE(red) << files[page];
    }
    // The last page selected in the loop is the fast line page, so the copied image must match its
    // size.
    form->BitBtn3->click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), form->chartView(FastLinePage)->grab().size());

    // Printing: margins 5, the chart drawn onto the page.
    form->preparePrint();
    EXPECT_EQ(form->chart(FastLinePage)->margins(), QMargins(5, 5, 5, 5));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file(QStringLiteral("chart.pdf")));
    form->printChart(printer);
    // A PDF above 1000 bytes is taken as a sign that the chart was drawn onto the page.
    EXPECT_GT(QFileInfo(dir.file(QStringLiteral("chart.pdf"))).size(), 1000);
}

} // namespace
