#pragma once
// The check of a committed cell of the journal grid: completes and checks the text of a cell by the column's
// field, asks the operator where a rule needs an answer, opens the column's lookup where the key is unknown, and
// tells the grid whether to write the text, the value, nothing (handled) or to refuse the entry (the cell stays
// open and the field keeps its old value). Messages go through sMessageDlg.
#include "shell/datamodule/MasterStatus.h"
#include "shell/ktools/FiscalYear.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace vamo::postings::journal {

// What the check reads and calls: the row being edited, the client settings and the services of the data
// module and the grid.
struct CellCheckContext {
    ktools::FiscalYearSettings fiscalYear;
    int aktper = 0;       // setting "AKTPER"
    QDate abgerechBis;    // setting "AbgerechBis"; invalid for none

    std::function<QString(const QString& field)> rowField;                  // the row's value as text
    std::function<void(const QString& field, const QString& text)> setRowField;
    std::function<datamodule::MasterStatus(const QString& kstnr, const QString& date)> checkCostCentre;
    std::function<datamodule::MasterStatus(const QString& ktrnr, const QString& date)> checkCostObject;
    std::function<datamodule::MasterStatus(const QString& koartnr)> checkCostType;
    std::function<QString(const QString& koartnr)> costTypeSide; // KOART.KZSH of the cost type
    std::function<void(const QString& field)> openLookup;         // the lookup of the column of that field
    std::function<void()> switchToPeriod13;                       // selects period 13 (setting and K_BASIS)
};

// The cell being committed: the text typed and the value the grid would write; `useText` tells the grid to write
// the text (else the value), `handled` that the field needs no writing.
struct CellEdit {
    QString text;
    QString value;
    bool useText = false;
    bool handled = false;
};

enum class CellResult { Accepted, Refused };

// A number as the text a number field takes back exactly (all its digits, the process decimal separator).
QString exactNumberText(double value);

// A number the row holds, read as a typed number; 0 for an empty text or one that is no number.
double rowNumber(const QString& text);

// The amount or quantity typed into a cell ("1.234,50", "-5"; an empty text is 0). A text that is no finite number
// is refused as a number field refuses it: the operator is told, the cell is handled and keeps the text to be
// corrected, and nothing is answered.
std::optional<double> typedCellNumber(CellEdit& edit);

// Runs the check of the field's column (names compared without regard to case); other fields pass.
CellResult checkCell(const QString& fieldName, CellEdit& edit, const CellCheckContext& ctx);

} // namespace vamo::postings::journal
