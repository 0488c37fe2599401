#pragma once
// The parts the activity-type and ident-number forms share beyond the master-data pattern: the quantities grid
// and the attachments grid (their mouse and key actions), the names filled into the quantity rows once per load,
// the status bar's hint and the attachments' navigation bar.
#include "masterdata/leistungsarten/QuantityRules.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QEvent;
class QObject;
class QStatusBar;
class QWidget;
class TDataSet;
class TsEdit;
class TMemTable;
class TsTable;
namespace vamo::grid {
class TsGrid;
}

namespace vamo::masterdata::quantitytab {

// Installs the form as event filter of both grids and their viewports.
void watchGrids(QObject* form, grid::TsGrid* quantities, grid::TsGrid* documents);

// What an event of one of the two grids asks for: None (not one of the grids), Pass (a grid's event left to
// the grid), or an action.
enum class GridAction { None, Pass, Overview, ShowAttachment, DeleteAttachment, AddAttachment };
GridAction gridEvent(QObject* watched, QEvent* e, grid::TsGrid* quantities, grid::TsGrid* documents);

// Runs what an event of the two grids asks for: `overview`, or showing, deleting or adding an attachment of
// `record` (a new one under the table and key column). Whether the form takes the event; empty when it is none
// of the grids' events.
std::optional<bool> runGridEvent(QObject* watched, QEvent* e, grid::TsGrid* quantities, grid::TsGrid* documents,
                                 QWidget* owner, TMemTable& attachments, TDataSet& record, const QString& tableName,
                                 const QString& keyColumn, const std::function<void()>& overview);

// The start text of ShowQuantityOverview: activity type, sender, receiver and the range of the two period combos.
QString overviewStart(const QString& leistnr, const QString& ktnr, const QString& empfktnr, const TsEdit& von,
                      const TsEdit& bis);

// Whether a tab shows content of its own: the attachments' tab 3 when the record's ANLAGE is filled.
bool attachmentTabFilled(int tab, const TDataSet& record);

// The attachments' navigation bar: insert and delete go through the data module.
void attachmentButton(QObject* sender, bool& ok, QObject* owner, TMemTable& list, TDataSet& record,
                      const QString& tableName, const QString& keyColumn);

// Unless "Designmodus" is 1 the grid gets the button-face colour.
void buttonFaceUnlessDesigning(grid::TsGrid& grid);

// The hint of the status bar: the texts of its panels joined by CR LF.
void statusHint(QStatusBar& bar);

// The name of a lookup (empty when there is none or no row is found); runs on the form's table.
QString lookupName(TsTable& table, const std::optional<NameLookup>& lookup);

// A value the form computes for each quantity row.
using RowValue = std::function<QString(const TDataSet& row)>;
// The name of the account (or activity type) in a key column of the row.
RowValue nameOfColumn(const QString& keyColumn, const std::function<QString(const QString&)>& nameOf);
// The receiver without its kind letter (column EMPFKSTKTR: "1000" for K1000).
RowValue receiverNumber();

// Writes into every row the value of each (target column, value) pair.
void fillRows(TMemTable& rows, const std::vector<std::pair<QString, RowValue>>& values);

} // namespace vamo::masterdata::quantitytab
