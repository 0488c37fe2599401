#pragma once
// What every conversion step works with: the data module (target database, channels, protocol) and the run (its
// fiscal year, the client folder, cancelling). The step operations are wired per group of steps: the base data,
// master records and import tables in one file, the allocation definitions, values and postings in another.
#include "converter/run/ConversionRun.h"
#include "converter/run/ConversionSteps.h"
#include "converter/steps/ValueStepState.h"

namespace vamo::converter {

class TDataModule1;

struct StepContext {
    TDataModule1& dm;
    ConversionRun& run;
    // The wizard's input of the run (operator, fiscal years and their boxes, imported postings of the current
    // year): set by whoever starts the run, before it starts.
    RunInput input{};
    // Numbering and bookkeeping of the value and definition steps.
    ValueStepState values{};
};

// Base data, master records, BAB lines, idents, seasonal keys, activity types, import tables, cost-centre managers.
void wireMasterDataSteps(StepOperations& ops, StepContext& context);
// Quantities, costs, allocation definitions, postings, ident postings.
void wireValueSteps(StepOperations& ops, StepContext& context);

// Every operation of the conversion steps on the given context.
StepOperations makeStepOperations(StepContext& context);

} // namespace vamo::converter
