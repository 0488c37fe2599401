#pragma once
// The action list of a job and its property sheet: the fields of the list, the choice lists, how a stored value
// is shown, the period presets, the sheet rows built from the list and the list rebuilt from the sheet rows.
// Pure: the database-dependent lists come in through SheetContext.
#include "exchange/import/ClosedPeriods.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TDataSet;
class TFieldDefs;
class TMemTable;

namespace vamo::exchange::jobs {

// The fields of the action list (one record per action, in run order).
void defineActionFields(TFieldDefs& defs);

// The choice lists.
QStringList recordKindList();
QStringList importModeList();
QStringList actionKindList();
QStringList automaticSearchList();
QStringList periodPresetList(int firstOpenPeriod);
QStringList yesNoList();
QStringList ilvFunctionList();
QStringList ilvPostingList();
QStringList outputTargetList();
QStringList exportTableList();

// The line a stored code shows: the first line beginning with it (case-sensitive); an empty code the first line;
// a code that begins no line nothing.
QString codeDisplay(const QStringList& list, const QString& code);
// The text before the first blank.
QString codeOf(const QString& text);

// The fiscal periods a preset gives, from the first open and the current period; nothing for "K" or an unknown
// preset (the stored values stay).
std::optional<std::pair<int, int>> presetPeriods(const QString& preset, int firstOpenPeriod, int currentPeriod);

// Sheet row editors.
enum Editor { EditPlain = 0, EditChoice = 2, EditChoiceEditable = 3, EditButton = 5 };

struct SheetRow {
    int id = 0;
    int parent = 0;
    QString label;
    QString field;
    QString value;
    int button = EditPlain;
    QStringList list;
    bool readOnly = false;
    QString anzeige;
};

struct SheetContext {
    // "<nr> - <name>" lines of the import definitions of a record kind.
    std::function<QStringList(const QString& satzart)> importDefinitions = [](const QString&) { return QStringList(); };
    QStringList importPeriods; // open periods
    QStringList ilvPeriods;    // all periods of all booked years
    QStringList printers;      // "(Standard)" and the installed printers
    // The label of a fiscal period of the current fiscal year.
    std::function<QString(int period)> periodLabel = [](int p) { return QString::number(p); };
    int firstOpenPeriod = 1;
    int currentPeriod = 1;
};

// The rows of the sheet for every action of the list (header row ID n, value rows n * 10000 + k).
std::vector<SheetRow> buildSheet(TDataSet& actions, const SheetContext& context);
// The action list rebuilt from the sheet rows: each header row starts an action, each value row sets its field.
void sheetToActions(const std::vector<SheetRow>& rows, TMemTable& actions);

// The rows after dragging the row `fromId` onto the row `toId` (0: below the last row). A header row takes its
// value rows along and goes before the action of the target row (after the last action for 0); a value row only
// goes onto a header row of another action and then belongs to that action (it follows that action's rows).
// Nothing for a refused move.
std::optional<std::vector<SheetRow>> moveSheetRows(const std::vector<SheetRow>& rows, int fromId, int toId);
// The header ID (action number, from 1) the row `id` has in `rows`; 0 when it is not there.
int actionNumberOf(const std::vector<SheetRow>& rows, int id);

// The rows as the Fielddefs text of the property-sheet grid, and back.
QStringList sheetRowsToFielddefs(const std::vector<SheetRow>& rows);
std::vector<SheetRow> sheetRowsFromTable(TMemTable& sheet);

// The stored value of a sheet value for a field: integers the number before the first blank (empty: no value),
// choice lists the code before the first blank (the printer its whole name), others the text cut to the width.
QString storedValue(const QString& field, bool isInteger, int width, int editor, const QString& value);

// How many times the report plug-in is called for a `Kopien` value (negative: none, empty: once).
int reportCalls(const QString& kopien);

// The period check of import and ILV actions on monat keys: the import run's rule.
using import::checkPeriod;
using import::monatAfterClosing;
using import::PeriodCheck;

} // namespace vamo::exchange::jobs
