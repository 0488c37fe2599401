#pragma once
// Driving the assignment row editor as the tree and the cost-centre tabs open it: modally, with a start text and
// the calling data set, the editor's window active so that clicks and keys reach its widgets.
#include "allocation/rows/TFILVBearbeitung.h"
#include "tests/client/ClientDb.h"

#include <functional>
#include <memory>

class TMemTable;

namespace vamo::allocation::test {

// Opens the editor, runs `drive` once it shows its record, then closes what is still open (a close question is
// answered as the test's message seam answers it). Returns the editor's return value; `driven` tells whether the
// editor showed a record.
QString driveRowEditor(const QString& start, TDataSet* caller, const std::function<void(TFILVBearbeitung&)>& drive,
                       bool* driven = nullptr);

// The stored assignment row as a calling data set holds it (KALKNR, VERRTABNR, VERRECHNR, KOARTNR, KTNR,
// ABPERIODE, BISPERIODE).
std::unique_ptr<TMemTable> storedAssignmentRow(vamo::test::ClientDb& client, int kalknr, int verrtabnr);

} // namespace vamo::allocation::test
