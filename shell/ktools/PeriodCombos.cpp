/*
 * Fills the period combos of the cost forms and builds their period texts from the client
 * database. SQL reads of a table's MONAT keys, and of the presets VOREINPER and AKTPER, feed the
 * list builders of PeriodLists, and their results go into TsEdit combos. Table names pass through
 * tableName before they are spliced into SQL text. Closing keys (month part 13) need their own
 * handling, because their numeric order differs from the order of time. The open-period combo
 * reads the closing date again on each drop-down and holds the data module by reference, so the
 * module must outlive the combo.
 */
#include "shell/ktools/PeriodCombos.h"

#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/WriteSql.h"
#include "shell/datamodule/ClosingDate.h"
#include "shell/datamodule/SqlRows.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/MonthRange.h"
#include "shell/ktools/PeriodLists.h"
#include "shell/ktools/Periods.h"
#include "shell/ktools/ValueTexts.h"

namespace vamo::ktools {

namespace {

// The name is concatenated into the SQL text, not bound, so it is trimmed, uppercased and refused
// with EVamo unless it is an identifier; " k_mengen " becomes "K_MENGEN".
QString tableName(const QString& table)
{
    const QString t = table.trimmed().toUpper();
    if (!table::writesql::isIdentifier(t))
        throw EVamo(QStringLiteral("Ungültiger Tabellenname: %1").arg(table));
    return t;
}

struct MinMax {
    int min = 0;
    int max = 0;
};

// The smallest key of a table in the order of time (a closing key right after its fiscal year's last month: on a
// July year 202413 comes before 202407) and its largest key; nothing when it has no rows.
std::optional<MinMax> keysInTimeOrder(TsDatabase& db, const QString& table, int fiscalStartMonth)
{
    // VON13 is the smallest key whose month part is 13, found by arithmetic in SQL; the plain
    // min(MONAT) alone would rank a closing key behind the regular months of its calendar year.
    const std::optional<datamodule::SqlRow> row = datamodule::selectFirst(
        db, QStringLiteral("select min(MONAT) VONMON, max(MONAT) BISMON, min(case when MONAT - floor(MONAT / 100) * "
                           "100 = 13 then MONAT end) VON13 from ")
                + tableName(table));
    // Aggregates over an empty table still give one row, with nulls, so a null VONMON means the
    // table has no rows.
    if (!row || row->value(QStringLiteral("VONMON")).isNull())
        return std::nullopt;
    MinMax r{row->value(QStringLiteral("VONMON")).toInt(), row->value(QStringLiteral("BISMON")).toInt()};
    // Only the lower bound is corrected by time order; BISMON stays the numeric maximum.
    if (const QVariant closing = row->value(QStringLiteral("VON13")); !closing.isNull()
        && monthOrder(closing.toInt(), fiscalStartMonth) < monthOrder(r.min, fiscalStartMonth))
        r.min = closing.toInt();
    return r;
}

// The preset period is looked up as a label of the current fiscal year; when the combo does not
// list that label (index -1), the selection is left as it was. Example: VOREINPER 2 as the to
// combo gives period 13.
void preselect(TBasisDefs& defs, TsEdit& combo, const FiscalYearSettings& fy, bool isFrom)
{
    const std::optional<int> p = PresetPeriod(sStrToInt(defs.GetValue(QStringLiteral("VOREINPER"))),
                                              sStrToInt(defs.GetValue(QStringLiteral("AKTPER"))), isFrom);
    if (!p)
        return;
    const int index = int(combo.Items().indexOf(FiscalPeriodLabel(fy, *p, fy.startYear())));
    if (index >= 0)
        combo.SelectItem(index);
}

} // namespace

// Unlike keysInTimeOrder, regular and closing keys are split into four aggregates, and each
// non-null one is mapped to its fiscal start year. On a July year the keys 202407, 202503 and
// 202413 give 2024, 2024 and 2023, so the result is (2023, 2024).
std::optional<std::pair<int, int>> BookedYears(TsDatabase& db, const QString& table, const FiscalYearSettings& fy)
{
    const std::optional<datamodule::SqlRow> row = datamodule::selectFirst(
        db, QStringLiteral("select min(case when mod(MONAT, 100) <> 13 then MONAT end) VONMON, "
                           "max(case when mod(MONAT, 100) <> 13 then MONAT end) BISMON, "
                           "min(case when mod(MONAT, 100) = 13 then MONAT end) VON13, "
                           "max(case when mod(MONAT, 100) = 13 then MONAT end) BIS13 from ")
                + tableName(table));
    // An empty table gives a row of nulls, so keys stays empty and FiscalStartYearsOfKeys returns
    // nothing.
    if (!row)
        return std::nullopt;
    QList<int> keys;
    for (const char* name : {"VONMON", "BISMON", "VON13", "BIS13"})
        if (const QVariant v = row->value(QLatin1String(name)); !v.isNull())
            keys << v.toInt();
    return FiscalStartYearsOfKeys(fy, keys);
}

void FillPeriodCombo(datamodule::TDM_Vamo& dm, TsEdit& combo, bool isFrom, const QString& table)
{
    const FiscalYearSettings fy = dm.FiscalYear();
    // The items must be set before preselect, which searches the new items for the preset label.
    combo.SetItems(PeriodComboLabels(fy, BookedYears(dm.database(), table, fy)));
    preselect(dm.defs(), combo, fy, isFrom);
}

void FillPlanPeriodCombo(datamodule::TDM_Vamo& dm, TsEdit& combo, bool isFrom)
{
    const FiscalYearSettings fy = dm.FiscalYear();
    // Plan combos offer only the 13 labels of the current fiscal year; no booked years are read.
    combo.SetItems(FiscalYearLabels(fy, fy.startYear()));
    preselect(dm.defs(), combo, fy, isFrom);
}

QString BookedPeriodsText(const FiscalYearSettings& fy, std::optional<std::pair<int, int>> bookedYears,
                          const QString& separator)
{
    return PeriodComboLabels(fy, bookedYears).join(separator);
}

QString BookedPeriodsText(datamodule::TDM_Vamo& dm, const QString& table, const QString& separator)
{
    // Any std::exception from reading is replaced by one translated EVamo, so the caller does not
    // see the original message.
    try {
        const FiscalYearSettings fy = dm.FiscalYear();
        std::optional<std::pair<int, int>> years;
        if (!table.trimmed().isEmpty()) {
            years = BookedYears(dm.database(), table, fy);
        } else {
            years = BookedYears(dm.database(), QStringLiteral("K_AUTOBUCH"), fy);
            // Without a table the year ranges of both tables are joined: (2022, 2023) and (2023,
            // 2025) give (2022, 2025); when only K_MENGEN has rows, its range is used alone.
            if (const auto m = BookedYears(dm.database(), QStringLiteral("K_MENGEN"), fy))
                years = years ? std::make_pair(std::min(years->first, m->first), std::max(years->second, m->second))
                              : *m;
        }
        return BookedPeriodsText(fy, years, separator);
    } catch (const std::exception&) {
        throw EVamo(sTranslate(QStringLiteral("Fehler beim Laden aller gebuchten Perioden."),
                               QStringLiteral("ktool_739")));
    }
}

QString BookedYearRangesText(datamodule::TDM_Vamo& dm, const QString& table, int fromMonat, int toMonat)
{
    const FiscalYearSettings fy = dm.FiscalYear();
    std::optional<MinMax> range;
    // Keys are read only when fromMonat is 0; with a given fromMonat and toMonat 0, the upper
    // bound falls back to fy.endMonat.
    if (fromMonat == 0) {
        const int start = fy.startMonth();
        if (!table.trimmed().isEmpty()) {
            range = keysInTimeOrder(dm.database(), table, start);
        } else {
            range = keysInTimeOrder(dm.database(), QStringLiteral("K_AUTOBUCH"), start);
            const std::optional<MinMax> m = keysInTimeOrder(dm.database(), QStringLiteral("K_MENGEN"), start);
            // The table whose smallest key comes first in time supplies both bounds.
            if (m && (!range || monthOrder(m->min, start) < monthOrder(range->min, start)))
                range = m;
        }
    }
    // A read key is widened to the start of its fiscal year. On a July year the minimum 202413
    // gives 202307 and the maximum 202503 gives 202506. With no rows, the current fiscal year's
    // bounds are used.
    const int lower = fromMonat != 0 ? fromMonat : range ? AlignToFiscalYearStart(fy, range->min) : fy.startMonat;
    const int upper = toMonat != 0 ? toMonat : range ? AlignToFiscalYearEnd(fy, range->max) : fy.endMonat;
    QString out;
    for (const QString& line : BookedYearRangeLines(fy, lower, upper))
        out += line + QStringLiteral("\r\n");
    return out;
}

// The presets are read straight from k_basis here, not from the defs that preselect uses; with no
// row the label is empty.
QString DefaultPeriodLabel(datamodule::TDM_Vamo& dm, bool isFrom)
{
    try {
        const FiscalYearSettings fy = dm.FiscalYear();
        const std::optional<datamodule::SqlRow> row =
            datamodule::selectFirst(dm.database(), QStringLiteral("select VOREINPER, AKTPER from k_basis"));
        if (!row)
            return {};
        return ktools::DefaultPeriodLabel(fy, sStrToInt(row->text(QStringLiteral("VOREINPER"))),
                                          sStrToInt(row->text(QStringLiteral("AKTPER"))), fy.startYear(), isFrom);
    } catch (const std::exception&) {
        throw EVamo(sTranslate(QStringLiteral("Fehler beim Laden Perioden Einstellung."),
                               QStringLiteral("vamotools_793")));
    }
}

void FillOpenPeriodCombo(datamodule::TDM_Vamo& dm, TsEdit& combo, int style)
{
    // Uses the fiscal year as the module holds it, without reading the closing date again (compare
    // CurrentOpenPeriodLines).
    combo.SetItems(OpenPeriodLines(dm.FiscalYear(), style));
}

QStringList CurrentOpenPeriodLines(datamodule::TDM_Vamo& dm, int style)
{
    FiscalYearSettings fy = dm.FiscalYear();
    // Only this local copy gets the refreshed first open period.
    fy.firstOpenPeriod = FirstOpenPeriodOrNone(fy, datamodule::RefreshClosingDate(dm.database(), dm.defs()));
    return OpenPeriodLines(fy, style);
}

void FillOpenPeriodComboReadOnOpening(datamodule::TDM_Vamo& dm, TsEdit& combo, int style)
{
    combo.SetItems(CurrentOpenPeriodLines(dm, style));
    // The lambda holds dm by reference and style by value, so dm must stay alive as long as the
    // combo can drop down.
    combo.OnDropDown = [&dm, style](TsCustomEdit* sender) {
        QStringList lines;
        try {
            lines = CurrentOpenPeriodLines(dm, style);
        } catch (const std::exception&) {
            return; // the list stays as it was read before
        }
        // When the lists are equal, nothing is reset and the selection is kept as it is.
        if (lines == sender->Items())
            return;
        // The chosen line stays chosen where the list still offers it; in place of a month closed meanwhile the
        // first open one is chosen, so that the chosen line is always one of the list.
        const bool chosen = sender->ItemIndex() >= 0 && sender->ItemIndex() < sender->Items().size();
        // Example: "3 (...)" is chosen and period 3 was closed meanwhile, so the new lines start
        // at 4; kept is -1 and index 0, the first open period, gets chosen. When nothing was
        // chosen, nothing is chosen afterwards.
        const int kept = chosen ? int(lines.indexOf(sender->Items().at(sender->ItemIndex()))) : -1;
        sender->SetItems(lines);
        if (chosen)
            sender->SelectItem(kept >= 0 ? kept : lines.isEmpty() ? -1 : 0);
    };
}

QString OpenPeriodListText(datamodule::TDM_Vamo& dm, int style)
{
    return ktools::OpenPeriodListText(dm.FiscalYear(), style);
}

int PeriodComboMonat(const TsEdit& combo)
{
    const int i = combo.ItemIndex();
    // An index outside the items, including -1 for no selection, gives 0 rather than reading a
    // label.
    if (i < 0 || i >= combo.Items().size())
        return 0;
    return PeriodLabelToMonat(combo.Items().at(i));
}

QString ComboCode(const TsEdit& combo)
{
    const int i = combo.ItemIndex();
    // As above, no valid selection gives an empty code.
    if (i < 0 || i >= combo.Items().size())
        return {};
    return ComboCode(combo.Items().at(i));
}

} // namespace vamo::ktools
