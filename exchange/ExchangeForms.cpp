/*
 * Registers the import and job-management forms once; later calls skip them because a static
 * initializer runs only once.
 */
#include "exchange/ExchangeForms.h"

#include "exchange/import/TKDatenImport.h"
#include "exchange/jobs/TKJobverwaltung.h"

namespace vamo::exchange {

void registerExchangeForms()
{
    static const bool done = [] {
        import::registerDatenImportForm();
        jobs::registerJobverwaltungForm();
        return true;
    }();
    (void)done;
}

} // namespace vamo::exchange
