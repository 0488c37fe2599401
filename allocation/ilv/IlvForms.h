#pragma once
// The allocation run form TFILVerrechnung, entered into the program's form classes (once).

namespace vamo::allocation {

void registerIlvForms();

} // namespace vamo::allocation
