/*
 * Prepares chart series: parses "label,value" lines into points, picks a series colour by index,
 * turns points into a step outline, and finds the value range the axis must cover over the active
 * series, stacked or side by side.
 */
#include "shell/chart/ChartSeriesData.h"

#include "framework/core/Helpers.h"

#include <algorithm>

namespace vamo::chart {

std::vector<ChartPoint> parsePoints(const QStringList& values)
{
    std::vector<ChartPoint> points;
    points.reserve(size_t(values.size()));
    // Each line gives one point, its label before the first comma and its value after it; the
    // list's order is the points' order.
    for (const QString& line : values)
        points.push_back({sGetField(line, 0, QLatin1Char(','), false), sStrToFloat(sGetField(line, 1, QLatin1Char(','), true))});
    return points;
}

QColor seriesColor(int index)
{
    static const char* const named[] = {"clGreen", "clRed",    "clYellow", "clBlue",   "clAqua",   "clMaroon", "clLime",
                                        "clOlive", "clSilver", "clNavy",   "clGray",   "clPurple", "clTeal"};
    // The default palette of further series (cycled); white never shows on the white chart.
    static const char* const palette[] = {"clWhite", "clFuchsia", "clBlack", "$00408080", "$000080FF", "$00FF8000"};
    if (index >= 0 && index < int(std::size(named)))
        return sStrToColor(QString::fromLatin1(named[index]), Qt::black);
    // Beyond the 13 named colours the index cycles the palette: 13 and 19 both take palette[0], 14
    // takes palette[1]; a negative index also takes palette[0].
    const int i = index < 0 ? 0 : (index - int(std::size(named))) % int(std::size(palette));
    const QColor c = sStrToColor(QString::fromLatin1(palette[i]), Qt::black);
    // palette[0] is white, so index 13 (and any negative index) comes out fuchsia, the same as
    // index 14.
    return c == QColor(Qt::white) ? sStrToColor(QStringLiteral("clFuchsia"), Qt::magenta) : c;
}

std::vector<std::pair<double, double>> stairPoints(const std::vector<ChartPoint>& points)
{
    std::vector<std::pair<double, double>> out;
    for (size_t i = 0; i < points.size(); ++i) {
        // Each point after the first is preceded by one at its own x with the previous value,
        // drawing a vertical riser: values 3, 5 give (0,3), (1,3), (1,5).
        if (i > 0)
            out.emplace_back(double(i), points[i - 1].value);
        out.emplace_back(double(i), points[i].value);
    }
    return out;
}

std::pair<double, double> valueRange(const std::vector<SeriesData>& series, bool stacked)
{
    // Both bounds start at zero, so zero always lies inside the range: values 4 to 9 give 0 to 9.
    double low = 0;
    double high = 0;
    // Positive and negative values at each index are summed apart, so the range runs from the
    // lowest negative sum to the highest positive sum; a shorter series adds only to the indices
    // it has.
    if (stacked) {
        std::vector<double> pos;
        std::vector<double> neg;
        for (const auto& s : series) {
            if (!s.active)
                continue;
            if (pos.size() < s.points.size()) {
                pos.resize(s.points.size());
                neg.resize(s.points.size());
            }
            for (size_t i = 0; i < s.points.size(); ++i)
                (s.points[i].value >= 0 ? pos[i] : neg[i]) += s.points[i].value;
        }
        for (double v : pos)
            high = std::max(high, v);
        for (double v : neg)
            low = std::min(low, v);
    } else {
        for (const auto& s : series) {
            if (!s.active)
                continue;
            for (const auto& p : s.points) {
                low = std::min(low, p.value);
                high = std::max(high, p.value);
            }
        }
    }
    // With no span (all values zero, or no active series) the range is 0 to 1, so the axis never
    // collapses.
    if (high <= low)
        return {0, 1};
    return {low, high};
}

} // namespace vamo::chart
