#include "converter/data/TDataModule1.h"
#include "converter/steps/AllocationDefinitionConversion.h"
#include "converter/steps/CostConversion.h"
#include "converter/steps/PostingConversion.h"
#include "converter/steps/StepContext.h"
#include "converter/steps/ValueStepSupport.h"

namespace vamo::converter {

namespace {

using StepFunction = bool (*)(StepContext&, const QString&);

// A step as an operation of the run: a failure inside it (a refused statement, a file that cannot be written,
// cancelling) goes to the protocol and fails the step, whose transaction the run then rolls back.
StepOperation guarded(StepContext& c, StepFunction step)
{
    return [&c, step](const QString& folder) {
        try {
            return step(c, folder);
        } catch (const std::exception& e) {
            c.dm.LogError(stepMessage(e));
        }
        return false;
    };
}

} // namespace

void wireValueSteps(StepOperations& ops, StepContext& context)
{
    ops.importQuantities = guarded(context, ImportQuantities);
    // After the cost values the numbering of the allocation definitions starts again.
    ops.importCosts = [&context, costs = guarded(context, ImportCosts)](const QString& folder) {
        const bool done = costs(folder);
        context.values.counters = AllocationCounters{};
        return done;
    };
    ops.importAccountAssignmentKeys = guarded(context, ImportAccountAssignmentKeys);
    ops.importAccruals = guarded(context, ImportAccruals);
    ops.importSurcharges = guarded(context, ImportSurcharges);
    ops.importAllocations = guarded(context, ImportAllocations);
    ops.importDistributions = guarded(context, ImportDistributions);
    ops.importApportionments = guarded(context, ImportApportionments);
    ops.importPostings = guarded(context, ImportPostings);
    ops.exportIlvPostings = guarded(context, ExportIlvPostings);
    ops.importIdentPostings = guarded(context, ImportIdentPostings);
}

} // namespace vamo::converter
