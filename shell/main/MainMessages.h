#pragma once
// The private messages of the main window, as posted events keeping their message numbers.
#include "framework/forms/TsForm.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QString>

namespace vamo::shell {

constexpr QEvent::Type WM_LOGON = QEvent::Type(QEvent::User + forms::WM_USER + 1);
constexpr QEvent::Type WM_RUNMENUITEM = QEvent::Type(QEvent::User + forms::WM_USER + 18);
constexpr QEvent::Type WM_UPDATESYMBOLLEISTE = QEvent::Type(QEvent::User + forms::WM_USER + 33);

// WM_LOGON: WParam is not read; LParam 1 asks the first logon to submit itself.
class LogonEvent : public QEvent {
public:
    LogonEvent(int wParam, int lParam) : QEvent(WM_LOGON), wParam(wParam), lParam(lParam) {}
    int wParam;
    int lParam;
};

// A menu item as its command runs: the command text (Hint) and Tag by value, so that the command runs even
// when the menu was rebuilt meanwhile, and the item itself while it still exists.
struct MenuItemRef {
    QString command;
    int tag = 0;
    QPointer<QAction> item;

    static MenuItemRef of(QAction* action);
};

class RunMenuItemEvent : public QEvent {
public:
    explicit RunMenuItemEvent(MenuItemRef item) : QEvent(WM_RUNMENUITEM), item(std::move(item)) {}
    MenuItemRef item;
};

} // namespace vamo::shell
