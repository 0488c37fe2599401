#pragma once
// The built-in default menu: used when the operator group has no menu (the lines are appended to the settings
// list "Menue").
#include <QStringList>

namespace vamo::menu {

// "[Menue]" followed by the default [MENUE] lines in their order.
const QStringList& defaultMenuLines();

} // namespace vamo::menu
