#pragma once
// Keys of the combo-list edits of the master forms: Page Down / Page Up step to the next / previous item (not
// past the ends), Home and End select the first and last item.
#include <Qt>

namespace vamo::masterdata {

// The item a key selects from the current index of a list of `count` items; -1 when the key selects nothing.
int comboKeyTarget(int key, int index, int count);

} // namespace vamo::masterdata
