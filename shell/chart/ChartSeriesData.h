#pragma once
// The data behind the chart form: per series index its caption, points (label, value), whether it is shown,
// and its colour; the same for the four graph kinds. Pure functions of their arguments.
#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::chart {

struct ChartPoint {
    QString label;
    double value = 0;
    bool operator==(const ChartPoint&) const = default;
};

struct SeriesData {
    QString caption;
    std::vector<ChartPoint> points;
    bool active = false;
};

// The points of "<label>,<value>" lines: comma fields 0 and 1, the value read by the tolerant float parse.
std::vector<ChartPoint> parsePoints(const QStringList& values);

// The colour of series index i: 0 clGreen, 1 clRed, 2 clYellow, 3 clBlue, 4 clAqua, 5 clMaroon, 6 clLime,
// 7 clOlive, 8 clSilver, 9 clNavy, 10 clGray, 11 clPurple, 12 clTeal; higher indexes the default palette, a white
// one becoming clFuchsia.
QColor seriesColor(int index);

// A line drawn as stairs: every value holds until the next point's x. Input and output are (x, y) pairs.
std::vector<std::pair<double, double>> stairPoints(const std::vector<ChartPoint>& points);

// The value range shown for the series that are active: from min(0, smallest) to max(0, largest); an empty or
// flat range becomes [0, 1].
std::pair<double, double> valueRange(const std::vector<SeriesData>& series, bool stacked);

} // namespace vamo::chart
