/*
 * Registers the component classes TParam, TsCustomTable and TsTable with a registry so that stored
 * designs holding tables can be read and written. Each TsTable property pairs a stream-value
 * getter and setter with a table member or accessor, reached through qobject_cast. Record-kind
 * parameters convert between TParams and a stream collection of TParam items, and event properties
 * bind handlers through member pointers. TParam must be registered before TsTable, because the
 * Satzarten property looks it up. ensureTableClasses performs the registration once per process.
 */
#include "framework/table/TableClasses.h"

#include "framework/data/DataSource.h"
#include "framework/forms/Component.h"
#include "framework/forms/DataClasses.h"
#include "framework/forms/FormBuilder.h"
#include "framework/table/TsTable.h"

#include <type_traits>

namespace vamo::table {

using namespace vamo::forms;

namespace {

// This yields null for objects that are no TsCustomTable. The getters and setters below
// dereference it directly, so they must only be called on table objects.
TsCustomTable* table(QObject* o) { return qobject_cast<TsCustomTable*>(o); }
const TsCustomTable* table(const QObject* o) { return qobject_cast<const TsCustomTable*>(o); }

// Order matters: index 1 is written for ordinary parameters and index 4 marks result parameters,
// in both reading and writing.
const QStringList kParamTypes = {QStringLiteral("ptUnknown"), QStringLiteral("ptInput"), QStringLiteral("ptOutput"),
                                 QStringLiteral("ptInputOutput"), QStringLiteral("ptResult")};

// Stored property names are matched case-insensitively.
bool named(const StreamProperty& p, const char* name) { return p.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; }

// --- record-kind parameters (a TParams collection)

QVariant paramValue(const StreamValue& v)
{
    // Only integer, float, string and boolean identifiers give a value. An identifier that toBool
    // cannot read, like any other kind, yields a null QVariant.
    if (v.is(StreamValue::Integer))
        return v.toInt();
    if (v.is(StreamValue::Float))
        return v.toFloat();
    if (v.is(StreamValue::String))
        return v.toString();
    if (v.is(StreamValue::Ident)) {
        if (const auto b = v.toBool())
            return *b;
    }
    return {};
}

// Each parameter becomes an item with DataType, Name, ParamType and, when set, Value. Int and
// LongLong are written as ftInteger, Double as ftFloat, and every other type as ftString with its
// string form; for example 3.5 becomes ftFloat. ParamType is only ever ptResult or ptInput.
StreamCollection paramsToStream(const TParams& params)
{
    StreamCollection items;
    for (int i = 0; i < params.Count(); ++i) {
        const TParam& p = params[i];
        StreamItem item;
        QString type = QStringLiteral("ftString");
        // The string form is prepared first so the default branch can keep it.
        StreamValue value(p.Value.toString());
        switch (p.Value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            type = QStringLiteral("ftInteger");
            value = StreamValue(p.Value.toLongLong());
            break;
        case QMetaType::Double:
            type = QStringLiteral("ftFloat");
            value = StreamValue(StreamFloat{p.Value.toDouble(), 0});
            break;
        default: break;
        }
        item.properties.push_back({QStringLiteral("DataType"), StreamValue::ident(type), 0});
        item.properties.push_back({QStringLiteral("Name"), StreamValue(p.Name), 0});
        item.properties.push_back(
            {QStringLiteral("ParamType"), StreamValue::ident(p.IsResult ? kParamTypes[4] : kParamTypes[1]), 0});
        // A null value omits the Value property, which paramsFromStream reads back as a null
        // QVariant.
        if (!p.Value.isNull())
            item.properties.push_back({QStringLiteral("Value"), value, 0});
        items.push_back(std::move(item));
    }
    return items;
}

TParams paramsFromStream(const StreamCollection& items)
{
    TParams params;
    for (const StreamItem& item : items) {
        QString name;
        QVariant value;
        bool result = false;
        for (const StreamProperty& p : item.properties) {
            if (named(p, "Name") && p.value.is(StreamValue::String))
                name = p.value.toString();
            else if (named(p, "Value"))
                value = paramValue(p.value);
            else if (named(p, "ParamType") && p.value.is(StreamValue::Ident))
                result = p.value.identName().compare(kParamTypes[4], Qt::CaseInsensitive) == 0;
        }
        if (name.trimmed().isEmpty() || params.FindParam(name))
            continue;
        TParam& p = params.CreateParam(name);
        p.Value = value;
        p.IsResult = result;
    }
    return params;
}

// --- events

// A data-set event takes a handler of its own type or a notify handler (called with the table as sender).
template <class Event, class Owner>
PropertyInfo::EventBinder tableEvent(Event Owner::*member)
{
    // The binder returns false when the component is not a table or when the handler has neither
    // the member's own type nor, for notify-typed members, TNotifyEvent.
    return [member](QObject* component, const std::any& handler) {
        TsCustomTable* t = table(component);
        if (!t)
            return false;
        if (const Event* fn = std::any_cast<Event>(&handler)) {
            t->*member = *fn;
            return true;
        }
        // Only members whose type is the data-set notify event accept a TNotifyEvent. It is
        // wrapped so that it is called with the data set's address.
        if constexpr (std::is_same_v<Event, TDataSet::NotifyEvent>) {
            if (const TNotifyEvent* n = std::any_cast<TNotifyEvent>(&handler)) {
                const TNotifyEvent f = *n;
                t->*member = [f](TDataSet& ds) { f(&ds); };
                return true;
            }
        }
        return false;
    };
}

PropertyInfo boolMember(const char* name, bool TsCustomTable::*member, bool deflt)
{
    return boolProperty(QLatin1String(name), deflt)
        .getter([member](const QObject* o) { return StreamValue::boolean(table(o)->*member); })
        .setter([member, deflt](QObject* o, const StreamValue& v) { table(o)->*member = v.toBool().value_or(deflt); });
}

PropertyInfo stringMember(const char* name, QString TsCustomTable::*member)
{
    return stringProperty(QLatin1String(name))
        .getter([member](const QObject* o) { return StreamValue(table(o)->*member); })
        .setter([member](QObject* o, const StreamValue& v) { table(o)->*member = v.toString(); });
}

void registerParamClass(ComponentRegistry& r)
{
    // Returning early keeps repeated registration from adding a second TParam class.
    if (r.find(QStringLiteral("TParam")))
        return;
    QStringList types;
    // The type names come from casting each integer from ftUnknown to ftWideMemo, so the enum
    // values in that range must be contiguous.
    for (int t = ftUnknown; t <= ftWideMemo; ++t)
        types << fieldTypeName(TFieldType(t));
    ClassInfo param;
    param.name = QStringLiteral("TParam");
    param.properties = {
        enumProperty(QStringLiteral("DataType"), types, QStringLiteral("ftUnknown")),
        stringProperty(QStringLiteral("Name")),
        enumProperty(QStringLiteral("ParamType"), kParamTypes, QStringLiteral("ptUnknown")),
        stringProperty(QStringLiteral("Value")),
    };
    r.add(std::move(param));
}

} // namespace

void registerTableClasses(ComponentRegistry& r)
{
    // TParam is registered first so that the Satzarten collection property below finds its item
    // class.
    registerParamClass(r);

    // The base class has only a design position and no create function, so designs cannot
    // instantiate it.
    ClassInfo base;
    base.name = QStringLiteral("TsCustomTable");
    addDesignPosition(base);
    r.add(std::move(base));

    // The list order is the bit order: options[i] corresponds to bit 1 << i. Thus
    // soRefreshAfterPost together with soReadafterWrite is bits 0 and 2, value 5.
    const QStringList options = {QStringLiteral("soRefreshAfterPost"), QStringLiteral("soRefreshAfterDelete"),
                                 QStringLiteral("soReadafterWrite")};
    const QStringList openOptions = {QStringLiteral("poFirst"), QStringLiteral("poLast"), QStringLiteral("poLocate")};

    ClassInfo info;
    info.name = QStringLiteral("TsTable");
    info.baseName = QStringLiteral("TsCustomTable");
    info.create = [](QObject* parent) -> QObject* { return new TsTable(parent); };
    info.properties = {
        setProperty(QStringLiteral("Options"), options, options)
            .getter([options](const QObject* o) {
                QStringList set;
                for (int i = 0; i < options.size(); ++i)
                    if (table(o)->Options.testFlag(TsOption(1 << i)))
                        set << options[i];
                return StreamValue::set(set);
            })
            .setter([options](QObject* o, const StreamValue& v) {
                // The flags start empty, so any option not named in the stored set is cleared.
                // Names match case-insensitively.
                TsOptions flags;
                for (int i = 0; i < options.size(); ++i)
                    if (v.setElements().contains(options[i], Qt::CaseInsensitive))
                        flags |= TsOption(1 << i);
                table(o)->Options = flags;
            }),
        intProperty(QStringLiteral("FetchMaxRecords"), 20)
            .getter([](const QObject* o) { return StreamValue(table(o)->FetchMaxRecords); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->FetchMaxRecords = int(v.toInt()); }),
        stringProperty(QStringLiteral("Version"), QStringLiteral("1.10"))
            .getter([](const QObject* o) { return StreamValue(table(o)->Version()); })
            .setter([](QObject*, const StreamValue&) {}),
        storedActiveProperty(),
        stringProperty(QStringLiteral("Detailfields"))
            .getter([](const QObject* o) { return StreamValue(table(o)->Detailfields()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetDetailfields(v.toString()); }),
        stringProperty(QStringLiteral("MasterFields"))
            .getter([](const QObject* o) { return StreamValue(table(o)->MasterFields()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetMasterFields(v.toString()); }),
        referenceProperty(QStringLiteral("MasterSource")).onReference([](QObject* o, QObject* target) {
            // A reference target that is no TDataSource is passed as null through qobject_cast.
            table(o)->SetMasterSource(qobject_cast<TDataSource*>(target));
        }),
        collectionProperty(QStringLiteral("Satzarten"), r.find(QStringLiteral("TParam")))
            .getter([](const QObject* o) {
                return StreamValue(paramsToStream(const_cast<TsCustomTable*>(table(o))->Satzarten()));
            })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetSatzarten(paramsFromStream(v.collection())); }),
        stringListProperty(QStringLiteral("SQL.Strings"))
            .getter([](const QObject* o) { return StreamValue::stringList(table(o)->SQL()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetSQL(v.toStringList()); }),
        stringMember("KeyFields", &TsCustomTable::KeyFields),
        enumProperty(QStringLiteral("openOption"), openOptions, QStringLiteral("poFirst"))
            .getter([openOptions](const QObject* o) { return StreamValue::ident(openOptions[table(o)->openOption]); })
            .setter([openOptions](QObject* o, const StreamValue& v) {
                // The stored identifier must match a name exactly, because indexOf here is
                // case-sensitive. An unknown name or a non-identifier value falls back to index 0,
                // poFirst.
                const qsizetype i = v.is(StreamValue::Ident) ? openOptions.indexOf(v.identName()) : -1;
                table(o)->openOption = TsOpenOption(i < 0 ? 0 : i);
            }),
        boolProperty(QStringLiteral("ReadOnly"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(table(o)->ReadOnly); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->ReadOnly = v.toBool().value_or(false); }),
        stringProperty(QStringLiteral("Filter"))
            .getter([](const QObject* o) { return StreamValue(table(o)->Filter()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetFilter(v.toString()); }),
        boolProperty(QStringLiteral("Filtered"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(table(o)->Filtered()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetFiltered(v.toBool().value_or(false)); }),
        eventProperty(QStringLiteral("BeforeOpen"), tableEvent(&TDataSet::BeforeOpen)),
        eventProperty(QStringLiteral("AfterOpen"), tableEvent(&TDataSet::AfterOpen)),
        eventProperty(QStringLiteral("BeforeClose"), tableEvent(&TDataSet::BeforeClose)),
        eventProperty(QStringLiteral("AfterClose"), tableEvent(&TDataSet::AfterClose)),
        eventProperty(QStringLiteral("BeforeInsert"), tableEvent(&TDataSet::BeforeInsert)),
        eventProperty(QStringLiteral("AfterInsert"), tableEvent(&TDataSet::AfterInsert)),
        eventProperty(QStringLiteral("BeforeEdit"), tableEvent(&TDataSet::BeforeEdit)),
        eventProperty(QStringLiteral("AfterEdit"), tableEvent(&TDataSet::AfterEdit)),
        eventProperty(QStringLiteral("BeforePost"), tableEvent(&TDataSet::BeforePost)),
        eventProperty(QStringLiteral("AfterPost"), tableEvent(&TDataSet::AfterPost)),
        eventProperty(QStringLiteral("BeforeCancel"), tableEvent(&TDataSet::BeforeCancel)),
        eventProperty(QStringLiteral("AfterCancel"), tableEvent(&TDataSet::AfterCancel)),
        eventProperty(QStringLiteral("BeforeDelete"), tableEvent(&TDataSet::BeforeDelete)),
        eventProperty(QStringLiteral("AfterDelete"), tableEvent(&TDataSet::AfterDelete)),
        eventProperty(QStringLiteral("BeforeScroll"), tableEvent(&TDataSet::BeforeScroll)),
        eventProperty(QStringLiteral("AfterScroll"), tableEvent(&TDataSet::AfterScroll)),
        eventProperty(QStringLiteral("BeforeRefresh"), tableEvent(&TDataSet::BeforeRefresh)),
        eventProperty(QStringLiteral("AfterRefresh"), tableEvent(&TDataSet::AfterRefresh)),
        eventProperty(QStringLiteral("OnDeleteError"), tableEvent(&TDataSet::OnDeleteError)),
        eventProperty(QStringLiteral("OnEditError"), tableEvent(&TDataSet::OnEditError)),
        eventProperty(QStringLiteral("OnNewRecord"), tableEvent(&TDataSet::OnNewRecord)),
        eventProperty(QStringLiteral("OnPostError"), tableEvent(&TDataSet::OnPostError)),
        intProperty(QStringLiteral("Bufferchunks"), 20)
            .getter([](const QObject* o) { return StreamValue(table(o)->Bufferchunks()); })
            .setter([](QObject* o, const StreamValue& v) { table(o)->SetBufferchunks(int(v.toInt())); }),
        stringMember("Tablename", &TsCustomTable::Tablename),
        boolMember("WriteOption", &TsCustomTable::WriteOption, true),
        boolMember("InsertOption", &TsCustomTable::InsertOption, true),
        boolMember("OnlyModified", &TsCustomTable::OnlyModified, true),
        boolMember("Locking", &TsCustomTable::Locking, true),
        stringMember("Defaultfields", &TsCustomTable::Defaultfields),
        boolMember("ShowMessages", &TsCustomTable::ShowMessages, true),
        stringMember("Sessionname", &TsCustomTable::Sessionname),
        boolMember("UniDirectional", &TsCustomTable::UniDirectional, false),
        boolMember("AutoRefresh", &TsCustomTable::AutoRefresh, false),
        eventProperty(QStringLiteral("OnPostSql"), tableEvent(&TsCustomTable::OnPostSql)),
        eventProperty(QStringLiteral("OnCalcRecord"), tableEvent(&TsCustomTable::OnCalcRecord)),
        enumProperty(QStringLiteral("Performance"),
                     {QStringLiteral("mtpfFast"), QStringLiteral("mtpfBalanced"), QStringLiteral("mtpfSmall")},
                     QStringLiteral("mtpfFast")),
        stringMember("VIPFilter", &TsCustomTable::VIPFilter),
        stringMember("MatchFilter", &TsCustomTable::MatchFilter),
    };
    addDesignPosition(info);
    // Runs after a design has been read. It marks the object with the dynamic property first and
    // then applies the stored Active state.
    info.loaded = [](QObject* o) {
        o->setProperty("_vamo_loaded", true);
        applyStoredActive(o);
    };
    r.add(std::move(info));
}

void ensureTableClasses()
{
    // The function-local static initialiser runs the registration exactly once, even with
    // concurrent callers; later calls do nothing.
    static const bool done = [] {
        registerTableClasses(forms::componentClasses());
        return true;
    }();
    (void)done;
}

} // namespace vamo::table
