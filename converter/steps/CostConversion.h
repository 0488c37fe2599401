#pragma once
// The old activity quantities (KLART020.DAT) into K_MENGEN and K_LEISTVOR, and the old cost values per period
// (KKOST020.DAT) into K_AUTOBUCH and the plan presets into K_PLANVOR. Lines meeting on one key are summed and
// written by update or insert, so that a second run writes the same rows.
#include "converter/steps/StepContext.h"

#include <QString>

namespace vamo::converter {

bool ImportQuantities(StepContext& c, const QString& folder);
bool ImportCosts(StepContext& c, const QString& folder);

} // namespace vamo::converter
