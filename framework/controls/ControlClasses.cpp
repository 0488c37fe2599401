/*
 * Registers four control classes, TsEdit, TsText, TsCheck and TsMemo, with the component registry,
 * together with the properties their forms stream. Each property pairs a stream name with getter
 * and setter lambdas that cast the QObject to the control type. Value properties such as Text,
 * Checked and Lines.Strings are stored only while the control is not bound to a dataset. TsText
 * starts from the same property list as TsEdit and adds its own. ensureControlClasses runs the
 * registration once through a function-local static.
 */
#include "framework/controls/ControlClasses.h"

#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsMemo.h"
#include "framework/controls/TsText.h"
#include "framework/data/DataSource.h"
#include "framework/forms/StandardSupport.h"

namespace vamo::controls {

using namespace vamo::forms;
using vamo::forms::std_classes::as;
using vamo::forms::std_classes::ids;
using vamo::forms::std_classes::truthy;
using vamo::forms::std_classes::widgetFactory;

namespace {

const QStringList kAlignments = ids({"taLeftJustify", "taRightJustify", "taCenter"});
// A style's position in this list is used as its TsEditButtonStyle value in both directions, so
// changing the order changes what streams read and write.
const QStringList kButtonStyles = ids({"ebsNone", "ebsHttp", "ebsMail", "ebsPhone", "ebsDialog", "ebsGridButton",
                                       "ebsDate", "ebsCombo", "ebsComboList", "ebsOpenFile", "ebsSaveFile"});

Qt::Alignment alignmentOf(const QString& ident)
{
    // Any identifier other than the two checked ones, including an empty one, gives left
    // alignment.
    return ident == QLatin1String("taRightJustify") ? Qt::AlignRight
           : ident == QLatin1String("taCenter")     ? Qt::AlignHCenter
                                                    : Qt::AlignLeft;
}

QString alignmentIdent(Qt::Alignment a)
{
    // AlignRight is tested first, so a value that carries both flags streams as taRightJustify.
    // Any value without either flag streams as taLeftJustify.
    return a & Qt::AlignRight ? QStringLiteral("taRightJustify")
           : a & Qt::AlignHCenter ? QStringLiteral("taCenter")
                                  : QStringLiteral("taLeftJustify");
}

// A string property read and written through the control of class W.
template <class W>
PropertyInfo textProp(const char* name, QString (*get)(const W*), void (*set)(W*, const QString&))
{
    return stringProperty(QLatin1String(name))
        .getter([get](const QObject* o) { return StreamValue(get(static_cast<const W*>(o))); })
        .setter([set](QObject* o, const StreamValue& v) { set(static_cast<W*>(o), v.toString()); });
}

// A boolean property with a default. On reading, the stream value is converted through truthy.
template <class W>
PropertyInfo flagProp(const char* name, bool deflt, bool (*get)(const W*), void (*set)(W*, bool))
{
    return boolProperty(QLatin1String(name), deflt)
        .getter([get](const QObject* o) { return StreamValue::boolean(get(static_cast<const W*>(o))); })
        .setter([set](QObject* o, const StreamValue& v) { set(static_cast<W*>(o), truthy(v)); });
}

// The reference is applied once the target object is known. A target that is not a TDataSource
// reaches SetDataSource as a null pointer.
template <class W>
PropertyInfo dataSourceProp()
{
    return referenceProperty(QStringLiteral("DataSource")).onReference([](QObject* o, QObject* target) {
        static_cast<W*>(o)->SetDataSource(qobject_cast<TDataSource*>(target));
    });
}

template <class W>
PropertyInfo dataFieldProp()
{
    return textProp<W>("DataField", [](const W* w) { return w->DataField(); },
                       [](W* w, const QString& v) { w->SetDataField(v); });
}

// True when the control has no data source, or its data source has no dataset. storedIf uses it,
// so a control's own value is written only when it does not come from data.
template <class W>
bool unbound(const QObject* o)
{
    const auto* w = static_cast<const W*>(o);
    return !w->DataSource() || !w->DataSource()->DataSet();
}

// Binds a TNotifyEvent handler to one of the edit's notify members.
PropertyInfo::EventBinder editNotify(TsCustomEdit::NotifyEvent TsCustomEdit::*member)
{
    return [member](QObject* component, const std::any& handler) {
        const TNotifyEvent* fn = std::any_cast<TNotifyEvent>(&handler);
        auto* edit = qobject_cast<TsCustomEdit*>(component);
        if (!fn || !edit)
            return false;
        edit->*member = [f = *fn](TsCustomEdit* sender) { f(sender); };
        return true;
    };
}

// Shared by TsEdit and TsText; each class then appends its own properties to this list.
std::vector<PropertyInfo> editProperties()
{
    using E = TsCustomEdit;
    std::vector<PropertyInfo> props = {
        enumProperty(QStringLiteral("Alignment"), kAlignments, QStringLiteral("taLeftJustify"))
            .getter([](const QObject* o) { return StreamValue::ident(alignmentIdent(static_cast<const E*>(o)->Alignment())); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<E*>(o)->SetAlignment(alignmentOf(v.identName())); }),
        dataFieldProp<E>(),
        dataSourceProp<E>(),
        textProp<E>("EditMask", [](const E* e) { return e->EditMask(); }, [](E* e, const QString& v) { e->SetEditMask(v); }),
        stringProperty(QStringLiteral("Text"))
            .getter([](const QObject* o) { return StreamValue(static_cast<const E*>(o)->Text()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<E*>(o)->SetText(v.toString()); })
            .storedIf(unbound<E>),
    };
    return props;
}

// Each field of the edit's Dialog member is streamed under the name "Dialog." followed by the
// field name.
PropertyInfo dialogProp(const char* name, QString TsDialogDef::*member)
{
    return stringProperty(QStringLiteral("Dialog.") + QLatin1String(name))
        .getter([member](const QObject* o) { return StreamValue(static_cast<const TsCustomEdit*>(o)->Dialog.*member); })
        .setter([member](QObject* o, const StreamValue& v) { static_cast<TsCustomEdit*>(o)->Dialog.*member = v.toString(); });
}

} // namespace

void registerControlClasses(ComponentRegistry& r)
{
    using E = TsCustomEdit;

    ClassInfo edit;
    edit.name = QStringLiteral("TsEdit");
    edit.baseName = QStringLiteral("TEdit");
    edit.visual = true;
    // New TsEdit widgets are created 121 by 21.
    edit.create = widgetFactory<TsEdit>(121, 21);
    edit.properties = editProperties();
    const std::vector<PropertyInfo> more = {
        flagProp<E>("CR", true, [](const E* e) { return e->CR; }, [](E* e, bool v) { e->CR = v; }),
        boolProperty(QStringLiteral("Dialog.Locate"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(static_cast<const E*>(o)->Dialog.Locate); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<E*>(o)->Dialog.Locate = truthy(v); }),
        dialogProp("Start", &TsDialogDef::Start),
        dialogProp("Dialog", &TsDialogDef::Dialog),
        dialogProp("Default", &TsDialogDef::Default),
        dialogProp("Return", &TsDialogDef::Return),
        dialogProp("Filter", &TsDialogDef::Filter),
        dialogProp("Zusatz", &TsDialogDef::Zusatz),
        stringListProperty(QStringLiteral("Items.Strings"))
            .getter([](const QObject* o) { return StreamValue::stringList(static_cast<const E*>(o)->Items()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<E*>(o)->SetItems(v.toStringList()); }),
        flagProp<E>("LastField", false, [](const E* e) { return e->LastField(); }, [](E* e, bool v) { e->SetLastField(v); }),
        flagProp<E>("Primary", false, [](const E* e) { return e->Primary(); }, [](E* e, bool v) { e->SetPrimary(v); }),
        enumProperty(QStringLiteral("ButtonStyle"), kButtonStyles, QStringLiteral("ebsNone"))
            .getter([](const QObject* o) { return StreamValue::ident(kButtonStyles.value(static_cast<const E*>(o)->ButtonStyle())); })
            .setter([](QObject* o, const StreamValue& v) {
                // A name not in the list becomes 0, the first style, ebsNone.
                const qsizetype i = kButtonStyles.indexOf(v.identName());
                static_cast<E*>(o)->SetButtonStyle(TsEditButtonStyle(i < 0 ? 0 : i));
            }),
        boolProperty(QStringLiteral("Clicked"), false)
            .getter([](const QObject*) { return StreamValue::boolean(false); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<E*>(o)->SetClicked(truthy(v)); })
            .storedIf([](const QObject*) { return false; }),
        eventProperty(QStringLiteral("OnButtonClick")),
        eventProperty(QStringLiteral("OnComboChange"), editNotify(&E::OnComboChange)),
        eventProperty(QStringLiteral("OnDropDown"), editNotify(&E::OnDropDown)),
        eventProperty(QStringLiteral("OnPostMessage"), editNotify(&E::OnPostMessage)),
    };
    // Appends the edit-only properties after the shared ones, so the shared ones come first.
    edit.properties.insert(edit.properties.end(), more.begin(), more.end());
    r.add(std::move(edit));

    using T = TsText;
    ClassInfo text;
    text.name = QStringLiteral("TsText");
    text.baseName = QStringLiteral("TWinControl");
    text.visual = true;
    text.create = widgetFactory<TsText>(121, 21);
    text.properties = editProperties();
    const std::vector<PropertyInfo> textMore = {
        boolProperty(QStringLiteral("AutoSize"), true),
        enumProperty(QStringLiteral("BorderStyle"), ids({"bsNone", "bsSingle"}), QStringLiteral("bsSingle"))
            .setter([](QObject* o, const StreamValue& v) { static_cast<T*>(o)->setFrame(v.identName() != QLatin1String("bsNone")); }),
        textProp<T>("ClientMask", [](const T* t) { return t->ClientMask; }, [](T* t, const QString& v) { t->ClientMask = v; }),
        textProp<T>("ClientSQL", [](const T* t) { return t->ClientSQL(); }, [](T* t, const QString& v) { t->SetClientSQL(v); }),
        flagProp<T>("WordWrap", false, [](const T* t) { return t->WordWrap; }, [](T* t, bool v) { t->WordWrap = v; }),
        eventProperty(QStringLiteral("OnClientsql")),
    };
    text.properties.insert(text.properties.end(), textMore.begin(), textMore.end());
    // TsText defaults ParentColor to true.
    text.defaults = {{QStringLiteral("ParentColor"), StreamValue::boolean(true)}};
    r.add(std::move(text));

    using C = TsCheck;
    ClassInfo check;
    check.name = QStringLiteral("TsCheck");
    check.baseName = QStringLiteral("TCheckBox");
    check.visual = true;
    check.create = widgetFactory<TsCheck>(97, 17);
    check.properties = {
        dataFieldProp<C>(),
        dataSourceProp<C>(),
        flagProp<C>("ReadOnly", false, [](const C* c) { return c->ReadOnly(); }, [](C* c, bool v) { c->SetReadOnly(v); }),
        textProp<C>("ValueChecked", [](const C* c) { return c->ValueChecked(); }, [](C* c, const QString& v) { c->SetValueChecked(v); })
            .def(StreamValue(QStringLiteral("1;J"))),
        textProp<C>("ValueUnchecked", [](const C* c) { return c->ValueUnchecked(); }, [](C* c, const QString& v) { c->SetValueUnchecked(v); })
            .def(StreamValue(QStringLiteral("0;N"))),
        enumProperty(QStringLiteral("DefaultValue"), ids({"cbUnchecked", "cbChecked", "cbGrayed"}), QStringLiteral("cbUnchecked"))
            .setter([](QObject* o, const StreamValue& v) {
                const QString s = v.identName();
                static_cast<C*>(o)->DefaultValue = s == QLatin1String("cbChecked") ? Qt::Checked
                                                   : s == QLatin1String("cbGrayed") ? Qt::PartiallyChecked
                                                                                    : Qt::Unchecked;
            }),
        flagProp<C>("LastField", false, [](const C* c) { return c->LastField(); }, [](C* c, bool v) { c->SetLastField(v); }),
        flagProp<C>("CR", true, [](const C* c) { return c->CR; }, [](C* c, bool v) { c->CR = v; }),
        boolProperty(QStringLiteral("Checked"), false)
            .getter([](const QObject* o) { return StreamValue::boolean(static_cast<const C*>(o)->isChecked()); })
            .setter([](QObject* o, const StreamValue& v) { static_cast<C*>(o)->setChecked(truthy(v)); })
            .storedIf(unbound<C>),
    };
    r.add(std::move(check));

    using M = TsMemo;
    ClassInfo memo;
    memo.name = QStringLiteral("TsMemo");
    memo.baseName = QStringLiteral("TWinControl");
    memo.visual = true;
    memo.create = widgetFactory<TsMemo>(185, 89);
    memo.properties = {
        enumProperty(QStringLiteral("BevelKind"), ids({"bkNone", "bkTile", "bkSoft", "bkFlat"}), QStringLiteral("bkFlat")),
        enumProperty(QStringLiteral("BorderStyle"), ids({"bsNone", "bsSingle"}), QStringLiteral("bsNone"))
            .setter([](QObject* o, const StreamValue& v) {
                static_cast<M*>(o)->setFrameShape(v.identName() == QLatin1String("bsNone") ? QFrame::NoFrame : QFrame::Box);
            }),
        dataFieldProp<M>(),
        dataSourceProp<M>(),
        flagProp<M>("ReadOnly", false, [](const M* m) { return m->ReadOnly(); }, [](M* m, bool v) { m->SetReadOnly(v); }),
        flagProp<M>("LastField", false, [](const M* m) { return m->LastField(); }, [](M* m, bool v) { m->SetLastField(v); }),
        flagProp<M>("CR", true, [](const M* m) { return m->CR; }, [](M* m, bool v) { m->CR = v; }),
        stringListProperty(QStringLiteral("Lines.Strings"))
            .getter([](const QObject* o) {
                // An empty memo streams as an empty list, not as a list holding one empty line, so
                // reading it back gives an empty memo again.
                const QString t = static_cast<const M*>(o)->toPlainText();
                return StreamValue::stringList(t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n')));
            })
            .setter([](QObject* o, const StreamValue& v) { static_cast<M*>(o)->setPlainText(v.toStringList().join(QLatin1Char('\n'))); })
            .storedIf(unbound<M>),
    };
    // TsMemo defaults Color to clWindow and TabStop to true.
    memo.defaults = {{QStringLiteral("Color"), StreamValue(clWindow)}, {QStringLiteral("TabStop"), StreamValue::boolean(true)}};
    r.add(std::move(memo));
}

void ensureControlClasses()
{
    // A function-local static is initialised once, even when several threads call at the same
    // time. Later calls therefore do not add the classes again.
    static const bool done = [] {
        registerControlClasses(componentClasses());
        return true;
    }();
    (void)done;
}

} // namespace vamo::controls
