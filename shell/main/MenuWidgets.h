#pragma once
// The main menu and the toolbar as Qt widgets, built from the plain menu items and the [SYMBOLLEISTE] lines.
// Every item keeps its command text ("Hint"), its rights level ("Tag") and its image index ("ImageIndex") as
// properties.
#include "admin/menu/MenuBuild.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenuBar;
class QToolBar;

namespace vamo::shell {

using MenuClick = std::function<void(QAction*)>;

// Clears the menu bar and fills it with the items; a clicked item calls `click`.
void buildMenuBar(QMenuBar* bar, const QList<menu::MenuItemDef>& items, const MenuClick& click);

QString hintOf(const QAction* item);
int tagOf(const QAction* item);

// FindMenuItemByCommand over the menu bar: the first item, depth-first, whose Hint equals `text` (regardless of
// case), or with byPrefix whose command word equals that of `text`; none for an empty text or "-".
QAction* findMenuItemByCommand(const QMenuBar* bar, const QString& text, bool byPrefix);

// The sub-items of the item captioned "Autostart" (without accelerator, regardless of case) under the first
// entry of the menu bar, separators left out; none when there is no such item.
QList<QAction*> autostartItems(const QMenuBar* bar);

// Rebuilds the run-time buttons ("RUNTIME_ToolButton<n>") of the toolbar from the [SYMBOLLEISTE] lines; a
// button whose command has a menu item runs that item through `click`, any other does nothing. A button shows the
// picture of its image index (`iconOf`), its caption as tooltip, and the caption as text only when it has no
// picture; its command text is kept as the property "Hint".
using IconOf = std::function<QIcon(int imageIndex)>;
void buildToolBar(QToolBar* toolBar, const QStringList& toolbarLines, const QMenuBar* bar, const MenuClick& click,
                  const IconOf& iconOf = {});

} // namespace vamo::shell
