#pragma once
// The forms of the plan costs per period: the editor "TKPeriodenPlanung" and the presets "TPlanVoreinstellungen",
// entered into the program's form classes with their built-in designs (once; later calls do nothing).

namespace vamo::postings::plan {

void registerPlanForms();

} // namespace vamo::postings::plan
