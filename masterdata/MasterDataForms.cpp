#include "masterdata/MasterDataForms.h"

namespace vamo::masterdata {

void registerMasterDataForms()
{
    static const bool done = [] {
        return true;
    }();
    (void)done;
}

} // namespace vamo::masterdata
