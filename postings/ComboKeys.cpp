/*
 * Moves a TsEdit's selected item for PageDown, PageUp, Home and End, and returns true for these
 * four even when nothing moves, so the caller treats them as handled. Any other key returns false.
 * Past either end, and for End on an empty list, the target stays -1 and nothing is selected.
 */
#include "postings/ComboKeys.h"

#include "framework/controls/TsEdit.h"

namespace vamo::postings {

bool ED_ComboKeyDown(TsEdit& combo, int key)
{
    const int count = int(combo.Items().size());
    const int current = combo.ItemIndex();
    int target = -1;
    switch (key) {
    case Qt::Key_PageDown:
        target = current + 1 < count ? current + 1 : -1;
        break;
    case Qt::Key_PageUp:
        target = current > 0 ? current - 1 : -1;
        break;
    case Qt::Key_Home:
        target = count > 0 ? 0 : -1;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    default:
        return false;
    }
    if (target >= 0 && target != current)
        combo.SelectItem(target);
    return true;
}

} // namespace vamo::postings
