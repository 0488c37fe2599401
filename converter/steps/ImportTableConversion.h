#pragma once
// Step 21 of the conversion: the import definitions of BASIS.INI (section "vamo5890") and the fixed definitions
// of the converted postings into K_IMPORT. Only the keys (SATZART, IMPORTNR) written here are replaced; the
// client's other definitions stay. A key that this step already wrote is not written twice: a later definition
// on it is skipped with a protocol line.
#include "converter/steps/StepContext.h"

namespace vamo::converter {

bool ImportImportTables(StepContext& context, const QString& folder);

} // namespace vamo::converter
