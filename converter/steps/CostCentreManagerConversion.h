#pragma once
// The last step of the conversion: the manager names the cost-centre step left in KST.KSTLEITER become persons
// of PERSONAL, each cost centre pointing to its person. And the plan split of the cost types when the client does
// not plan flexibly: every cost type becomes purely fixed.
#include "converter/steps/StepContext.h"

namespace vamo::converter {

bool ConvertCostCentreManagers(StepContext& context);
bool ResetCostTypePlanning(StepContext& context);

} // namespace vamo::converter
