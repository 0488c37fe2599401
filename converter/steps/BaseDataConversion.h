#pragma once
// Step 1 of the conversion: the base record of KBASI020.DAT into the definitions FA1 and KO1 of BRQDEF
// (ImportDefinitions) and into the settings row of K_BASIS (ImportBaseData).
#include "converter/steps/StepContext.h"

namespace vamo::converter {

bool ImportDefinitions(StepContext& context, const QString& folder);
bool ImportBaseData(StepContext& context, const QString& folder);

} // namespace vamo::converter
