/*
 * Builds every step operation on one context, wiring the master-data steps first and then the
 * value steps.
 */
#include "converter/steps/StepContext.h"

namespace vamo::converter {

StepOperations makeStepOperations(StepContext& context)
{
    StepOperations ops;
    wireMasterDataSteps(ops, context);
    wireValueSteps(ops, context);
    return ops;
}

} // namespace vamo::converter
