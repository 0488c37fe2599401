// The data-set classes as stored designs name them: the memory table TkbmMemTable and the data source
// TDataSource, with their published properties, so that forms and form resources holding them can be read.
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/forms/DataClasses.h"
#include "framework/forms/EventBinding.h"

namespace vamo::forms {
namespace {

// Casts used by every accessor of TkbmMemTable; qobject_cast yields nullptr for any other object.
TMemTable* table(QObject* o) { return qobject_cast<TMemTable*>(o); }
const TMemTable* table(const QObject* o) { return qobject_cast<const TMemTable*>(o); }

// The type names from ftUnknown through ftWideMemo in value order, used as the allowed identifiers
// of DataType.
QStringList fieldTypeNames()
{
    QStringList names;
    for (int t = ftUnknown; t <= ftWideMemo; ++t)
        names << fieldTypeName(TFieldType(t));
    return names;
}

// Name and DataType are always written. Precision and Size are written only when non-zero, and
// Attributes only as [faRequired] when Required. Example: a required field of size 20 with
// precision 0 gives Name, DataType, Size 20 and Attributes.
StreamCollection fieldDefsToStream(const TFieldDefs& defs)
{
    StreamCollection items;
    for (const TFieldDef& d : defs) {
        StreamItem item;
        item.properties.push_back({QStringLiteral("Name"), StreamValue(d.Name), 0});
        item.properties.push_back({QStringLiteral("DataType"), StreamValue::ident(fieldTypeName(d.DataType)), 0});
        if (d.Precision != 0)
            item.properties.push_back({QStringLiteral("Precision"), StreamValue(qint64(d.Precision)), 0});
        if (d.Size != 0)
            item.properties.push_back({QStringLiteral("Size"), StreamValue(qint64(d.Size)), 0});
        if (d.Required)
            item.properties.push_back({QStringLiteral("Attributes"), StreamValue::set({QStringLiteral("faRequired")}), 0});
        items.push_back(std::move(item));
    }
    return items;
}

// Replaces the table's field definitions: the old list is cleared first, so an empty collection
// leaves the table without fields.
void fieldDefsFromStream(TMemTable* t, const StreamCollection& items)
{
    TFieldDefs& defs = t->FieldDefs();
    defs.Clear();
    for (const StreamItem& item : items) {
        TFieldDef d;
        // Names match case-insensitively, and a value of the wrong kind is skipped, keeping the
        // TFieldDef default. Size is clamped to 0..1048576 and Precision to 0..64, so a Size of
        // 5000000 becomes 1048576.
        for (const StreamProperty& p : item.properties) {
            const QString& n = p.name;
            if (n.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::String))
                d.Name = p.value.toString();
            else if (n.compare(QLatin1String("DataType"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::Ident))
                d.DataType = fieldTypeFromName(p.value.identName());
            else if (n.compare(QLatin1String("Size"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::Integer))
                d.Size = int(std::clamp<qint64>(p.value.toInt(), 0, 1 << 20));
            else if (n.compare(QLatin1String("Precision"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::Integer))
                d.Precision = int(std::clamp<qint64>(p.value.toInt(), 0, 64));
            else if (n.compare(QLatin1String("Attributes"), Qt::CaseInsensitive) == 0 && p.value.is(StreamValue::Set))
                d.Required = p.value.setElements().contains(QStringLiteral("faRequired"), Qt::CaseInsensitive);
        }
        // Items without a name are dropped. A name that IndexOf already finds keeps its first
        // definition, so later duplicates are ignored.
        if (d.Name.isEmpty() || defs.IndexOf(d.Name) >= 0)
            continue;
        defs.Add(d.Name, d.DataType, d.Size, d.Required);
        // Add takes no precision, so it is set on the entry just appended, which is the last one.
        defs[defs.Count() - 1].Precision = d.Precision;
    }
}

void registerMemTable(ComponentRegistry& r)
{
    // No create function is given for TFieldDef; it serves as the item class of the FieldDefs
    // collection below.
    ClassInfo fieldDef;
    fieldDef.name = QStringLiteral("TFieldDef");
    fieldDef.properties = {
        stringProperty(QStringLiteral("Name")),
        setProperty(QStringLiteral("Attributes"), {QStringLiteral("faHiddenCol"), QStringLiteral("faReadonly"),
                                                   QStringLiteral("faRequired"), QStringLiteral("faLink"),
                                                   QStringLiteral("faUnNamed"), QStringLiteral("faFixed")}, {}),
        enumProperty(QStringLiteral("DataType"), fieldTypeNames(), QStringLiteral("ftUnknown")),
        intProperty(QStringLiteral("Precision")),
        intProperty(QStringLiteral("Size")),
    };
    // The address returned by add goes to collectionProperty, so the item class must be registered
    // before the table class that refers to it.
    const ClassInfo* fieldDefClass = &r.add(std::move(fieldDef));

    ClassInfo info;
    info.name = QStringLiteral("TkbmMemTable");
    info.create = [](QObject* parent) -> QObject* { return new TkbmMemTable(parent); };
    // Each getter and setter works on the live TMemTable through table(). Filtered and ReadOnly
    // read a non-boolean value as False.
    info.properties = {
        storedActiveProperty(),
        stringProperty(QStringLiteral("Filter"))
            .getter([](const QObject* o) { return StreamValue(table(o)->Filter()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetFilter(v.toString()); }),
        boolProperty(QStringLiteral("Filtered"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(table(o)->Filtered()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetFiltered(v.toBool().value_or(false)); }),
        collectionProperty(QStringLiteral("FieldDefs"), fieldDefClass)
            .getter([](const QObject* o) { return StreamValue(fieldDefsToStream(table(o)->FieldDefs())); })
            .setter([](QObject* o, const StreamValue& v) { fieldDefsFromStream(table(o), v.collection()); }),
        stringProperty(QStringLiteral("IndexFieldNames"))
            .getter([](const QObject* o) { return StreamValue(table(o)->IndexFieldNames()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetIndexFieldNames(v.toString()); }),
        stringProperty(QStringLiteral("MasterFields"))
            .getter([](const QObject* o) { return StreamValue(table(o)->MasterFields()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetMasterFields(v.toString()); }),
        stringProperty(QStringLiteral("DetailFields"))
            .getter([](const QObject* o) { return StreamValue(table(o)->DetailFields()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetDetailFields(v.toString()); }),
        referenceProperty(QStringLiteral("MasterSource")).onReference([](QObject* o, QObject* target) {
            // A target that is no TDataSource reaches SetMasterSource as nullptr.
            table(o)->SetMasterSource(qobject_cast<TDataSource*>(target));
        }),
        boolProperty(QStringLiteral("ReadOnly"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(table(o)->ReadOnly); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->ReadOnly = v.toBool().value_or(false); }),
    };
    // Tag, Left and Top are appended after ReadOnly.
    addDesignPosition(info);
    // Runs after the whole design is read. Setting the flag lets applyStoredActive act, so an
    // Active read earlier did nothing. The table therefore opens only once FieldDefs, index,
    // master and filter settings are in place.
    info.loaded = [](QObject* o) {
        o->setProperty("_vamo_loaded", true);
        applyStoredActive(o);
    };
    r.add(std::move(info));
}

// Casts for the TDataSource accessors, nullptr for other objects.
TDataSource* source(QObject* o) { return qobject_cast<TDataSource*>(o); }
const TDataSource* source(const QObject* o) { return qobject_cast<const TDataSource*>(o); }

// Data-source events take a notify handler (sender: the data source).
PropertyInfo::EventBinder sourceEvent(void (*assign)(TDataSource*, TNotifyEvent))
{
    // Returns false when the handler holds no TNotifyEvent or the component is no TDataSource.
    // Otherwise `assign` stores an adapter in one of the data source's events.
    return [assign](QObject* component, const std::any& handler) {
        const TNotifyEvent* fn = std::any_cast<TNotifyEvent>(&handler);
        TDataSource* s = source(component);
        if (!fn || !s)
            return false;
        assign(s, *fn);
        return true;
    };
}

void registerDataSource(ComponentRegistry& r)
{
    ClassInfo info;
    info.name = QStringLiteral("TDataSource");
    info.create = [](QObject* parent) -> QObject* { return new TDataSource(parent); };
    // AutoEdit and Enabled default to True, and a stored value that is not boolean also reads as
    // True.
    info.properties = {
        boolProperty(QStringLiteral("AutoEdit"), true)
            .getter([](const QObject* o) { return StreamValue::boolean(source(o)->AutoEdit); })
            .setter([](QObject* o, const StreamValue& v) { source(o)->AutoEdit = v.toBool().value_or(true); }),
        referenceProperty(QStringLiteral("DataSet")).onReference([](QObject* o, QObject* target) {
            // A target that is not a TDataSet is passed on as nullptr.
            source(o)->SetDataSet(qobject_cast<TDataSet*>(target));
        }),
        boolProperty(QStringLiteral("Enabled"), true)
            .getter([](const QObject* o) { return StreamValue::boolean(source(o)->Enabled()); })
            .setter([](QObject* o, const StreamValue& v) { source(o)->SetEnabled(v.toBool().value_or(true)); }),
        eventProperty(QStringLiteral("OnStateChange"), sourceEvent([](TDataSource* s, TNotifyEvent f) {
                          s->OnStateChange = [f](TDataSource& sender) { f(&sender); };
                      })),
        eventProperty(QStringLiteral("OnDataChange"), sourceEvent([](TDataSource* s, TNotifyEvent f) {
                          // The changed field is dropped: the notify handler receives only the
                          // data source as sender.
                          s->OnDataChange = [f](TDataSource& sender, TField*) { f(&sender); };
                      })),
        eventProperty(QStringLiteral("OnUpdateData"), sourceEvent([](TDataSource* s, TNotifyEvent f) {
                          s->OnUpdateData = [f](TDataSource& sender) { f(&sender); };
                      })),
    };
    // Unlike the table, the data source has no loaded hook, so its properties take effect as they
    // are read.
    addDesignPosition(info);
    r.add(std::move(info));
}

} // namespace

void registerDataClasses(ComponentRegistry& registry)
{
    registerDataSource(registry);
    registerMemTable(registry);
}

void addDesignPosition(ClassInfo& info)
{
    // Plain integer properties, with no getter or setter chained here.
    info.properties.push_back(intProperty(QStringLiteral("Tag")));
    info.properties.push_back(intProperty(QStringLiteral("Left")));
    info.properties.push_back(intProperty(QStringLiteral("Top")));
}

PropertyInfo storedActiveProperty()
{
    // The getter reports the live state of a TDataSet and otherwise the stored flag. The setter
    // ignores its argument and defers to applyStoredActive, which reads the stored flag itself.
    return boolProperty(QStringLiteral("Active"), false)
        .getter([](const QObject* o) {
            const auto* ds = qobject_cast<const TDataSet*>(o);
            return StreamValue::boolean(ds ? ds->Active() : storedBool(o, QStringLiteral("Active")));
        })
        .setter([](QObject* o, const StreamValue&) { applyStoredActive(o); });
}

void applyStoredActive(QObject* component)
{
    auto* ds = qobject_cast<TDataSet*>(component);
    // Does nothing for objects that are no TDataSet, or before the loaded hook sets _vamo_loaded,
    // so Active is never applied partway through reading.
    if (!ds || !component->property("_vamo_loaded").toBool())
        return;
    const bool active = storedBool(component, QStringLiteral("Active"), false);
    // SetActive runs only on a change, so applying the same stored flag twice neither reopens nor
    // closes the set again.
    if (active != ds->Active())
        ds->SetActive(active);
}

} // namespace vamo::forms
