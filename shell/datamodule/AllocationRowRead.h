#pragma once
// The read of one assignment row of a calculation for the assignment row editor: the K_VERRTAB row with the
// columns of its allocation definition (K_VERRECH) that the row has not itself; the row's own columns win where
// both tables have one.
#include <QtGlobal>

class TMemTable;
class TsTable;

namespace vamo::datamodule {

// Fills `target` (fields and records replaced) with the row of calculation `kalknr` and number `verrtabnr`;
// no record when there is none. `query` runs the select (its previous statement is closed).
void ReadAllocationRow(TsTable& query, TMemTable& target, qint64 kalknr, qint64 verrtabnr);

} // namespace vamo::datamodule
