#pragma once
// The class model of the component stream: per class its published properties (name, kind, default, order),
// how each reads and writes the Qt object behind it, how the class is created and how it takes children.
// Property values travel as StreamValue in the kind's canonical form:
//   Integer: Integer        Float: Float           Boolean: the identifiers True/False
//   Enumeration: an identifier of the table         Set: identifiers of the table
//   String: String          StringList: a List of strings
//   Collection: Collection  Reference and Event: an identifier (component or handler name; empty = none)
//   Binary: Binary
#include "framework/forms/StreamTree.h"

#include <QHash>
#include <QRect>
#include <any>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace vamo::forms {

enum class PropertyKind { Integer, Float, Boolean, Enumeration, Set, String, StringList, Collection, Reference,
                          Event, Binary };

struct ClassInfo;

// A named integer constant of an integer property (clBtnFace, crHandPoint, DEFAULT_CHARSET).
struct IntConstant {
    const char* name;
    qint64 value;
};

struct PropertyInfo {
    using Getter = std::function<StreamValue(const QObject*)>;
    using Setter = std::function<void(QObject*, const StreamValue&)>;
    using StoredTest = std::function<bool(const QObject*)>;
    // Connects a handler (as registered with the handler table) to the event; false when its type does not fit.
    using EventBinder = std::function<bool(QObject* component, const std::any& handler)>;
    // Applies a bound component reference (nullptr to clear).
    using ReferenceApplier = std::function<void(QObject* component, QObject* target)>;

    QString name; // dotted for sub-object properties (Font.Height, Constraints.MinWidth)
    PropertyKind kind = PropertyKind::Integer;
    std::optional<StreamValue> defaultValue; // none: always written
    QStringList identifiers;                 // enumeration and set elements
    const IntConstant* constants = nullptr;  // integer constants, ended by {nullptr, 0}
    const ClassInfo* itemClass = nullptr;    // the item properties of a collection
    // Without getter and setter the value lives only in the component's property store.
    Getter get;
    Setter set;
    StoredTest stored;   // written only when this holds (Font.* only without ParentFont)
    bool writeWhenPresent = false; // written exactly when the component holds a value, default or not
    EventBinder bindEvent;
    ReferenceApplier applyReference;

    // Fluent helpers for the class tables.
    PropertyInfo& def(StreamValue v) { defaultValue = std::move(v); return *this; }
    PropertyInfo& getter(Getter g) { get = std::move(g); return *this; }
    PropertyInfo& setter(Setter s) { set = std::move(s); return *this; }
    PropertyInfo& storedIf(StoredTest t) { stored = std::move(t); return *this; }
    PropertyInfo& onEvent(EventBinder b) { bindEvent = std::move(b); return *this; }
    PropertyInfo& onReference(ReferenceApplier a) { applyReference = std::move(a); return *this; }
    PropertyInfo& items(const ClassInfo* cls) { itemClass = cls; return *this; }
    PropertyInfo& keptAsRead() { writeWhenPresent = true; return *this; }

    // The constant's name for a value (first match), or nothing.
    std::optional<QString> constantName(qint64 value) const;
    std::optional<qint64> constantValue(const QString& name) const;

    // Converts a value read from a stream into the canonical form of this property; nothing when it does not
    // fit (the caller reports it and keeps the property as unknown).
    std::optional<StreamValue> normalize(const StreamValue& v) const;
    // The value as written: integer constants by name.
    StreamValue toStream(const StreamValue& v) const;
};

// Property table constructors.
PropertyInfo intProperty(const QString& name, std::optional<qint64> deflt = 0, const IntConstant* constants = nullptr);
PropertyInfo floatProperty(const QString& name, std::optional<double> deflt = 0.0);
PropertyInfo boolProperty(const QString& name, bool deflt);
PropertyInfo enumProperty(const QString& name, const QStringList& identifiers, const QString& deflt);
PropertyInfo setProperty(const QString& name, const QStringList& identifiers, const QStringList& deflt);
PropertyInfo stringProperty(const QString& name, std::optional<QString> deflt = QString());
PropertyInfo stringListProperty(const QString& name);
PropertyInfo collectionProperty(const QString& name, const ClassInfo* itemClass);
PropertyInfo referenceProperty(const QString& name);
PropertyInfo eventProperty(const QString& name, PropertyInfo::EventBinder binder = {});
PropertyInfo binaryProperty(const QString& name);

struct ClassInfo {
    using Factory = std::function<QObject*(QObject* parent)>;
    using ChildInserter = std::function<void(QObject* container, QObject* child)>;
    using ClientRect = std::function<QRect(const QWidget* container)>;
    using LoadedHook = std::function<void(QObject* component)>;
    using ScaleHook = std::function<void(QObject* component, int newZoom, int oldZoom)>;

    QString name;
    QString baseName;                     // the class it derives from (registered before it), empty for roots
    std::vector<PropertyInfo> properties; // own properties; a name of the base replaces the base's entry
    std::vector<std::pair<QString, StreamValue>> defaults; // changed defaults of inherited properties
    Factory create;                       // none: abstract, cannot be created by name
    bool visual = false;                  // a control (QWidget) rather than a component owned by the form
    ChildInserter insertChild;            // takes children other than by plain parenting (pages, menu items)
    ClientRect clientRect;                // where aligned children go (default: the whole widget)
    LoadedHook loaded;                    // after all properties and references of a tree were set
    ScaleHook scaled;                     // scales what geometry and font do not cover (panel widths)

    // Filled by the registry: base first, own properties after.
    std::vector<PropertyInfo> all;
    const ClassInfo* base = nullptr;

    const PropertyInfo* property(const QString& propertyName) const; // case-insensitive
    int propertyIndex(const QString& propertyName) const;
    bool inherits(const QString& className) const;
};

// Component classes known by name. Registration order matters only in that a base comes before the classes
// derived from it. Adding a class is one `add` call with a factory and a property table.
class ComponentRegistry {
public:
    ComponentRegistry() = default;
    ComponentRegistry(const ComponentRegistry&) = delete;
    ComponentRegistry& operator=(const ComponentRegistry&) = delete;

    // Registers (or replaces) a class; throws EVamo when its base is not registered.
    const ClassInfo& add(ClassInfo info);
    const ClassInfo* find(const QString& className) const;
    QStringList classNames() const;

private:
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    QHash<QString, ClassInfo*> byName_; // upper-case names
};

// The registry of the running program: the standard classes are registered on first use; subsystems add
// theirs (data sets, edits, grids) through `add`.
ComponentRegistry& componentClasses();

} // namespace vamo::forms
