#include "postings/PostingsForms.h"

#include "postings/plan/PlanForms.h"

namespace vamo::postings {

void registerPostingsForms()
{
    static const bool done = [] {
        plan::registerPlanForms();
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings
