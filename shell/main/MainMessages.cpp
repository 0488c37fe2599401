/*
 * Builds a menu item reference from an action's hint, tag and pointer.
 */
#include "shell/main/MainMessages.h"

#include "shell/main/MenuWidgets.h"

namespace vamo::shell {

MenuItemRef MenuItemRef::of(QAction* action)
{
    return MenuItemRef{hintOf(action), tagOf(action), action};
}

} // namespace vamo::shell
