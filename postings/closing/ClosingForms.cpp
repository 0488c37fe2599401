#include "postings/closing/ClosingForms.h"

#include "postings/closing/TKMonatsabschluss.h"

namespace vamo::postings::closing {

void registerClosingForms() { registerMonthEndForm(); }

} // namespace vamo::postings::closing
