#include "framework/grid/NavBarOverflow.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

namespace vamo::grid {

namespace {

void fillWithHiddenButtons(QMenu* menu, QToolBar* bar)
{
    menu->clear();
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (!button || !action->isVisible() || !button->isHidden() || button->objectName().isEmpty())
            continue;
        QAction* entry = menu->addAction(button->icon(), button->toolTip());
        entry->setObjectName(button->objectName());
        entry->setEnabled(button->isEnabled());
        QObject::connect(entry, &QAction::triggered, button, [button = QPointer<QToolButton>(button)] {
            if (button)
                button->click();
        });
    }
}

} // namespace

void installOverflowMenu(QToolBar* bar)
{
    auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
    if (!extension)
        return;
    // The extension no longer unfolds the tool bar (which it cannot outside a main window): it opens the menu.
    if (bar->layout())
        extension->disconnect(bar->layout());
    extension->setCheckable(false);
    auto* menu = new QMenu(extension);
    menu->setObjectName(QStringLiteral("OVERFLOW"));
    extension->setMenu(menu);
    extension->setPopupMode(QToolButton::InstantPopup);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, bar] { fillWithHiddenButtons(menu, bar); });
}

} // namespace vamo::grid
