/*
 * Implements the class model: lookups of named integer constants, conversion of stream values into
 * each kind's canonical form and back, table constructors that fix a property's kind and default,
 * and the registry that resolves inheritance. ComponentRegistry::add copies the base's flattened
 * property list, overlays the class's own properties by name, then applies changed defaults, so a
 * base must be registered before any class derived from it. Class and property names are compared
 * without regard to case throughout. Classes are held in unique_ptrs and replaced in place, so the
 * base pointers kept by derived classes keep pointing at the same objects.
 */
#include "framework/forms/ComponentClass.h"

namespace vamo::forms {

std::optional<QString> PropertyInfo::constantName(qint64 value) const
{
    // Walks the table up to the entry with a null name; a null table yields nothing, and with
    // duplicate values the first entry wins.
    for (const IntConstant* c = constants; c && c->name; ++c)
        if (c->value == value)
            return QString::fromLatin1(c->name);
    return std::nullopt;
}

std::optional<qint64> PropertyInfo::constantValue(const QString& name) const
{
    // Case-insensitive, so "CLBTNFACE" finds clBtnFace.
    for (const IntConstant* c = constants; c && c->name; ++c)
        if (name.compare(QLatin1String(c->name), Qt::CaseInsensitive) == 0)
            return c->value;
    return std::nullopt;
}

namespace {

// Returns the table's own spelling, so identifiers read in any case are stored in the case of the
// table.
std::optional<QString> findIdentifier(const QStringList& identifiers, const QString& name)
{
    for (const QString& id : identifiers)
        if (id.compare(name, Qt::CaseInsensitive) == 0)
            return id;
    return std::nullopt;
}

} // namespace

std::optional<StreamValue> PropertyInfo::normalize(const StreamValue& v) const
{
    switch (kind) {
    // Accepts a plain integer or the name of one of the property's constants.
    case PropertyKind::Integer:
        if (v.is(StreamValue::Integer))
            return v;
        if (v.is(StreamValue::Ident))
            if (auto n = constantValue(v.identName()))
                return StreamValue(*n);
        return std::nullopt;
    case PropertyKind::Float:
        if (v.is(StreamValue::Float))
            return v;
        // An integer read where a float is expected is widened to a float.
        if (v.is(StreamValue::Integer))
            return StreamValue(StreamFloat{double(v.toInt()), 0});
        return std::nullopt;
    case PropertyKind::Boolean:
        // Accepts whatever StreamValue::toBool recognises and rebuilds it as the canonical
        // True/False identifier.
        if (auto b = v.toBool())
            return StreamValue::boolean(*b);
        return std::nullopt;
    case PropertyKind::Enumeration:
        if (v.is(StreamValue::Ident))
            if (auto id = findIdentifier(identifiers, v.identName()))
                return StreamValue::ident(*id);
        return std::nullopt;
    // A single element missing from the table rejects the whole set rather than being dropped.
    case PropertyKind::Set: {
        if (!v.is(StreamValue::Set))
            return std::nullopt;
        QStringList elements;
        for (const QString& e : v.setElements()) {
            auto id = findIdentifier(identifiers, e);
            if (!id)
                return std::nullopt;
            elements << *id;
        }
        return StreamValue::set(elements);
    }
    case PropertyKind::String:
        if (v.is(StreamValue::String))
            return v;
        return std::nullopt;
    case PropertyKind::StringList:
        if (!v.is(StreamValue::List))
            return std::nullopt;
        // Every element must be a string; one non-string rejects the whole list.
        for (const StreamValue& e : v.list())
            if (!e.is(StreamValue::String))
                return std::nullopt;
        return v;
    case PropertyKind::Collection:
        if (v.is(StreamValue::Collection))
            return v;
        return std::nullopt;
    case PropertyKind::Reference:
    case PropertyKind::Event:
        // "nil" in any case becomes the empty identifier, the canonical "none"; any other name is
        // kept as written.
        if (v.is(StreamValue::Ident))
            return v.identName().compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0 ? StreamValue::ident({})
                                                                                          : v;
        return std::nullopt;
    case PropertyKind::Binary:
        if (v.is(StreamValue::Binary))
            return v;
        return std::nullopt;
    }
    // Reached only for a kind value outside the enumeration.
    return std::nullopt;
}

StreamValue PropertyInfo::toStream(const StreamValue& v) const
{
    // The reverse of normalize for integers: a value with a constant is written by name, and any
    // other value stays numeric.
    if (kind == PropertyKind::Integer && v.is(StreamValue::Integer))
        if (auto name = constantName(v.toInt()))
            return StreamValue::ident(*name);
    return v;
}

// Passing no default leaves defaultValue empty, so the property is always written; when no
// argument is given at all, the default is 0.
PropertyInfo intProperty(const QString& name, std::optional<qint64> deflt, const IntConstant* constants)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Integer;
    if (deflt)
        p.defaultValue = StreamValue(*deflt);
    p.constants = constants;
    return p;
}

