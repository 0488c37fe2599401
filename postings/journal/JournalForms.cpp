/*
 * Registers the journal form and then the ident journal form, each through its own registration
 * function.
 */
#include "postings/journal/JournalForms.h"

#include "postings/ident/TFKIdentBuchen.h"
#include "postings/journal/TFKBuchen.h"

namespace vamo::postings {

void registerJournalForms()
{
    journal::registerJournalForm();
    ident::registerIdentJournalForm();
}

} // namespace vamo::postings
