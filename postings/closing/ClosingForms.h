#pragma once
// The closing wizards, entered into the program's form classes.

namespace vamo::postings::closing {

void registerClosingForms();

} // namespace vamo::postings::closing
