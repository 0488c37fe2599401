#include "converter/steps/StepContext.h"

namespace vamo::converter {

void wireMasterDataSteps(StepOperations&, StepContext&) {}

} // namespace vamo::converter
