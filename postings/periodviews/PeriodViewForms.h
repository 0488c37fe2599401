#pragma once
// The period views enter the program's form classes under the words the master forms send: "TKKostenProPeriode"
// (costs per period) and "ShowQuantityOverview" (quantities per period). Both are opened modally with a start
// value. Once; later calls do nothing.

namespace vamo::postings::periodviews {

void registerPeriodViewForms();

} // namespace vamo::postings::periodviews
