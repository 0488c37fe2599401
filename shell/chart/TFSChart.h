#pragma once
// TFSChart: the chart form that master-data and posting forms embed in a panel. Up to a handful of value series
// (the same series index in all four kinds of graph) shown as line, bar, area or fast-line chart on Qt Charts;
// series switched on and off in CB_Charts, a depth effect for the "3D" view, zoom, scroll, print preview and
// copy as picture. The callers fill it through ClearSeries and AddSeries.
#include "framework/forms/TsForm.h"
#include "shell/chart/ChartSeriesData.h"

#include <QStringList>
#include <array>
#include <vector>

class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPrinter;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QToolButton;

namespace vamo::chart {

// The pages of Notebook1 in order: line, bar, area, fast line.
enum ChartPage { LinePage = 0, BarPage = 1, AreaPage = 2, FastLinePage = 3 };
inline constexpr int PreparedSeries = 5;

class TFSChart : public forms::TsForm {
    Q_OBJECT
public:
    explicit TFSChart(QWidget* owner = nullptr);
    ~TFSChart() override;

    // Every series of the four charts becomes inactive; CB_Charts is emptied.
    void ClearSeries();
    // Sets series index in all four charts: its points from "<label>,<value>" lines, its caption, and the
    // chart's title and axis titles; the entry of CB_Charts gets the caption (a new one is checked).
    void AddSeries(int index, const QString& caption, const QString& chartTitle, const QString& bottomAxisTitle,
                   const QString& leftAxisTitle, const QStringList& values);

    void ListBox1Click();
    void CheckBox1Click();
    void ScrollBar2Change();
    void ComboBox1Change();
    void CheckBox4Click();
    void CB_ChartsClickCheck();
    void BitBtn1Click(); // zoom in to 120 %
    void BitBtn2Click(); // zoom out to 80 %
    void Button3Click(); // reset the zoom
    void SpeedButton1Click(); // bottom and top axes +10 %
    void SpeedButton2Click(); // left and right axes -10 %
    void SpeedButton3Click(); // left and right axes +10 %
    void SpeedButton4Click(); // bottom and top axes -10 %
    void BT_DruckClick();     // margins 5, print preview
    void BitBtn3Click();      // the active chart to the clipboard as a picture

    // The chart of a page and its view; the active page.
    QChart* chart(int page) const { return charts_[size_t(page)].chart; }
    QChartView* chartView(int page) const { return charts_[size_t(page)].view; }
    int activePage() const;
    // The series names of a chart by index ("Chart2serie5" for a series the form added).
    QString seriesName(int page, int index) const;
    // The number of series a chart holds (prepared and added).
    int seriesCount() const { return int(series_.size()); }
    const SeriesData& series(int index) const { return series_[size_t(index)]; }
    // True while the chart shows its depth effect, and the depth in percent.
    bool view3D(int page) const { return charts_[size_t(page)].view3D; }
    int depth(int page) const { return charts_[size_t(page)].depth; }
    // The active chart's four margins become 5 (before its print preview).
    void preparePrint();
    // Draws the active chart onto a printer's page.
    void printChart(QPrinter& printer);

    QListWidget* ListBox1 = nullptr;
    QListWidget* CB_Charts = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QScrollBar* ScrollBar2 = nullptr;
    QPushButton* DRUCKER = nullptr;
    QPushButton* BitBtn3 = nullptr;
    QStackedWidget* Notebook1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* Button3 = nullptr;

protected:
    QByteArray builtInDesign() const override;
    void FormCreate() override;

private:
    struct ChartState {
        QString name;
        QChart* chart = nullptr;
        QChartView* view = nullptr;
        std::vector<QString> seriesNames;
        bool view3D = true;
        int depth = 30;
        QString title;
        QString bottomTitle;
        QString leftTitle;
    };
    void buildUi();
    QWidget* buildPage(int page, const QString& name, const QColor& back);
    // Puts the series data into the chart's Qt series and axes.
    void rebuild(int page);
    void rebuildAll();
    void applyDepth(int page);
    void scrollActive(double horizontal, double vertical);
    void zoomActive(double factor);

    std::array<ChartState, 4> charts_;
    std::vector<SeriesData> series_;
};

} // namespace vamo::chart
