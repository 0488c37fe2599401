#pragma once
// The property sheet of a surcharge definition (K_VERRECH kind "Z", "Gemeinkosten-Zuschlagsatz"): its fixed rows,
// the text a choice row shows for a stored value, and the account kind of a selection row.
#include "allocation/definitions/DefinitionSheet.h"

#include <QChar>

namespace vamo::allocation {

// The 21 rows 201 to 221: percentages, the overhead definition (208) and the direct-cost definition (215).
const std::vector<DefinitionSheetRow>& surchargeSheetRows();

// The line of a choice row's list (yes/no: "JA", "NEIN") that begins with the stored value; for an empty value the
// line that begins with the row's preset, the first line without one; empty for a value that begins no line.
// Other rows show the stored value.
QString surchargeShownValue(int button, const QStringList& list, const QString& preset, const QString& stored);

// The account kind of the selection editor for a field: cost types "A" (sendekoart, refkoart1, refkoart2), cost
// centres "K" (refkst1, refkst2), cost objects "T" (refktr1, refktr2); a null character for any other field.
QChar surchargeSelectionKind(const QString& field);

} // namespace vamo::allocation
