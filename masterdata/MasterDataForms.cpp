#include "masterdata/MasterDataForms.h"

#include "masterdata/kostenstellen/TKKostenstellen.h"

namespace vamo::masterdata {

void registerMasterDataForms()
{
    static const bool done = [] {
        registerKostenstellenForm();
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
