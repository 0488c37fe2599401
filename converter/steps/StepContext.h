#pragma once
// What every conversion step works with: the data module (target database, channels, protocol) and the run (its
// fiscal year, the client folder, cancelling). The step operations are wired per group of steps: the base data,
// master records and import tables in one file, the allocation definitions, values and postings in another.
#include "converter/run/ConversionRun.h"
#include "converter/run/ConversionSteps.h"
#include "converter/steps/ValueStepState.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>

namespace vamo::converter {

class TDataModule1;

struct StepContext {
    TDataModule1& dm;
    ConversionRun& run;

    // What the wizard sets before the real run.
    QString operatorName{};   // ED_Bediener: AENDBED, ANLBED and the managers' persons
    QString calculationName = QStringLiteral("Kalkulation 1"); // ED_Kalk: the name of calculation scheme 1
    bool flexPlan = false;    // CB_FlexPlan: the cost types keep their fixed and variable parts
    bool newDatabase = false; // the run created the target database, so its base rows are default data
    // When the steps' record loops last processed pending events (checkCancel).
    QElapsedTimer eventsProcessed{};
    // The record bar of a step (count from 0, total); the wizard processes pending window messages in it.
    std::function<void(int count, int total)> recordProgress{};
    // The action text of the run page.
    std::function<void(const QString& text)> actionText{};
    // The reassignment page of the activity types: shows the staging tables, calls `apply` when the user confirms
    // ("&Zuordnen") and returns when the page is left or the run is cancelled. Without it the proposals are applied
    // at once.
    std::function<void(const std::function<bool()>& apply)> reassignActivities{};
    // The wizard's input of the run (operator, fiscal years and their boxes, imported postings of the current
    // year): set by whoever starts the run, before it starts.
    RunInput input{};
    // Numbering and bookkeeping of the value and definition steps, and the flags the posting steps raise for the
    // import-table step (its fixed definitions).
    ValueStepState values{};
};

// Base data, master records, BAB lines, idents, seasonal keys, activity types, import tables, cost-centre managers.
void wireMasterDataSteps(StepOperations& ops, StepContext& context);
// Quantities, costs, allocation definitions, postings, ident postings.
void wireValueSteps(StepOperations& ops, StepContext& context);

// Every operation of the conversion steps on the given context.
StepOperations makeStepOperations(StepContext& context);

} // namespace vamo::converter
