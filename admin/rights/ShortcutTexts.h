#pragma once
// The shortcut pick list of the menu-entry sheet.
#include <QStringList>

namespace vamo::rights {

// The 83 shortcut texts in the order of the pick list: empty, Ctrl+A to Ctrl+Z, F1 to F12, Ctrl+F1 to Ctrl+F12,
// Shift+F1 to Shift+F12, Ctrl+Shift+F1 to Ctrl+Shift+F12, Ins, Shift+Ins, Ctrl+Ins, Del, Shift+Del, Ctrl+Del,
// Alt+Backspace, Shift+Alt+Backspace; each written as the main window reads shortcut texts (portable form).
const QStringList& shortcutTexts();

} // namespace vamo::rights
