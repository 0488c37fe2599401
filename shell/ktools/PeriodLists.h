#pragma once
// The period lists of the cost-accounting forms, computed from the fiscal year and the values the data module
// reads (booked year ranges, the period presets VOREINPER and AKTPER). Filling the combos is left to the forms.
#include "shell/ktools/FiscalYear.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <optional>

namespace vamo::ktools {

// The 13 period labels of the fiscal year starting in `startYear`.
QStringList FiscalYearLabels(const FiscalYearSettings& fy, int startYear);

// The fiscal start years of the first and the last fiscal year the keys belong to (a closing key to the fiscal
// year it closes); nothing without keys.
std::optional<std::pair<int, int>> FiscalStartYearsOfKeys(const FiscalYearSettings& fy, const QList<int>& keys);

// The items of a period combo over booked data: the 13 labels of every year from firstYear to lastYear (each taken
// as a fiscal start year), followed by those of the current fiscal year when it was not among them. Without a
// range only the current fiscal year.
QStringList PeriodComboLabels(const FiscalYearSettings& fy, std::optional<std::pair<int, int>> bookedYears);

// The fiscal period a period combo preselects for the preset VOREINPER ("0-1 bis akt. Periode",
// "1-Von akt. Periode bis akt. Periode", "2-Von Periode 1 bis Periode 13") and the current period AKTPER;
// nothing for any other preset.
std::optional<int> PresetPeriod(int voreinper, int aktper, bool isFrom);

// The labels of all periods of the years firstYear..lastYear, joined by the separator.
QString PeriodLabelsText(const FiscalYearSettings& fy, int firstYear, int lastYear, const QString& separator);

// The `monat` key of the start of the fiscal year a key belongs to (a closing key: the year it closes), and of the
// fiscal-year end at or after a key (a closing-period key moves the end a year on).
int AlignToFiscalYearStart(const FiscalYearSettings& fy, int monat);
int AlignToFiscalYearEnd(const FiscalYearSettings& fy, int monat);

// One line per fiscal year from the one holding `lowerMonat` to the one holding `upperMonat`: the label of
// period 1, " - ", the label of period 13. No lines when the lower bound is not below the upper one.
QStringList BookedYearRangeLines(const FiscalYearSettings& fy, int lowerMonat, int upperMonat);

// The default from or to period label for the presets VOREINPER and AKTPER, with the labels taken in the fiscal
// year starting in `year`. A current period before the first open period becomes the period after it; the from
// label of the presets other than 1 and 2 is period 1, or the period after the first open one once that is 2 or
// more. Periods beyond 13 are taken as 13.
QString DefaultPeriodLabel(const FiscalYearSettings& fy, int voreinper, int aktper, int year, bool isFrom);

// The open periods of the current fiscal year, one line per period from the first open one to 13:
// style 1 "n (first day)", style 2 "n (last day)", style 3 the period label, any other style
// "n (first day - last day)"; period 13 spans the whole fiscal year.
QStringList OpenPeriodLines(const FiscalYearSettings& fy, int style);
// The same lines as one text, each ended by CR LF.
QString OpenPeriodListText(const FiscalYearSettings& fy, int style);

} // namespace vamo::ktools
