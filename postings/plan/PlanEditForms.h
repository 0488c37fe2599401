#pragma once

namespace vamo::postings::plan {

// Registers the plan editor per account (TFPlanBearbeitung) and its built-in design.
void registerPlanEditForms();

} // namespace vamo::postings::plan
