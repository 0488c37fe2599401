#include "postings/PostingsForms.h"

namespace vamo::postings {

void registerPostingsForms()
{
    static const bool done = [] {
        return true;
    }();
    (void)done;
}

} // namespace vamo::postings
