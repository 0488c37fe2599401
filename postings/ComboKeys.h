#pragma once
// The keys of the combo lists in the planning and quantity editors: PageDown selects the next item (nothing at
// the last), PageUp the previous one (nothing at the first), Home the first and End the last item.
class TsEdit;

namespace vamo::postings {

// Handles one of those keys for the combo; answers whether the key was one of them.
bool ED_ComboKeyDown(TsEdit& combo, int key);

} // namespace vamo::postings
