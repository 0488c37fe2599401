#pragma once
// What a lookup or grid button asks before it opens: whether the value it would take into a record may be
// written at all. The form that owns the data set governs its writes (see WriteGate.h) when the data set stores
// what it holds (a table that writes into the database, a memory table its form marks); a refused write would be
// given up by the data set anyway, so the dialog that leads to it does not open and the screen stays as it is.
#include "framework/data/WriteGate.h"

class TDataSet;

namespace vamo::ktools {

// The write that taking a value into the current record makes: an insert for a new record or an empty data set
// (the value appends one), else a change.
vamo::data::WriteKind valueWriteKind(const TDataSet& dataSet);
// True when the owning form's level forbids taking a value into the data set's current record.
bool valueWriteRefused(const TDataSet* dataSet);

} // namespace vamo::ktools
