#pragma once
// The sheet of the seasonal factors, pure: the thirteen rows "Periode 01" to "Periode 12" and "Gesamt" as the
// property-sheet grid's Fielddefs text, and the total of the factor texts read by the one parse that also stores
// them (sStrToFloat: a point or the locale's decimal separator is the decimal point, "1.000" is 1).
#include <QString>
#include <QStringList>

namespace vamo::masterdata {

// The field a sheet row shows: "Periode1" .. "Periode12", "Gesamt".
QString seasonalFieldName(int row);
inline constexpr int SeasonalPeriods = 12;

// The Fielddefs of the sheet (the total row read-only).
QStringList seasonalSheetDefs();

// The sum of the factor texts.
double factorTotal(const QStringList& texts);

// A number as the sheet shows it (the shortest text, the locale's decimal separator).
QString factorText(double value);

} // namespace vamo::masterdata
