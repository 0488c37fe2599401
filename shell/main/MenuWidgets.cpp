/*
 * Builds the Qt menu bar and main toolbar from menu item definitions and toolbar lines, and finds
 * the built actions again by the command text stored on them. Each menu definition becomes a
 * QAction. An entry with children becomes its submenu's menu action. Each action carries Hint, Tag
 * and ImageIndex as dynamic properties, and its triggered signal goes to the click callback.
 * Lookup by command and the Autostart listing read those properties back. The toolbar build
 * depends on them, so it must follow a menu build: it matches each toolbar line to a menu action
 * and forwards clicks to it. Toolbar actions are marked by object name, so a rebuild removes only
 * its own buttons.
 */
#include "shell/main/MenuWidgets.h"

#include "shell/dispatch/CommandText.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

namespace vamo::shell {

namespace {

// Copies the definition onto the action. Later lookups and the toolbar read Hint and ImageIndex
// back from these properties, not from the definition.
void setItemProperties(QAction* a, const menu::MenuItemDef& item)
{
    a->setProperty("Hint", item.hint);
    a->setProperty("Tag", item.tag);
    a->setProperty("ImageIndex", item.imageIndex);
    // The command text is the program's, not the user's: pointing at the entry shows nothing in the status bar
    // (an empty status tip clears it), as the caption stands in the menu already.
    a->setStatusTip(QString());
    a->setEnabled(item.enabled);
    // An empty shortcut string leaves the action without a key. A filled one is read in the
    // portable, untranslated key notation.
    if (!item.shortcut.isEmpty())
        a->setShortcut(QKeySequence::fromString(item.shortcut, QKeySequence::PortableText));
}

void addItems(QMenu* parent, const QList<menu::MenuItemDef>& items, const MenuClick& click)
{
    for (const menu::MenuItemDef& item : items) {
        // A "-" caption only turns into a separator when the entry has no children; with children
        // it becomes a submenu captioned "-".
        if (item.caption == QLatin1String("-") && item.children.isEmpty()) {
            parent->addSeparator();
            continue;
        }
        QAction* a;
        if (!item.children.isEmpty()) {
            QMenu* sub = parent->addMenu(item.caption);
            addItems(sub, item.children, click);
            // The submenu's own action takes the properties and the connection, so entries that
            // open a submenu can be found and clicked like plain ones.
            a = sub->menuAction();
        } else {
            a = parent->addAction(item.caption);
        }
        setItemProperties(a, item);
        // The action is the connection's context object, so the connection ends when the action is
        // deleted. The callback gets the action, whose properties carry the command.
        QObject::connect(a, &QAction::triggered, a, [a, click] { click(a); });
    }
}

// Yields an empty list for a null action or one without a submenu, which ends the recursion in
// findIn.
QList<QAction*> subItems(const QAction* a) { return a && a->menu() ? a->menu()->actions() : QList<QAction*>{}; }

QAction* findIn(const QList<QAction*>& items, const QString& text, bool byPrefix)
{
    const QString word = commandWordOf(text);
    for (QAction* a : items) {
        if (a->isSeparator())
            continue;
        const QString hint = hintOf(a);
        // By prefix, only the command words are compared, and an item without a command never
        // matches. Otherwise the whole Hint must equal the whole text, ignoring case.
        const bool match = byPrefix ? commandWordOf(hint).compare(word, Qt::CaseInsensitive) == 0 && !hint.isEmpty()
                                    : hint.compare(text, Qt::CaseInsensitive) == 0;
        if (match)
            return a;
        // Depth-first: a non-matching entry's submenu is searched before the next sibling, and the
        // first hit in that order wins.
        if (QAction* found = findIn(subItems(a), text, byPrefix))
            return found;
    }
    return nullptr;
}

} // namespace

void buildMenuBar(QMenuBar* bar, const QList<menu::MenuItemDef>& items, const MenuClick& click)
{
    bar->clear();
    // The menus of the previous build are children of the bar; they go with their items.
    for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete old;
    // At the top level, "-" is not treated as a separator, and an entry without children stays a
    // menu unless it has a command. A heading with no children therefore shows as an empty menu.
    for (const menu::MenuItemDef& item : items) {
        QAction* a;
        // Only an entry with a command and no children becomes a direct, clickable bar action.
        if (item.children.isEmpty() && !item.hint.isEmpty()) {
            a = bar->addAction(item.caption);
        } else {
            QMenu* sub = bar->addMenu(item.caption);
            addItems(sub, item.children, click);
            a = sub->menuAction();
        }
        setItemProperties(a, item);
        QObject::connect(a, &QAction::triggered, a, [a, click] { click(a); });
    }
}

QString hintOf(const QAction* item) { return item ? item->property("Hint").toString() : QString(); }
int tagOf(const QAction* item) { return item ? item->property("Tag").toInt() : 0; }

QAction* findMenuItemByCommand(const QMenuBar* bar, const QString& text, bool byPrefix)
{
    // An empty text or "-" would match separators or command-less entries, so both return no item
    // at once.
    if (!bar || text.isEmpty() || text == QLatin1String("-"))
        return nullptr;
    return findIn(bar->actions(), text, byPrefix);
}

QList<QAction*> autostartItems(const QMenuBar* bar)
{
    const QList<QAction*> top = bar->actions();
    if (top.isEmpty())
        return {};
    // Only the submenus directly under the first bar entry are checked; the first one captioned
    // Autostart wins.
    for (QAction* a : subItems(top.first())) {
        // The accelerator is stripped before comparing, so a caption like "&Autostart" matches
        // too.
        if (!a->menu() || menu::stripAccelerator(a->text()).compare(QLatin1String("Autostart"), Qt::CaseInsensitive) != 0)
            continue;
        QList<QAction*> items;
        // Separators are skipped, but nested submenu actions are returned as they are, not
        // flattened.
        for (QAction* s : a->menu()->actions())
            if (!s->isSeparator())
                items.append(s);
        return items;
    }
    return {};
}

void buildToolBar(QToolBar* toolBar, const QStringList& toolbarLines, const QMenuBar* bar, const MenuClick& click,
                  const IconOf& iconOf)
{
    // Pictures only; a button without a picture shows its caption instead.
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A button's text and tooltip always match. Without an icon provider the icon is empty, and
    // the icon-only style then shows the text.
    const auto show = [&iconOf](QAction* a, const QString& caption, int imageIndex) {
        a->setText(caption);
        a->setToolTip(caption);
        a->setIcon(iconOf ? iconOf(imageIndex) : QIcon());
    };
    // Only buttons from an earlier build carry the RUNTIME_ prefix; any other actions put on the
    // toolbar stay.
    for (QAction* a : toolBar->actions())
        if (a->objectName().startsWith(QLatin1String("RUNTIME_"))) {
            toolBar->removeAction(a);
            // Deleting the action also drops its triggered connection to the old menu item.
            delete a;
        }
    for (int i = 0; i < toolbarLines.size(); ++i) {
        const menu::ToolbarLine line = menu::ToolbarLine::parse(toolbarLines[i]);
        QAction* a = line.isSeparator() ? toolBar->addSeparator() : toolBar->addAction(QString());
        // The index counts separators too, so names follow line positions: lines [A, separator, B]
        // give ToolButton0, ToolButton1 and ToolButton2.
        a->setObjectName(QStringLiteral("RUNTIME_ToolButton") + QString::number(i));
        if (line.isSeparator())
            continue;
        // The line's own command and symbol are stored first, so a button with no matching menu
        // item still keeps both.
        a->setProperty("Hint", line.command);
        a->setProperty("ImageIndex", line.symbol);
        // An exact match of the whole command is tried first. Only then is a match on the command
        // word alone accepted.
        QAction* item = findMenuItemByCommand(bar, line.command, false);
        if (!item)
            item = findMenuItemByCommand(bar, commandWordOf(line.command), true);
        if (!item) {
            // An unmatched button is captioned from the line's hint and gets no click connection,
            // so clicking it does nothing.
            show(a, menu::stripAccelerator(line.hint), line.symbol);
            continue;
        }
        // The enabled state is copied once, at build time; later changes to the menu item do not
        // reach the button.
        a->setEnabled(item->isEnabled());
        a->setProperty("Hint", hintOf(item));
        // The menu item's image index wins unless it is -1. A line symbol of 5 with item index 12
        // gives 12; with item index -1 it stays 5.
        if (item->property("ImageIndex").toInt() != -1)
            a->setProperty("ImageIndex", item->property("ImageIndex"));
        show(a, menu::stripAccelerator(item->text()), a->property("ImageIndex").toInt());
        // A later menu build deletes the old menu items while the button may still exist. The
        // guard then reads null, and the click is dropped instead of passing a deleted action.
        QPointer<QAction> guarded(item);
        QObject::connect(a, &QAction::triggered, a, [guarded, click] {
            if (guarded)
                click(guarded);
        });
    }
}

} // namespace vamo::shell
