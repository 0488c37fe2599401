#include "converter/steps/StepContext.h"

namespace vamo::converter {

void wireValueSteps(StepOperations&, StepContext&) {}

} // namespace vamo::converter
