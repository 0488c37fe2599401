#include "postings/journal/JournalForms.h"

#include "postings/journal/TFKBuchen.h"

namespace vamo::postings {

void registerJournalForms() { journal::registerJournalForm(); }

} // namespace vamo::postings
