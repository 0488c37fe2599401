#pragma once
// The charging and surcharge definition forms, entered into the program's form classes with their built-in
// designs (once; later calls do nothing).

namespace vamo::allocation {

// Registers "TFVerrechnung" and "TFZuschlag".
void registerChargingForms();

} // namespace vamo::allocation
