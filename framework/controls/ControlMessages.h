#pragma once
// The window messages of the data-aware controls, as posted events that keep their numbers.
#include <QEvent>

namespace vamo::controls {

constexpr int kWmUser = 0x400;
constexpr QEvent::Type WM_EDITBUTTON = QEvent::Type(QEvent::User + kWmUser + 114);
constexpr QEvent::Type WM_COMBOCHANGE = QEvent::Type(QEvent::User + kWmUser + 115);
constexpr QEvent::Type WM_COMBOAPPLY = QEvent::Type(QEvent::User + kWmUser + 116);

} // namespace vamo::controls
