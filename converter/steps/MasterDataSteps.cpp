// The operations of the base-data, master-record, activity-type, import-table and cost-centre-manager steps.
#include "converter/steps/ActivityTypeConversion.h"
#include "converter/steps/BaseDataConversion.h"
#include "converter/steps/CostCentreManagerConversion.h"
#include "converter/steps/ImportTableConversion.h"
#include "converter/steps/MasterRecordConversion.h"
#include "converter/steps/NumberRanges.h"
#include "converter/steps/StepContext.h"
#include "converter/steps/StepSupport.h"
#include "converter/data/TDataModule1.h"

namespace vamo::converter {

namespace {

// Most master tables are read from this one old file; the bab surcharges, seasons and activity
// types name their own files below.
const QString masterFile = QStringLiteral("KSTAM020.DAT");

} // namespace

void wireMasterDataSteps(StepOperations& ops, StepContext& c)
{
    // master turns a source into a step function. The source is copied into the lambda, while the
    // context is held by reference and must outlive ops.
    const auto master = [&c](MasterRecordSource recordSource) {
        return [&c, recordSource](const QString& folder) { return ImportMasterRecords(c, folder, recordSource); };
    };
    ops.importDefinitions = [&c](const QString& folder) { return ImportDefinitions(c, folder); };
    ops.importBaseData = [&c](const QString& folder) { return ImportBaseData(c, folder); };
    ops.importCostCentres = master({QStringLiteral("KST"), masterFile, 'K', QStringLiteral("KSTNR"), QStringLiteral("BEZEICH1"), 256});
    ops.importCostObjects = master({QStringLiteral("KTR"), masterFile, 'T', QStringLiteral("KTRNR"), QStringLiteral("BEZEICH1"), 256});
    ops.importCostTypes = [&c](const QString& folder) {
        if (!ImportMasterRecords(c, folder, {QStringLiteral("KOART"), masterFile, 'A', QStringLiteral("KOARTNR"), QStringLiteral("BEZEICH1"), 256}))
            return false;
        // Without flexible planning every cost type is wholly fixed; a failure is only logged.
        if (!c.flexPlan)
            ResetCostTypePlanning(c);
        return true;
    };
    ops.importBabLines = [&c](const QString& folder) {
        return ImportBabLines(c, folder, {QStringLiteral("K_BAB"), masterFile, 'G', QStringLiteral("BABNR"), QStringLiteral("BEZEICH"), 256});
    };
    ops.importBabCostTypes =
        master({QStringLiteral("K_BABKOART"), masterFile, 'A', QStringLiteral("KOARTNR"), QStringLiteral("BABNR"), 256});
    ops.importBabSurcharges = master(
        {QStringLiteral("K_BABZUSCH"), QStringLiteral("KPOSI020.DAT"), 'Z', QStringLiteral("KTNR"), QStringLiteral("BABNR"), 128});
    ops.importIdents = master({QStringLiteral("IDENT"), masterFile, 'I', QStringLiteral("IDENTNR"), QStringLiteral("BEZEICH1"), 256});
    ops.importSeasons = [&c](const QString& folder) {
        return ImportSeasons(c, folder, {QStringLiteral("K_SAISON"), QStringLiteral("KSAIS020.DAT"), ' ', QStringLiteral("SAISONNR"), QStringLiteral("BEZEICH"), 100});
    };
    ops.importActivityTypes = [&c](const QString& folder) {
        return ImportActivityTypes(c, folder, {QStringLiteral("K_LEISTUNG"), QStringLiteral("KTABL020.DAT"), 'L', QStringLiteral("LEISTNR"), QStringLiteral("BEZEICH"), 256});
    };
    ops.importImportTables = [&c](const QString& folder) { return ImportImportTables(c, folder); };
    // The last step; then the number ranges of the converted tables move past the converted numbers.
    ops.convertCostCentreManagers = [&c] {
        // If the manager conversion fails, the number ranges are not raised.
        if (!ConvertCostCentreManagers(c))
            return false;
        try {
            // RaiseNumberRanges reports failure by throwing; it is caught here, logged as an
            // error, and the step returns false.
            RaiseNumberRanges(c);
        } catch (const std::exception& e) {
            c.dm.LogError(stepMessage(e));
            return false;
        }
        return true;
    };
}

} // namespace vamo::converter
