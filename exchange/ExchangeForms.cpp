#include "exchange/ExchangeForms.h"

#include "exchange/import/TKDatenImport.h"

namespace vamo::exchange {

void registerExchangeForms()
{
    static const bool done = [] {
        import::registerDatenImportForm();
        return true;
    }();
    (void)done;
}

} // namespace vamo::exchange
