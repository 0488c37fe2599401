#include "postings/PostingsForms.h"
#include "postings/closing/ClosingForms.h"
#include "postings/journal/JournalForms.h"
#include "postings/plan/PlanForms.h"

namespace vamo::postings {

void registerPostingsForms()
{
    static const bool done = [] {
        plan::registerPlanForms();
        registerJournalForms();
        closing::registerClosingForms();
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings
