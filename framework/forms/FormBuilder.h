#pragma once
// Builds live components from a StreamTree onto a root (the form), binds component references and event
// handlers by name afterwards, and turns a live component tree back into a StreamTree.
//
// Reading is tolerant: every fault that concerns one item (a class that is not registered, a property the class
// does not have, a value that does not fit, a duplicate name) is put to the reader question. Answering "go on"
// skips the item, which is kept (unknown properties and objects are written back unchanged); answering "stop"
// raises EStreamError with the line of the item.
#include "framework/forms/Component.h"

#include <any>

namespace vamo::forms {

struct ReaderIssue {
    enum Kind { UnknownClass, AbstractClass, UnknownProperty, BadValue, DuplicateName };
    Kind kind;
    QString message;   // readable text for the question
    QString component; // component name
    QString property;  // property name, when the issue concerns one
    int line = 0;
};

// Returns true to skip the item and go on reading, false to stop.
using ReaderQuestion = std::function<bool(const ReaderIssue&)>;

class ComponentBuilder {
public:
    ComponentBuilder(const ComponentRegistry& registry, ReaderQuestion question = {});

    // Reads the tree into root: the root object's properties go to root (class rootClass), its objects become
    // components (widgets below their parent widgets, other components owned by root). A component of the tree
    // marked `inherited` that root already owns is updated instead of created. Runs each class's loaded hook
    // and the layout once everything is read. Issues the question answers with "go on" are collected.
    void build(const StreamObject& tree, QObject* root, const ClassInfo& rootClass);

    const std::vector<ReaderIssue>& issues() const { return issues_; }

private:
    void readProperties(QObject* obj, const StreamObject& source, const std::vector<StreamProperty>& properties);
    void readChildren(QObject* root, QObject* parent, const StreamObject& source, int depth);
    void ask(ReaderIssue issue);

    const ComponentRegistry& registry_;
    ReaderQuestion question_;
    std::vector<ReaderIssue> issues_;
    QList<QObject*> created_;
};

// The handlers a form offers by name. Notify handlers (sender only) are the common kind; event properties with
// other signatures take the std::function type their binder expects.
using TNotifyEvent = std::function<void(QObject* sender)>;

class HandlerTable {
public:
    void add(const QString& name, std::any handler) { handlers_.insert(name.toUpper(), std::move(handler)); }
    void addNotify(const QString& name, TNotifyEvent handler) { add(name, std::any(std::move(handler))); }
    const std::any* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }

private:
    QHash<QString, std::any> handlers_;
};

struct BindResult {
    QStringList missingHandlers;   // "BT_OK.OnClick = BT_OKClick"
    QStringList badHandlers;       // handler registered with a type the event cannot take
    QStringList missingReferences; // "GR_Liste.DataSource = DS_Liste"
    bool ok() const { return missingHandlers.isEmpty() && badHandlers.isEmpty() && missingReferences.isEmpty(); }
    QString text() const;
};

// Resolves references that name a component of another module ("DM_Vamo.DS_Konten").
using ExternalResolver = std::function<QObject*(const QString& name)>;

// Binds every reference and event handler name of root and its components (and the items of their collections
// are left to their classes). With `bindEvents` false only references are bound (the lenient reader).
BindResult bindComponents(QObject* root, const HandlerTable& handlers, const ExternalResolver& external = {},
                          bool bindEvents = true);

// The live tree as a StreamTree: per component the properties that differ from their defaults in declaration
// order, unknown properties after the property they followed, children in creation order, unknown objects last.
StreamObject dumpComponents(const QObject* root);

// A form's own components bound to its fields by name; missing names and wrong classes are collected so that
// a form fails loudly (and a test that opens every form catches it).
class ComponentBinder {
public:
    explicit ComponentBinder(const QObject* root) : root_(root) {}
    template <class T>
    ComponentBinder& bind(T*& field, const QString& name)
    {
        QObject* o = findComponent(root_, name);
        field = qobject_cast<T*>(o);
        if (!o)
            missing_ << name;
        else if (!field)
            missing_ << name + QStringLiteral(" (falsche Klasse)");
        return *this;
    }
    const QStringList& missing() const { return missing_; }
    // Throws EVamo naming every missing component.
    void check() const;

private:
    const QObject* root_;
    QStringList missing_;
};

} // namespace vamo::forms
