#pragma once
// The forms of the cost journal, entered into the program's form classes (once; later calls do nothing).

namespace vamo::postings {

void registerJournalForms();

} // namespace vamo::postings
