/*
 * ComponentBuilder turns a read StreamObject tree into live components. build attaches state to
 * the root, reads its properties and recursively creates and reads children. It then runs the
 * loaded hooks and finally lays out widget roots. Reading problems go through ask, which either
 * records them or aborts. bindComponents later resolves reference and event identifiers.
 * dumpComponents writes the components back as a tree, re-inserting the unknown properties and
 * children kept while reading.
 */
#include "framework/forms/FormBuilder.h"

#include "framework/forms/VclLayout.h"

#include <QWidget>

namespace vamo::forms {

ComponentBuilder::ComponentBuilder(const ComponentRegistry& registry, ReaderQuestion question)
    : registry_(registry), question_(std::move(question))
{
}

// Without a question callback, every issue is recorded and reading goes on. A callback answering
// false aborts the whole read by throwing EStreamError with the issue's message and line, and that
// issue is not recorded.
void ComponentBuilder::ask(ReaderIssue issue)
{
    const bool goOn = !question_ || question_(issue);
    if (!goOn)
        throw EStreamError(issue.message, issue.line);
    issues_.push_back(std::move(issue));
}

void ComponentBuilder::build(const StreamObject& tree, QObject* root, const ClassInfo& rootClass)
{
    // created_ lists only this build's new components, so loaded hooks never run again for an
    // earlier build.
    created_.clear();
    setReading(root, true);
    // The guard clears the reading flag even when ask throws partway through.
    struct ReadingGuard {
        QObject* root;
        ~ReadingGuard() { setReading(root, false); }
    } guard{root};
    ComponentState& state = attachComponentState(root, rootClass);
    state.streamClassName = tree.className.isEmpty() ? rootClass.name : tree.className;
    state.streamKind = tree.kind;
    state.streamOrder = tree.order;
    if (root->objectName().isEmpty())
        root->setObjectName(tree.name);
    readProperties(root, tree, tree.properties);
    readChildren(root, root, tree, 0);

    // Loaded hooks run only after every property and child is read, in creation order, with the
    // root's own hook last.
    for (QObject* obj : std::as_const(created_)) {
        const ComponentState* s = componentState(obj);
        if (s && s->cls && s->cls->loaded)
            s->cls->loaded(obj);
    }
    if (rootClass.loaded)
        rootClass.loaded(root);
    // Reading ends before layout and tab order, which work on the finished widget tree; the guard
    // clears the flag once more on exit.
    setReading(root, false);
    if (auto* w = qobject_cast<QWidget*>(root)) {
        layoutTree(w);
        applyTabOrder(w);
    }
}

void ComponentBuilder::readProperties(QObject* obj, const StreamObject& source,
                                      const std::vector<StreamProperty>& properties)
{
    // The object must already have component state with a class, because build and readChildren
    // attach it first.
    ComponentState* state = componentState(obj);
    QString previous;
    for (const StreamProperty& prop : properties) {
        const PropertyInfo* p = state->cls->property(prop.name);
        std::optional<StreamValue> value;
        if (!p) {
            ask({ReaderIssue::UnknownProperty,
                 QStringLiteral("Eigenschaft %1.%2 existiert nicht").arg(state->cls->name, prop.name),
                 source.name, prop.name, prop.line});
        } else if (!(value = p->normalize(prop.value))) {
            ask({ReaderIssue::BadValue,
                 QStringLiteral("Ungültiger Wert %1 für %2.%3").arg(prop.value.describe(), source.name, prop.name),
                 source.name, prop.name, prop.line});
        } else {
            try {
                writeProperty(obj, *p, *value);
            } catch (const EVamo& e) {
                // A rejected write counts as not applied, so the property is kept as read below.
                value.reset();
                ask({ReaderIssue::BadValue,
                     QStringLiteral("%1.%2: %3").arg(source.name, prop.name, e.text()), source.name, prop.name,
                     prop.line});
            }
        }
        if (!value) // kept as read, so that writing the component back loses nothing
            state->unknownProperties.push_back({prop, previous});
        // Each kept property remembers the one read just before it. Example: Caption, Foo
        // (unknown), Width stores Foo with Caption.
        previous = prop.name;
    }
}

void ComponentBuilder::readChildren(QObject* root, QObject* parent, const StreamObject& source, int depth)
{
    ComponentState* parentState = componentState(parent);
    for (const StreamObject& c : source.children) {
        // An inherited child naming an existing component other than the root is read onto that
        // component. If nothing matches, it is created like any other child.
        if (c.kind == StreamObject::Inherited) {
            if (QObject* existing = findComponent(root, c.name); existing && existing != root
                                                                   && componentState(existing)) {
                readProperties(existing, c, c.properties);
                readChildren(root, existing, c, depth + 1);
                continue;
            }
        }
        const ClassInfo* cls = registry_.find(c.className);
        // Unknown classes and classes without a create function are reported, and the child's tree
        // is kept unread for writing back.
        if (!cls || !cls->create) {
            ask({cls ? ReaderIssue::AbstractClass : ReaderIssue::UnknownClass,
                 QStringLiteral("Klasse %1 nicht gefunden").arg(c.className), c.name, {}, c.line});
            parentState->unknownChildren.push_back(c);
            continue;
        }
        // A named child whose name is already in use is reported and kept unread; unnamed children
        // skip this check.
        if (!c.name.isEmpty() && findComponent(root, c.name)) {
            ask({ReaderIssue::DuplicateName,
                 QStringLiteral("Eine Komponente mit der Bezeichnung %1 existiert bereits").arg(c.name), c.name, {},
                 c.line});
            parentState->unknownChildren.push_back(c);
            continue;
        }
        // The Qt parent is the reading parent when its class inserts children itself, the parent
        // widget for a visual class under a widget, and otherwise the root. A TDataSource inside a
        // panel thus gets the root as Qt parent, yet the panel as component parent.
        const bool inserts = bool(parentState->cls->insertChild);
        QObject* qtParent = root;
        if (inserts)
            qtParent = parent;
        else if (cls->visual) {
            if (auto* w = qobject_cast<QWidget*>(parent))
                qtParent = w;
        }
        QObject* obj = cls->create(qtParent);
        if (!obj) {
            ask({ReaderIssue::AbstractClass, QStringLiteral("Klasse %1 kann nicht erzeugt werden").arg(c.className),
                 c.name, {}, c.line});
            parentState->unknownChildren.push_back(c);
            continue;
        }
        if (inserts)
            parentState->cls->insertChild(parent, obj);
        ComponentState& state = attachComponentState(obj, *cls, parent);
        state.streamKind = c.kind;
        state.streamOrder = c.order;
        // A class name that matches the registry's case-insensitively is stored in the registry's
        // spelling; any other name the registry resolved is kept as read.
        state.streamClassName = c.className.compare(cls->name, Qt::CaseInsensitive) == 0 ? cls->name : c.className;
        obj->setObjectName(c.name);
        created_ << obj;
        readProperties(obj, c, c.properties);
        // Qt leaves a widget created under an already visible parent hidden until it is shown, so
        // it is shown here unless its stored Visible is False.
        if (auto* w = qobject_cast<QWidget*>(obj); w && w->parentWidget() && w->parentWidget()->isVisible()
                                                   && storedBool(w, QStringLiteral("Visible"), true))
            w->show();
        readChildren(root, obj, c, depth + 1);
    }
}

const std::any* HandlerTable::find(const QString& name) const
{
    // Looks up the upper-cased name, so a handler is found only under an upper-case key.
    auto it = handlers_.constFind(name.toUpper());
    return it == handlers_.cend() ? nullptr : &*it;
}

QString BindResult::text() const
{
    QStringList lines;
    for (const QString& s : missingHandlers)
        lines << QStringLiteral("Ereignisbehandlung fehlt: %1").arg(s);
    for (const QString& s : badHandlers)
        lines << QStringLiteral("Ereignisbehandlung passt nicht: %1").arg(s);
    for (const QString& s : missingReferences)
        lines << QStringLiteral("Komponente nicht gefunden: %1").arg(s);
    return lines.join(QLatin1Char('\n'));
}

BindResult bindComponents(QObject* root, const HandlerTable& handlers, const ExternalResolver& external,
                          bool bindEvents)
{
    BindResult result;
    QList<QObject*> all = ownedComponents(root);
    all.prepend(root);
    for (QObject* obj : std::as_const(all)) {
        ComponentState* state = componentState(obj);
        if (!state || !state->cls)
            continue;
        for (const PropertyInfo& p : state->cls->all) {
            if (p.kind != PropertyKind::Reference && p.kind != PropertyKind::Event)
                continue;
            const auto v = state->value(p.name);
            // Only Reference and Event properties holding a non-empty identifier are bound; all
            // others are left alone.
            if (!v || !v->is(StreamValue::Ident) || v->identName().isEmpty())
                continue;
            const QString name = v->identName();
            const QString where = QStringLiteral("%1.%2 = %3").arg(obj->objectName(), p.name, name);
            if (p.kind == PropertyKind::Reference) {
                QObject* target = findComponent(root, name);
                // A name not found under the root goes to the external resolver, when one is
                // given. The target is stored under the upper-cased property name and passed to
                // applyReference.
                if (!target && external)
                    target = external(name);
                if (!target) {
                    result.missingReferences << where;
                    continue;
                }
                state->references.insert(p.name.toUpper(), target);
                if (p.applyReference)
                    p.applyReference(obj, target);
            } else if (bindEvents) {
                // Without a handler of that name, the binding counts as missing. A binder
                // returning false marks it as a mismatch, and a property with no binder counts as
                // neither.
                const std::any* handler = handlers.find(name);
                if (!handler)
                    result.missingHandlers << where;
                else if (p.bindEvent && !p.bindEvent(obj, *handler))
                    result.badHandlers << where;
            }
        }
    }
    return result;
}

namespace {

StreamObject dumpObject(const QObject* root, const QObject* obj)
{
    // Each object written must have state with a class, which supplies the stream kind, name,
    // order and class name.
    const ComponentState* state = componentState(obj);
    StreamObject o;
    o.kind = state->streamKind;
    o.name = obj->objectName();
    o.className = state->streamClassName;
    o.order = state->streamOrder;
    for (const PropertyInfo& p : state->cls->all) {
        // Skipped properties: those whose stored predicate says no, writeWhenPresent ones with no
        // stored value, and values equal to the default unless writeWhenPresent.
        if (p.stored && !p.stored(obj))
            continue;
        if (p.writeWhenPresent && !state->has(p.name))
            continue;
        StreamValue v = readProperty(obj, p);
        // A bound reference writes the target's current object name, so a renamed target is
        // followed; a destroyed target leaves the value readProperty gave.
        if (p.kind == PropertyKind::Reference) {
            const QPointer<QObject> target = state->references.value(p.name.toUpper());
            if (target)
                v = StreamValue::ident(target->objectName());
        }
        if (!p.writeWhenPresent && p.defaultValue && v == *p.defaultValue)
            continue;
        o.properties.push_back({p.name, p.toStream(v), 0});
    }
    for (const UnknownProperty& u : state->unknownProperties) {
        auto at = o.properties.begin();
        if (!u.after.isEmpty()) {
            auto it = std::find_if(o.properties.begin(), o.properties.end(), [&](const StreamProperty& q) {
                return q.name.compare(u.after, Qt::CaseInsensitive) == 0;
            });
            if (it != o.properties.end()) {
                at = it + 1;
            } else {
                // The property it followed is not written (default now): behind the last written property
                // declared no later than that one.
                const int limit = state->cls->propertyIndex(u.after);
                at = o.properties.begin();
                for (auto k = o.properties.begin(); k != o.properties.end(); ++k) {
                    const int index = state->cls->propertyIndex(k->name);
                    if (index >= 0 && (limit < 0 || index <= limit))
                        at = k + 1;
                }
            }
        }
        // Behind unknown properties already placed at the same spot, so that their order stays.
        while (at != o.properties.end() && !state->cls->property(at->name))
            ++at;
        o.properties.insert(at, u.property);
    }
    // Live children come first, and the children kept unread follow after all of them.
    for (const QObject* child : streamChildren(root, obj))
        o.children.push_back(dumpObject(root, child));
    for (const StreamObject& unknown : state->unknownChildren)
        o.children.push_back(unknown);
    return o;
}

} // namespace

StreamObject dumpComponents(const QObject* root)
{
    if (!componentState(root))
        throw EVamo(QStringLiteral("%1 ist keine Komponente").arg(root->objectName()));
    return dumpObject(root, root);
}

void ComponentBinder::check() const
{
    // Throws one EVamo listing every name in missing_, comma-separated; an empty list passes.
    if (!missing_.isEmpty())
        throw EVamo(QStringLiteral("Komponenten nicht gefunden: %1").arg(missing_.join(QLatin1String(", "))));
}

} // namespace vamo::forms
