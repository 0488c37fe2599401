#pragma once
// The reorganisation's progress steps on a progress bar: position 0 starts a run of `maximum` steps, -1 is one
// step done; other positions leave the bar as it is.
class QProgressBar;

namespace vamo::reorg {

void ShowReorgProgress(QProgressBar& bar, int position, int maximum);

} // namespace vamo::reorg
