#include "framework/core/KeyState.h"

#include "framework/core/Helpers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

// A press passed on by a control, told apart from the user's own.
class ForwardedKeyEvent : public QKeyEvent {
public:
    using QKeyEvent::QKeyEvent;
};

} // namespace

KeyState::KeyState(QObject* parent) : QObject(parent) { parent->installEventFilter(this); }

KeyState* KeyState::instance()
{
    static QPointer<KeyState> tracker;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (!tracker || tracker->parent() != app)
        tracker = new KeyState(app); // owned by the application
    return tracker;
}

bool KeyState::isDown(Qt::Key key) const
{
    // Modifier keys pressed before the application had the focus are known to the window system only.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        switch (key) {
        case Qt::Key_Shift:
            return mods.testFlag(Qt::ShiftModifier) || down_.contains(key);
        case Qt::Key_Control:
            return mods.testFlag(Qt::ControlModifier) || down_.contains(key);
        case Qt::Key_Alt:
            return mods.testFlag(Qt::AltModifier) || down_.contains(key);
        case Qt::Key_Meta:
            return mods.testFlag(Qt::MetaModifier) || down_.contains(key);
        default:
            break;
        }
    }
    return down_.contains(key);
}

bool KeyState::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!dynamic_cast<const ForwardedKeyEvent*>(event))
            down_.insert(static_cast<QKeyEvent*>(event)->key());
        break;
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            down_.remove(key->key());
        break;
    }
    case QEvent::ApplicationDeactivate:
    case QEvent::WindowBlocked:
        // Releases while another program has the focus never reach us, nor do those a window gets while a modal
        // window (a question) blocks it: the platform drops them.
        down_.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

QKeyEvent* sForwardedKeyPress(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    return new ForwardedKeyEvent(QEvent::KeyPress, key, modifiers);
}

bool sKeyDown(Qt::Key key)
{
    const KeyState* state = KeyState::instance();
    return state && state->isDown(key);
}

void sCheckQuit(QObject* receiver, int eventType)
{
    // Removes every waiting posted event of that type for the receiver (nullptr: for every receiver). Quitting
    // the application is no queued event in Qt, so nothing is ever taken out that would have to be posted again.
    QCoreApplication::removePostedEvents(receiver, eventType);
}
