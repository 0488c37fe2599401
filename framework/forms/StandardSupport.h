#pragma once
// Internal helpers of the standard class tables.
#include "framework/forms/Component.h"
#include "framework/forms/ControlProps.h"
#include "framework/forms/EventBinding.h"
#include "framework/forms/VclLayout.h"

#include <QListWidget>
#include <QWidget>

namespace vamo::forms::std_classes {

inline QStringList ids(std::initializer_list<const char*> names)
{
    QStringList l;
    for (const char* n : names)
        l << QLatin1String(n);
    return l;
}

inline bool truthy(const StreamValue& v) { return v.toBool().value_or(false); }

template <class W>
W* as(QObject* o) { return qobject_cast<W*>(o); }
template <class W>
const W* as(const QObject* o) { return qobject_cast<const W*>(o); }

// A property kept in the store whose setter re-applies something of the widget.
inline PropertyInfo::Setter reapply(void (*apply)(QWidget*))
{
    return [apply](QObject* o, const StreamValue&) {
        if (auto* w = qobject_cast<QWidget*>(o))
            apply(w);
    };
}

// Creates a widget of class W below the given parent (a QWidget, or nothing) with a design size.
template <class W>
ClassInfo::Factory widgetFactory(int width, int height)
{
    return [width, height](QObject* parent) -> QObject* {
        auto* w = new W(qobject_cast<QWidget*>(parent));
        w->resize(width, height);
        return w;
    };
}

void registerControlBases(ComponentRegistry& r);
void registerSimpleControls(ComponentRegistry& r);
void registerContainers(ComponentRegistry& r);
void registerNonVisual(ComponentRegistry& r);
void registerExtras(ComponentRegistry& r);
void registerTextLists(ComponentRegistry& r);

// The text properties the memo and the rich edit share, in their declaration order: WantReturns, WantTabs,
// WordWrap, Lines and OnChange.
template <class Edit>
void appendTextEditProperties(std::vector<PropertyInfo>& properties)
{
    properties.push_back(boolProperty(QStringLiteral("WantReturns"), true));
    properties.push_back(boolProperty(QStringLiteral("WantTabs"), false));
    properties.push_back(boolProperty(QStringLiteral("WordWrap"), true).setter([](QObject* o, const StreamValue& v) {
        static_cast<Edit*>(o)->setLineWrapMode(truthy(v) ? Edit::WidgetWidth : Edit::NoWrap);
    }));
    properties.push_back(stringListProperty(QStringLiteral("Lines.Strings"))
                             .getter([](const QObject* o) {
                                 const QString text = static_cast<const Edit*>(o)->toPlainText();
                                 return StreamValue::stringList(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
                             })
                             .setter([](QObject* o, const StreamValue& v) {
                                 static_cast<Edit*>(o)->setPlainText(v.toStringList().join(QLatin1Char('\n')));
                             }));
    properties.push_back(eventProperty(QStringLiteral("OnChange"), signalBinder<Edit>("OnChange", &Edit::textChanged)));
}

// The lines of a list box, as its stored Items.Strings.
inline StreamValue listWidgetLines(const QObject* o)
{
    auto* l = static_cast<const QListWidget*>(o);
    QStringList items;
    for (int i = 0; i < l->count(); ++i)
        items << l->item(i)->text();
    return StreamValue::stringList(items);
}

} // namespace vamo::forms::std_classes
