/*
 * Registers the Ilv, row, Bab, definition-copy, charging, distribution and accrual forms, each
 * family through its own register function.
 */
#include "allocation/AllocationForms.h"
#include "allocation/bab/TKFBAB.h"
#include "allocation/definitions/ChargingForms.h"
#include "allocation/definitions/DefinitionCopy.h"
#include "allocation/definitions/TFAbgrenzung.h"
#include "allocation/definitions/TFVerteilung.h"
#include "allocation/ilv/IlvForms.h"
#include "allocation/rows/TFILVBearbeitung.h"

namespace vamo::allocation {

void registerAllocationForms()
{
    // The static's initialiser runs the lambda on the first call only, so later calls just read
    // `done`.
    static const bool done = [] {
        registerIlvForms();
        registerAllocationRowForms();
        registerBabForms();
        registerDefinitionCopyForm();
        registerChargingForms();
        registerDistributionForms();
        registerAccrualForms();
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
