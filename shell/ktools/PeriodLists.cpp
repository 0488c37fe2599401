#include "shell/ktools/PeriodLists.h"

#include "shell/ktools/MonthRange.h"
#include "shell/ktools/Periods.h"

#include <algorithm>

namespace vamo::ktools {

QStringList FiscalYearLabels(const FiscalYearSettings& fy, int startYear)
{
    QStringList labels;
    for (int p = 1; p <= 13; ++p)
        labels << FiscalPeriodLabel(fy, p, startYear);
    return labels;
}

std::optional<std::pair<int, int>> FiscalStartYearsOfKeys(const FiscalYearSettings& fy, const QList<int>& keys)
{
    std::optional<std::pair<int, int>> years;
    for (const int monat : keys) {
        const int y = FiscalStartYearOfMonat(fy, monat);
        years = years ? std::make_pair(std::min(years->first, y), std::max(years->second, y)) : std::make_pair(y, y);
    }
    return years;
}

QStringList PeriodComboLabels(const FiscalYearSettings& fy, std::optional<std::pair<int, int>> bookedYears)
{
    QStringList labels;
    bool current = false;
    if (bookedYears) {
        for (int y = bookedYears->first; y <= bookedYears->second; ++y) {
            labels << FiscalYearLabels(fy, y);
            current = current || y == fy.startYear();
        }
    }
    if (!current)
        labels << FiscalYearLabels(fy, fy.startYear());
    return labels;
}

std::optional<int> PresetPeriod(int voreinper, int aktper, bool isFrom)
{
    switch (voreinper) {
    case 0: return isFrom ? 1 : aktper;
    case 1: return aktper;
    case 2: return isFrom ? 1 : 13;
    default: return std::nullopt;
    }
}

QString PeriodLabelsText(const FiscalYearSettings& fy, int firstYear, int lastYear, const QString& separator)
{
    QStringList labels;
    for (int y = firstYear; y <= lastYear; ++y)
        labels << FiscalYearLabels(fy, y);
    return labels.join(separator);
}

int AlignToFiscalYearStart(const FiscalYearSettings& fy, int monat)
{
    // A closing key by the fiscal year it closes (on a July year 202413 closes 2023/24: 202307).
    return FiscalStartYearOfMonat(fy, monat) * 100 + fy.startMonth();
}

int AlignToFiscalYearEnd(const FiscalYearSettings& fy, int monat)
{
    int aligned = monat / 100 * 100 + fy.endMonth();
    if (monat % 100 > fy.endMonth())
        aligned += 100;
    return aligned;
}

QStringList BookedYearRangeLines(const FiscalYearSettings& fy, int lowerMonat, int upperMonat)
{
    QStringList lines;
    // Compared in the order of time: on a July year the closing key 202413 comes before 202407.
    if (monthOrder(lowerMonat, fy.startMonth()) >= monthOrder(upperMonat, fy.startMonth()))
        return lines;
    // Years are fiscal start years: each bound counts by the start year of its fiscal year, so that a fiscal year
    // ending in the next calendar year gives no line for a year without periods in the range.
    const int last = FiscalStartYearOfMonat(fy, upperMonat);
    for (int y = FiscalStartYearOfMonat(fy, lowerMonat); y <= last; ++y)
        lines << FiscalPeriodLabel(fy, 1, y) + QStringLiteral(" - ") + FiscalPeriodLabel(fy, 13, y);
    return lines;
}

QString DefaultPeriodLabel(const FiscalYearSettings& fy, int voreinper, int aktper, int year, bool isFrom)
{
    // A current period before the first open one moves behind it, and so does the default start once periods
    // are closed; a closed year keeps its closing period 13.
    const int firstOpen = fy.firstOpenPeriod;
    const int d = std::clamp(aktper < firstOpen ? firstOpen + 1 : aktper, 1, 13);
    const int e = std::clamp(firstOpen >= 2 ? firstOpen + 1 : 1, 1, 13);
    if (isFrom) {
        switch (voreinper) {
        case 1: return FiscalPeriodLabel(fy, d, year);
        case 2: return FiscalPeriodLabel(fy, 1, year);
        default: return FiscalPeriodLabel(fy, e, year);
        }
    }
    switch (voreinper) {
    case 0:
    case 1: return FiscalPeriodLabel(fy, d, year);
    case 2: return FiscalPeriodLabel(fy, 13, year);
    default: return {};
    }
}

QStringList OpenPeriodLines(const FiscalYearSettings& fy, int style)
{
    QStringList lines;
    for (int n = std::max(1, fy.firstOpenPeriod); n <= 13; ++n) {
        // Period 13's dates are those of the whole fiscal year.
        const QString first = FiscalPeriodDate(fy, n, false);
        const QString last = FiscalPeriodDate(fy, n, true);
        const QString prefix = QString::number(n) + QStringLiteral(" (");
        switch (style) {
        case 1: lines << prefix + first + u')'; break;
        case 2: lines << prefix + last + u')'; break;
        case 3: lines << FiscalPeriodLabel(fy, n, fy.startYear()); break;
        default: lines << prefix + first + QStringLiteral(" - ") + last + u')'; break;
        }
    }
    return lines;
}

QString OpenPeriodListText(const FiscalYearSettings& fy, int style)
{
    QString text;
    for (const QString& line : OpenPeriodLines(fy, style))
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace vamo::ktools
