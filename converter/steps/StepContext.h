#pragma once
// What every conversion step works with: the data module (target database, channels, protocol) and the run (its
// fiscal year, the client folder, cancelling). The step operations are wired per group of steps: the base data,
// master records and import tables in one file, the allocation definitions, values and postings in another.
#include "converter/run/ConversionSteps.h"

namespace vamo::converter {

class ConversionRun;
class TDataModule1;

struct StepContext {
    TDataModule1& dm;
    ConversionRun& run;
};

// Base data, master records, BAB lines, idents, seasonal keys, activity types, import tables, cost-centre managers.
void wireMasterDataSteps(StepOperations& ops, StepContext& context);
// Quantities, costs, allocation definitions, postings, ident postings.
void wireValueSteps(StepOperations& ops, StepContext& context);

// Every operation of the conversion steps on the given context.
StepOperations makeStepOperations(StepContext& context);

} // namespace vamo::converter
