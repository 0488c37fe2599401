#include "allocation/AllocationForms.h"

namespace vamo::allocation {

void registerAllocationForms()
{
    static const bool done = [] {
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
