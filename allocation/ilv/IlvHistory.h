#pragma once
// The history of the allocation runs: the list of archived protocols as a data-set text in M1 of the BRQDEF row
// "KIV"/"ILV".
#include <QString>

class TsDatabase;

namespace vamo::allocation {

// The stored list; empty when the row or its text is missing.
QString readIlvHistory(TsDatabase& db);
// Stores the list with one statement (the row is created when it is missing).
void writeIlvHistory(TsDatabase& db, const QString& text);

} // namespace vamo::allocation
