#include "framework/grid/NavBarOverflow.h"

#include <QAction>
#include <QEvent>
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

// Watches the extension button of one tool bar (and goes with it).
class OverflowWatch : public QObject {
public:
    OverflowWatch(QToolBar* bar, QToolButton* extension) : QObject(extension), bar_(bar), extension_(extension)
    {
        extension->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::EnabledChange:
            // The layout disables the button on every pass: the menu holds the hidden buttons after all.
            if (extension_->testAttribute(Qt::WA_Disabled))
                QMetaObject::invokeMethod(extension_, [ext = QPointer<QToolButton>(extension_)] {
                    if (ext)
                        ext->setEnabled(true);
                }, Qt::QueuedConnection);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
            hookMenu();
            break;
        default: break;
        }
        return false;
    }

private:
    // The menu the button opens (the tool bar's own, or one of ours when it has none) is filled as it opens.
    void hookMenu()
    {
        QMenu* menu = extension_->menu();
        if (!menu) {
            menu = new QMenu(extension_);
            extension_->setMenu(menu);
            extension_->setPopupMode(QToolButton::InstantPopup);
        }
        if (menu == hooked_)
            return;
        hooked_ = menu;
        connect(menu, &QMenu::aboutToShow, this, [this, menu] {
            if (bar_)
                fillWithHiddenButtons(menu, bar_);
        });
    }

    QPointer<QToolBar> bar_;
    QToolButton* extension_;
    QPointer<QMenu> hooked_;
};

} // namespace

void installOverflowMenu(QToolBar* bar)
{
    if (auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly))
        new OverflowWatch(bar, extension);
}

} // namespace vamo::grid
