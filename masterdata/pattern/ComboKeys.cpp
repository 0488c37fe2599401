/*
 * Maps Page Down, Page Up, Home and End to the combo-list index they select, or -1 when a key
 * selects nothing.
 */
#include "masterdata/pattern/ComboKeys.h"

namespace vamo::masterdata {

int comboKeyTarget(int key, int index, int count)
{
    if (count <= 0)
        return -1;
    switch (key) {
    // With count 3, Page Down from index 2 gives -1, so the selection does not wrap.
    case Qt::Key_PageDown: return index < count - 1 ? index + 1 : -1;
    case Qt::Key_PageUp: return index > 0 ? index - 1 : -1;
    case Qt::Key_Home: return 0;
    case Qt::Key_End: return count - 1;
    default: return -1;
    }
}

} // namespace vamo::masterdata
