#include "allocation/AllocationForms.h"
#include "allocation/ilv/IlvForms.h"

namespace vamo::allocation {

void registerAllocationForms()
{
    static const bool done = [] {
        registerIlvForms();
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
