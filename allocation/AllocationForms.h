#pragma once
// The forms of allocations and the cost allocation sheet, entered into the program's form classes (once; later calls do nothing).

namespace vamo::allocation {

void registerAllocationForms();

} // namespace vamo::allocation
