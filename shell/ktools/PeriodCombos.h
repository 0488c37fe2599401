#pragma once
// The period combos and period texts of the cost forms over the client database: booked years of a table, the
// presets of the client settings (VOREINPER, AKTPER) and the current fiscal year of the data module.
#include "shell/ktools/FiscalYear.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class TsEdit;
class TsDatabase;

namespace vamo::datamodule {
class TDM_Vamo;
}

namespace vamo::ktools {

// The fiscal start years of the first and the last fiscal year holding rows of a table (a closing key counts for
// the fiscal year it closes); nothing when it has none. The table name must be an identifier.
std::optional<std::pair<int, int>> BookedYears(TsDatabase& db, const QString& table, const FiscalYearSettings& fy);

void FillPeriodCombo(datamodule::TDM_Vamo& dm, TsEdit& combo, bool isFrom, const QString& table);
void FillPlanPeriodCombo(datamodule::TDM_Vamo& dm, TsEdit& combo, bool isFrom);
// The labels of all periods of every booked year and of the current fiscal year, as the period combos list them.
QString BookedPeriodsText(const FiscalYearSettings& fy, std::optional<std::pair<int, int>> bookedYears,
                          const QString& separator);
// The same of the years booked in the table, or in K_AUTOBUCH widened by K_MENGEN.
QString BookedPeriodsText(datamodule::TDM_Vamo& dm, const QString& table, const QString& separator);
// One line per booked fiscal year: the label of period 1, " - ", the label of period 13 (lines CR LF ended).
QString BookedYearRangesText(datamodule::TDM_Vamo& dm, const QString& table, int fromMonat, int toMonat);
QString DefaultPeriodLabel(datamodule::TDM_Vamo& dm, bool isFrom);
void FillOpenPeriodCombo(datamodule::TDM_Vamo& dm, TsEdit& combo, int style);
// The open periods as the database's closing date gives them now, not the copy of the logon.
QStringList CurrentOpenPeriodLines(datamodule::TDM_Vamo& dm, int style);
// The open periods of a run's range: read when filled and again each time the list opens, so that a month another
// program closed meanwhile is no longer offered.
void FillOpenPeriodComboReadOnOpening(datamodule::TDM_Vamo& dm, TsEdit& combo, int style);
QString OpenPeriodListText(datamodule::TDM_Vamo& dm, int style);
// The `monat` key of the selected label; 0 when nothing is selected.
int PeriodComboMonat(const TsEdit& combo);
// The code of the selected item (see ComboCode of a text).
QString ComboCode(const TsEdit& combo);

} // namespace vamo::ktools
