#include "postings/PostingsForms.h"
#include "postings/journal/JournalForms.h"

namespace vamo::postings {

void registerPostingsForms()
{
    static const bool done = [] {
        registerJournalForms();
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings
