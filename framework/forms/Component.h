#pragma once
// What the component stream keeps about each live component: its class, the values of properties that have no
// home in the Qt object, the properties and child objects it read but does not know (written back unchanged),
// where it sits in the stream tree, and the names of referenced components and handlers. The state hangs off
// the QObject and dies with it.
#include "framework/forms/ComponentClass.h"

#include <QPointer>
#include <QSize>

namespace vamo::forms {

struct UnknownProperty {
    StreamProperty property;
    QString after; // the property it followed when read (empty: the first)
};

class ComponentState {
public:
    const ClassInfo* cls = nullptr;
    QString streamClassName;                // the class name the stream names (a form's own class name)
    StreamObject::Kind streamKind = StreamObject::Object;
    std::optional<int> streamOrder;          // `[n]` after the class name, kept as read
    QHash<QString, StreamValue> store;      // upper-case property names
    std::vector<UnknownProperty> unknownProperties;
    std::vector<StreamObject> unknownChildren; // objects of classes not registered, kept for writing back
    QPointer<QObject> streamParent;          // the object this one is written inside
    quint64 sequence = 0;                    // creation order, the order children are written in
    QHash<QString, QPointer<QObject>> references; // bound reference targets by upper-case property name

    // Anchor origin: the control's rectangle and its parent's client size when its bounds were last set.
    QRect anchorRect;
    QSize anchorParentSize;
    bool anchorValid = false;

    bool has(const QString& propertyName) const { return store.contains(propertyName.toUpper()); }
    std::optional<StreamValue> value(const QString& propertyName) const;
    void put(const QString& propertyName, const StreamValue& v) { store.insert(propertyName.toUpper(), v); }
};

ComponentState* componentState(const QObject* obj);
// Attaches a fresh state (or gives the existing one, with its class replaced).
ComponentState& attachComponentState(QObject* obj, const ClassInfo& cls, QObject* streamParent = nullptr);

// Reads a property: through its getter, else the stored value, else its default (an empty value of its kind).
StreamValue readProperty(const QObject* obj, const PropertyInfo& p);
// Sets a property from a canonical value (see PropertyInfo::normalize): stores it and applies it.
void writeProperty(QObject* obj, const PropertyInfo& p, const StreamValue& value);
// The stored value of a property, else the property's default in the class of obj, else nothing.
std::optional<StreamValue> storedOrDefault(const QObject* obj, const QString& propertyName);
qint64 storedInt(const QObject* obj, const QString& propertyName, qint64 fallback = 0);
bool storedBool(const QObject* obj, const QString& propertyName, bool fallback = false);
QString storedIdent(const QObject* obj, const QString& propertyName);

// By name with conversion from a stream value; false when the class has no such property or the value does
// not fit.
bool setComponentProperty(QObject* obj, const QString& propertyName, const StreamValue& value);
std::optional<StreamValue> componentProperty(const QObject* obj, const QString& propertyName);

// The components below root (root excluded) in creation order.
QList<QObject*> ownedComponents(const QObject* root);
// A component below root (or root itself) by name, regardless of case.
QObject* findComponent(const QObject* root, const QString& name);
// The components written inside `parent`, in creation order.
QList<QObject*> streamChildren(const QObject* root, const QObject* parent);

} // namespace vamo::forms
