#pragma once
// Binders that connect a notify handler (TNotifyEvent) to a Qt signal or to a Qt event of a component. Binding
// the same event again replaces the earlier connection.
#include "framework/forms/FormBuilder.h"

#include <QEvent>

namespace vamo::forms {

// The context object of one event binding of a component (replaced on rebinding); nullptr when `handler` is no
// TNotifyEvent.
QObject* eventContext(QObject* component, const QString& eventName);

template <class Obj, class Signal>
PropertyInfo::EventBinder signalBinder(const char* eventName, Signal signal)
{
    return [eventName, signal](QObject* component, const std::any& handler) {
        const TNotifyEvent* fn = std::any_cast<TNotifyEvent>(&handler);
        auto* obj = qobject_cast<Obj*>(component);
        if (!fn || !obj)
            return false;
        QObject* context = eventContext(component, QLatin1String(eventName));
        QObject::connect(obj, signal, context, [f = *fn, component] { f(component); });
        return true;
    };
}

// Fires on a Qt event of the component (FocusIn for OnEnter, MouseButtonDblClick for OnDblClick, ...).
PropertyInfo::EventBinder qtEventBinder(const char* eventName, QEvent::Type type);

} // namespace vamo::forms
