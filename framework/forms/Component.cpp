/*
 * Keeps a ComponentState for each QObject, stored as a shared_ptr in a dynamic Qt property so that
 * the state lives exactly as long as the object, and reads and writes component properties through
 * it. attachComponentState must run before an object takes part in anything else: objects without
 * a state are skipped by every lookup and property function below. A read prefers the class
 * getter, then the stored value, then the default. A write stores the value first and then applies
 * it through the setter. ownedComponents collects the objects whose stream-parent chain ends at
 * the given root, sorted by creation sequence, and findComponent and streamChildren build on that
 * list.
 */
#include "framework/forms/Component.h"

#include <QObject>
#include <QVariant>
#include <atomic>

// Lets the shared_ptr travel inside a QVariant, which is how the state is attached as a dynamic
// property.
Q_DECLARE_METATYPE(std::shared_ptr<vamo::forms::ComponentState>)

namespace vamo::forms {
namespace {

const char* const kStateProperty = "_vamo_component";
// Atomic, so numbers stay unique and increasing across threads; starting at 1 puts every attached
// state above the default sequence of 0.
std::atomic<quint64> nextSequence{1};

// Last fallback of readProperty when a property has no getter, stored value or default: one empty
// value per kind, in that kind's canonical form.
StreamValue emptyValue(PropertyKind kind)
{
    switch (kind) {
    case PropertyKind::Integer: return StreamValue(qint64(0));
    case PropertyKind::Float: return StreamValue(StreamFloat{});
    case PropertyKind::Boolean: return StreamValue::boolean(false);
    case PropertyKind::Enumeration:
    case PropertyKind::Reference:
    case PropertyKind::Event: return StreamValue::ident({});
    case PropertyKind::Set: return StreamValue::set({});
    case PropertyKind::String: return StreamValue(QString());
    case PropertyKind::StringList: return StreamValue(StreamList{});
    case PropertyKind::Collection: return StreamValue(StreamCollection{});
    case PropertyKind::Binary: return StreamValue(StreamBinary{});
    }
    // Reached only for a kind value outside the enumeration.
    return {};
}

} // namespace

std::optional<StreamValue> ComponentState::value(const QString& propertyName) const
{
    // put upper-cases keys too, so "Caption" and "CAPTION" find the same entry.
    auto it = store.constFind(propertyName.toUpper());
    if (it == store.cend())
        return std::nullopt;
    return *it;
}

ComponentState* componentState(const QObject* obj)
{
    if (!obj)
        return nullptr;
    const QVariant v = obj->property(kStateProperty);
    if (!v.isValid())
        return nullptr;
    // The object's property keeps the shared_ptr alive, so the raw pointer stays valid while the
    // object lives and the property is not replaced.
    return v.value<std::shared_ptr<ComponentState>>().get();
}

ComponentState& attachComponentState(QObject* obj, const ClassInfo& cls, QObject* streamParent)
{
    ComponentState* state = componentState(obj);
    // A second attach keeps the existing sequence and stored values; only the class is replaced.
    if (!state) {
        auto fresh = std::make_shared<ComponentState>();
        state = fresh.get();
        state->sequence = nextSequence++;
        obj->setProperty(kStateProperty, QVariant::fromValue(fresh));
    }
    state->cls = &cls;
    // Set only once, so a name given earlier (a form's own class name) survives re-attachment.
    if (state->streamClassName.isEmpty())
        state->streamClassName = cls.name;
    // A null parent leaves an earlier stream parent in place instead of clearing it.
    if (streamParent)
        state->streamParent = streamParent;
    return *state;
}

StreamValue readProperty(const QObject* obj, const PropertyInfo& p)
{
    // The getter wins over the store, so a value changed directly on the Qt object is what gets
    // read.
    if (p.get)
        return p.get(obj);
    if (const ComponentState* s = componentState(obj))
        if (auto v = s->value(p.name))
            return *v;
    return p.defaultValue ? *p.defaultValue : emptyValue(p.kind);
}

void writeProperty(QObject* obj, const PropertyInfo& p, const StreamValue& value)
{
    // Objects without a state still get the setter applied; the value is stored before the setter
    // runs.
    if (ComponentState* s = componentState(obj))
        s->put(p.name, value);
    if (p.set)
        p.set(obj, value);
}

std::optional<StreamValue> storedOrDefault(const QObject* obj, const QString& propertyName)
{
    const ComponentState* s = componentState(obj);
    if (!s)
        return std::nullopt;
    if (auto v = s->value(propertyName))
        return v;
    // The class default may itself be empty, for properties declared without a default.
    if (s->cls)
        if (const PropertyInfo* p = s->cls->property(propertyName))
            return p->defaultValue;
    return std::nullopt;
}

qint64 storedInt(const QObject* obj, const QString& propertyName, qint64 fallback)
{
    auto v = storedOrDefault(obj, propertyName);
    // A stored value of another type, such as an identifier, yields the fallback.
    return v && v->is(StreamValue::Integer) ? v->toInt() : fallback;
}

bool storedBool(const QObject* obj, const QString& propertyName, bool fallback)
{
    auto v = storedOrDefault(obj, propertyName);
    if (v)
        if (auto b = v->toBool())
            return *b;
    return fallback;
}

QString storedIdent(const QObject* obj, const QString& propertyName)
{
    auto v = storedOrDefault(obj, propertyName);
    return v && v->is(StreamValue::Ident) ? v->identName() : QString();
}

bool setComponentProperty(QObject* obj, const QString& propertyName, const StreamValue& value)
{
    const ComponentState* s = componentState(obj);
    if (!s || !s->cls)
        return false;
    const PropertyInfo* p = s->cls->property(propertyName);
    if (!p)
        return false;
    // For example, an identifier naming an integer constant becomes its integer; when conversion
    // fails nothing is stored or applied.
    auto v = p->normalize(value);
    if (!v)
        return false;
    writeProperty(obj, *p, *v);
    return true;
}

std::optional<StreamValue> componentProperty(const QObject* obj, const QString& propertyName)
{
    const ComponentState* s = componentState(obj);
    if (!s || !s->cls)
        return std::nullopt;
    const PropertyInfo* p = s->cls->property(propertyName);
    if (!p)
        return std::nullopt;
    return readProperty(obj, *p);
}

QList<QObject*> ownedComponents(const QObject* root)
{
    QList<QObject*> result;
    if (!root)
        return result;
    // Components of another root below this one (an embedded form and what it owns) belong to that root.
    const auto rootOf = [](QObject* o) {
        // Caps the walk at 10000 steps, so a cycle of streamParent links still ends.
        int guard = 0;
        for (ComponentState* s = componentState(o); s && s->streamParent && guard < 10000; s = componentState(o), ++guard)
            o = s->streamParent;
        return o;
    };
    // findChildren walks all Qt descendants recursively; the filter keeps only stateful objects
    // whose chain ends at root.
    const QList<QObject*> all = root->findChildren<QObject*>();
    for (QObject* o : all)
        if (componentState(o) && rootOf(o) == root)
            result << o;
    // Dereferencing componentState is valid here because the filter kept only objects that have
    // one; the stable sort puts creation order ahead of Qt child order.
    std::stable_sort(result.begin(), result.end(), [](QObject* a, QObject* b) {
        return componentState(a)->sequence < componentState(b)->sequence;
    });
    return result;
}

QObject* findComponent(const QObject* root, const QString& name)
{
    if (!root || name.isEmpty())
        return nullptr;
    if (root->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return const_cast<QObject*>(root);
    for (QObject* o : ownedComponents(root))
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return o;
    return nullptr;
}

QList<QObject*> streamChildren(const QObject* root, const QObject* parent)
{
    QList<QObject*> result;
    for (QObject* o : ownedComponents(root))
        if (componentState(o)->streamParent == parent)
            result << o;
    return result;
}

} // namespace vamo::forms
