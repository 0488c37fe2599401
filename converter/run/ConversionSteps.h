#pragma once
// The step table of a conversion run: per step its action text, its operations with their abort texts and the
// position of the step bar after it; and the operations of the earlier fiscal years and of the cost-centre managers.
// The standard table names every step of the conversion; its operations are supplied by the conversion steps.
#include <QString>
#include <functional>
#include <vector>

namespace vamo::converter {

// A conversion operation on a source folder: true = done, false = failed (its reason is in the protocol already).
using StepOperation = std::function<bool(const QString& folder)>;

struct StepPart {
    StepOperation run;
    QString abortText; // without the common beginning " => Konvertierung abgebrochen "
};

struct ConversionStep {
    QString actionText;
    std::vector<StepPart> parts;
    int position = 0; // of the step bar after the step
};

struct ConversionStepTable {
    std::vector<ConversionStep> steps;
    // The earlier fiscal years.
    StepOperation importPostings;
    StepOperation exportIlvPostings;
    StepOperation importIdentPostings;
    // The cost-centre managers (last step).
    std::function<bool()> convertCostCentreManagers;
};

// The operations of the conversion steps, by the step that calls them.
struct StepOperations {
    StepOperation importDefinitions, importBaseData;
    StepOperation importCostCentres, importCostObjects, importCostTypes;
    StepOperation importBabLines, importBabCostTypes, importBabSurcharges;
    StepOperation importIdents, importSeasons, importActivityTypes;
    StepOperation importQuantities, importCosts;
    StepOperation importAccountAssignmentKeys, importAccruals, importSurcharges, importAllocations;
    StepOperation importDistributions, importApportionments;
    StepOperation importPostings, exportIlvPostings, importIdentPostings, importImportTables;
    std::function<bool()> convertCostCentreManagers;
};

// The 21 steps of a conversion in their fixed order with their texts and step-bar positions.
ConversionStepTable standardStepTable(const StepOperations& ops);

} // namespace vamo::converter
