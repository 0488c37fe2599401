#pragma once
// Writes the client's cost centres, cost objects and cost types as the old-generation master file KSTAM020.DAT
// and, beside it, KSTKOART.VKN (the cost types booked per account key). Both are written to new files in the
// target folder and put in place only when both are complete: a failure leaves the earlier files as they were.
#include <QString>

class TsDatabase;

namespace vamo::exchange::kstam {

// Raises EFileError "Datei konnte nicht angelegt werden!" when a file cannot be created or put in place, and the
// data-access layer's errors while reading. Gives the number of master records written.
int ExportKstam(TsDatabase& db, const QString& fileName);

} // namespace vamo::exchange::kstam
