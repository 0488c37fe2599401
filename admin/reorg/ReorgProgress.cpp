/*
 * Position 0 resets the bar to 0..maximum, a negative maximum giving 0; -1 advances one step,
 * stopping at the maximum.
 */
#include "admin/reorg/ReorgProgress.h"

#include <QProgressBar>
#include <algorithm>

namespace vamo::reorg {

void ShowReorgProgress(QProgressBar& bar, int position, int maximum)
{
    if (position == 0) {
        bar.setRange(0, std::max(maximum, 0));
        bar.setValue(0);
    } else if (position == -1) {
        bar.setValue(std::min(bar.value() + 1, bar.maximum()));
    }
}

} // namespace vamo::reorg