PropertyInfo floatProperty(const QString& name, std::optional<double> deflt)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Float;
    if (deflt)
        p.defaultValue = StreamValue(StreamFloat{*deflt, 0});
    return p;
}

// Boolean, enumeration and set properties always get a default.
PropertyInfo boolProperty(const QString& name, bool deflt)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Boolean;
    p.defaultValue = StreamValue::boolean(deflt);
    return p;
}

PropertyInfo enumProperty(const QString& name, const QStringList& identifiers, const QString& deflt)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Enumeration;
    p.identifiers = identifiers;
    p.defaultValue = StreamValue::ident(deflt);
    return p;
}

PropertyInfo setProperty(const QString& name, const QStringList& identifiers, const QStringList& deflt)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Set;
    p.identifiers = identifiers;
    p.defaultValue = StreamValue::set(deflt);
    return p;
}

// The default is the empty string unless std::nullopt is passed.
PropertyInfo stringProperty(const QString& name, std::optional<QString> deflt)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::String;
    if (deflt)
        p.defaultValue = StreamValue(*deflt);
    return p;
}

// String lists, collections and binaries default to an empty value of their kind.
PropertyInfo stringListProperty(const QString& name)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::StringList;
    p.defaultValue = StreamValue(StreamList{});
    return p;
}

PropertyInfo collectionProperty(const QString& name, const ClassInfo* itemClass)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Collection;
    p.itemClass = itemClass;
    p.defaultValue = StreamValue(StreamCollection{});
    return p;
}

// References and events default to the empty identifier, meaning none.
PropertyInfo referenceProperty(const QString& name)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Reference;
    p.defaultValue = StreamValue::ident({});
    return p;
}

PropertyInfo eventProperty(const QString& name, PropertyInfo::EventBinder binder)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Event;
    p.defaultValue = StreamValue::ident({});
    p.bindEvent = std::move(binder);
    return p;
}

PropertyInfo binaryProperty(const QString& name)
{
    PropertyInfo p;
    p.name = name;
    p.kind = PropertyKind::Binary;
    p.defaultValue = StreamValue(StreamBinary{});
    return p;
}

const PropertyInfo* ClassInfo::property(const QString& propertyName) const
{
    const int i = propertyIndex(propertyName);
    // An index of -1 means not found and becomes nullptr.
    return i < 0 ? nullptr : &all[size_t(i)];
}

int ClassInfo::propertyIndex(const QString& propertyName) const
{
    // A linear search over the flattened list, so inherited properties are found as well.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name.compare(propertyName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool ClassInfo::inherits(const QString& className) const
{
    // The class itself counts, so every class inherits its own name.
    for (const ClassInfo* c = this; c; c = c->base)
        if (c->name.compare(className, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const ClassInfo& ComponentRegistry::add(ClassInfo info)
{
    if (!info.baseName.isEmpty()) {
        info.base = find(info.baseName);
        if (!info.base)
            throw EVamo(QStringLiteral("Basisklasse %1 von %2 ist nicht registriert").arg(info.baseName, info.name));
        // Copying the base's flattened list puts the inherited properties first, in the base's
        // order.
        info.all = info.base->all;
    } else {
        info.base = nullptr;
        info.all.clear();
    }
    // An own property with an inherited name replaces that entry in place and keeps its position;
    // new names are appended.
    for (PropertyInfo& p : info.properties) {
        auto it = std::find_if(info.all.begin(), info.all.end(), [&](const PropertyInfo& q) {
            return q.name.compare(p.name, Qt::CaseInsensitive) == 0;
        });
        if (it != info.all.end())
            *it = p;
        else
            info.all.push_back(p);
    }
    // Applied after the own properties, so these defaults also override the defaults of own
    // properties; a name matching no property is ignored.
    for (const auto& [name, value] : info.defaults)
        for (PropertyInfo& q : info.all)
            if (q.name.compare(name, Qt::CaseInsensitive) == 0)
                q.defaultValue = value;
    const QString key = info.name.toUpper();
    // Re-registering a name overwrites the existing ClassInfo in place, so pointers already handed
    // out stay on the same object.
    if (ClassInfo* existing = byName_.value(key)) {
        *existing = std::move(info);
        return *existing;
    }
    classes_.push_back(std::make_unique<ClassInfo>(std::move(info)));
    byName_.insert(key, classes_.back().get());
    return *classes_.back();
}

const ClassInfo* ComponentRegistry::find(const QString& className) const
{
    return byName_.value(className.toUpper());
}

QStringList ComponentRegistry::classNames() const
{
    QStringList names;
    // In the order the classes were first registered.
    for (const auto& c : classes_)
        names << c->name;
    return names;
}

} // namespace vamo::forms
