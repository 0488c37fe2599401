#pragma once
// The forms of postings, planning and period closing, entered into the program's form classes (once; later calls do nothing).

namespace vamo::postings {

void registerPostingsForms();

} // namespace vamo::postings
