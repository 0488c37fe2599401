/*
 * Ties notify handlers to components through helper child objects named _vamo_event_ plus the
 * event name. eventContext hands out a fresh context object for signal connections, and
 * qtEventBinder installs an EventHook event filter. Each new binding first deletes the same-named
 * direct child, which ends the earlier binding because Qt drops connections and filters together
 * with their object.
 */
#include "framework/forms/EventBinding.h"

namespace vamo::forms {
namespace {

class EventHook : public QObject {
public:
    EventHook(QObject* component, QEvent::Type type, TNotifyEvent handler)
        : QObject(component), type_(type), handler_(std::move(handler))
    {
        component->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == type_ && handler_)
            handler_(watched);
        // Returns false so the component still handles the event itself after the handler has run.
        return false;
    }

private:
    QEvent::Type type_;
    TNotifyEvent handler_;
};

QString hookName(const QString& eventName) { return QStringLiteral("_vamo_event_") + eventName; }

} // namespace

QObject* eventContext(QObject* component, const QString& eventName)
{
    const QString name = hookName(eventName);
    delete component->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    auto* context = new QObject(component);
    context->setObjectName(name);
    return context;
}

PropertyInfo::EventBinder qtEventBinder(const char* eventName, QEvent::Type type)
{
    return [eventName, type](QObject* component, const std::any& handler) {
        const TNotifyEvent* fn = std::any_cast<TNotifyEvent>(&handler);
        if (!fn)
            return false;
        const QString name = hookName(QLatin1String(eventName));
        delete component->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
        auto* hook = new EventHook(component, type, *fn);
        hook->setObjectName(name);
        return true;
    };
}

} // namespace vamo::forms
