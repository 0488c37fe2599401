#include "admin/reorg/TodoList.h"

#include "admin/reorg/SqlTokenizer.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace vamo::reorg {

void TodoList::AddTodo(int level, const QString& kind, const QString& origin, const QString& text,
                       const QString& art, const QString& name)
{
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TodoEntry& e) {
        return e.Level == level && e.Typ == kind && e.Name == name;
    });
    if (it == entries_.end()) {
        TodoEntry e;
        e.Level = level;
        e.Typ = kind;
        e.Name = name;
        e.Art = art;
        entries_.push_back(std::move(e));
        it = entries_.end() - 1;
    } else if (it->Art == QLatin1String("+") && art == QLatin1String("*")) {
        it->Art = art;
    }
    it->Herkunft = origin.left(40);
    it->Procedure = text;
}

void TodoList::setOrder(int level, const QString& kind, const QString& name, int order)
{
    for (TodoEntry& e : entries_)
        if (e.Level == level && e.Typ == kind && e.Name == name)
            e.Order = order;
}

std::vector<TodoEntry> TodoList::ordered() const
{
    std::vector<TodoEntry> out = entries_;
    std::stable_sort(out.begin(), out.end(), [](const TodoEntry& a, const TodoEntry& b) {
        return std::tie(a.Level, a.Order, a.Typ, a.Art, a.Name) < std::tie(b.Level, b.Order, b.Typ, b.Art, b.Name);
    });
    return out;
}

namespace {

// The depth of each object of one kind among the objects of that kind, judged from the names of the others in the
// texts `texts` gives for it.
QHash<QString, int> useDepths(const MetaCatalog& catalog, const QString& objectKind,
                              const std::function<std::vector<const QString*>(const MetaObject&)>& texts)
{
    QHash<QString, QSet<QString>> uses;
    for (const MetaObject& row : catalog.rows())
        if (row.Typ == objectKind)
            uses.insert(row.Name, {});
    for (const MetaObject& row : catalog.rows()) {
        if (row.Typ != objectKind)
            continue;
        QSet<QString>& used = uses[row.Name];
        for (const QString* text : texts(row)) {
            const QStringList tokens = Tokenize(*text);
            // Skip "CREATE VIEW name" and the like: the object's own name is not a use.
            for (qsizetype i = 3; i < tokens.size(); ++i)
                if (tokens[i] != row.Name && uses.contains(tokens[i]))
                    used.insert(tokens[i]);
        }
    }
    QHash<QString, int> depth;
    // Longest chain, with a guard against cycles (procedures may call each other; it must not hang us).
    std::function<int(const QString&, QSet<QString>&)> visit = [&](const QString& v, QSet<QString>& path) -> int {
        if (const auto it = depth.constFind(v); it != depth.constEnd())
            return *it;
        if (path.contains(v))
            return 0;
        path.insert(v);
        int d = 0;
        for (const QString& u : uses.value(v))
            d = std::max(d, visit(u, path) + 1);
        path.remove(v);
        depth.insert(v, d);
        return d;
    };
    for (auto it = uses.constBegin(); it != uses.constEnd(); ++it) {
        QSet<QString> path;
        visit(it.key(), path);
    }
    return depth;
}

} // namespace

QHash<QString, int> viewDepths(const MetaCatalog& catalog)
{
    return useDepths(catalog, kind::View,
                     [](const MetaObject& row) { return std::vector<const QString*>{&row.RDB, &row.IB}; });
}

QHash<QString, int> procedureDepths(const MetaCatalog& catalog)
{
    // The text that the full alter compiles: the target's, or the live one of a procedure the metadata lack.
    return useDepths(catalog, kind::Procedure, [](const MetaObject& row) {
        return std::vector<const QString*>{row.RDB.isEmpty() ? &row.IB : &row.RDB};
    });
}

namespace {

class Builder {
public:
    Builder(const MetaCatalog& catalog, DependencySource& source, const ProtocolSink& protocol)
        : catalog_(catalog), source_(source), protocol_(protocol), depths_(viewDepths(catalog))
    {
    }

    TodoList build()
    {
        for (const MetaObject& row : catalog_.rows())
            if (row.Changed)
                add(row);
        // Views: dependent ones dropped first and created last.
        for (auto it = viewDepth_.constBegin(); it != viewDepth_.constEnd(); ++it) {
            todo_.setOrder(DropView, kind::View, it.key(), -*it);
            todo_.setOrder(CreateView, kind::View, it.key(), *it);
        }
        // Full procedure texts after those of the procedures they call: a body is compiled against the callee's
        // parameters as they stand, so a callee whose parameters change is altered before its callers.
        const QHash<QString, int> calls = procedureDepths(catalog_);
        QStringList altered;
        for (const TodoEntry& e : todo_.entries())
            if (e.Level == AlterProcedure)
                altered << e.Name;
        for (const QString& name : altered)
            todo_.setOrder(AlterProcedure, kind::Procedure, name, calls.value(name));
        return std::move(todo_);
    }

private:
    // Returns the view's depth: the one its texts give, raised to minDepth when the view was found depending
    // on another view (a view the catalog lacks has no texts).
    int addView(const QString& origin, const QString& name, bool drop, int minDepth = 0)
    {
        const int depth = std::max({depths_.value(name), minDepth, viewDepth_.value(name)});
        viewDepth_.insert(name, depth);
        if (drop)
            todo_.AddTodo(DropView, kind::View, origin, QString(), QStringLiteral("-"), name);
        todo_.AddTodo(CreateView, kind::View, origin, QString(), QStringLiteral("+"), name);
        return depth;
    }

    void add(const MetaObject& row)
    {
        const bool live = !row.IB.isEmpty();
        const QString& o = row.Herkunft;
        const QString& n = row.Name;
        const QString minus = QStringLiteral("-");
        const QString plus = QStringLiteral("+");
        const QString star = QStringLiteral("*");
        if (row.Typ == kind::Table) {
            if (!live) {
                todo_.AddTodo(ChangeTable, kind::Table, o, QString(), plus, n);
                return;
            }
            todo_.AddTodo(ChangeTable, kind::Table, o, row.Alter, star, n);
            QStringList columns;
            for (const QString& line : textLines(row.Alter))
                if (line.startsWith(QLatin1Char('*')))
                    columns << line.mid(1, line.indexOf(QLatin1Char('=')) - 1).trimmed();
            if (!columns.isEmpty())
                addDependencies(n, columns);
        } else if (row.Typ == kind::Procedure) {
            if (!live)
                todo_.AddTodo(CreateProcedure, kind::Procedure, o, QString(), plus, n);
            todo_.AddTodo(AlterProcedure, kind::Procedure, o, QString(), star, n);
            addDependencies(n, {});
        } else if (row.Typ == kind::Trigger) {
            if (live)
                todo_.AddTodo(DropTrigger, kind::Trigger, o, QString(), minus, n);
            todo_.AddTodo(CreateTrigger, kind::Trigger, o, QString(), plus, n);
            addDependencies(n, {});
        } else if (row.Typ == kind::Exception) {
            todo_.AddTodo(ChangeException, kind::Exception, o, QString(), star, n);
        } else if (row.Typ == kind::Generator) {
            todo_.AddTodo(CreateGenerator, kind::Generator, o, QString(), star, n);
        } else if (row.Typ == kind::Domain) {
            todo_.AddTodo(CreateDomain, kind::Domain, o, QString(), star, n);
        } else if (row.Typ == kind::Function) {
            if (live) {
                addDependencies(n, {});
                todo_.AddTodo(DropFunction, kind::Function, o, QString(), minus, n);
            }
            if (!row.RDB.isEmpty()) // else a function hiding a built-in one, only dropped
                todo_.AddTodo(DeclareFunction, kind::Function, o, QString(), plus, n);
        } else if (row.Typ == kind::Index) {
            if (live)
                todo_.AddTodo(DropIndex, kind::Index, o, QString(), minus, n);
            todo_.AddTodo(CreateIndex, kind::Index, o, QString(), plus, n);
        } else if (row.Typ == kind::View) {
            const int depth = addView(o, n, live);
            if (live && !followedViews_.contains(n)) {
                followedViews_.insert(n);
                addDependencies(n, {}, depth);
            }
        }
    }

    // Triggers and procedures that depend on the object are dropped or emptied and rebuilt; views are dropped
    // and recreated, and what depends on them is followed in turn.
    // viewDepth: the depth of `name` when it is a view, else -1.
    void addDependencies(const QString& name, const QStringList& columns, int viewDepth = -1)
    {
        QStringList quoted;
        for (const QString& c : columns)
            quoted << QLatin1Char('"') + c + QLatin1Char('"');
        const QString origin = name + quoted.join(QLatin1Char(','));
        const QString minus = QStringLiteral("-");
        const QString plus = QStringLiteral("+");
        for (const Dependent& d : source_.dependents(name, columns)) {
            const QString dep = d.name.trimmed().toUpper();
            switch (d.type) {
            case 2:
                todo_.AddTodo(DropTrigger, kind::Trigger, origin, QString(), minus, dep);
                todo_.AddTodo(CreateTrigger, kind::Trigger, origin, QString(), plus, dep);
                break;
            case 5:
                todo_.AddTodo(EmptyProcedure, kind::Procedure, origin, QString(), minus, dep);
                todo_.AddTodo(AlterProcedure, kind::Procedure, origin, QString(), plus, dep);
                break;
            case 1: {
                const int depth = addView(origin, dep, true, viewDepth + 1);
                if (!followedViews_.contains(dep)) {
                    followedViews_.insert(dep);
                    addDependencies(dep, {}, depth);
                }
                break;
            }
            default:
                if (protocol_)
                    protocol_(QStringLiteral("      -->") + d.name + QLatin1String("  ") + QString::number(d.type), 2);
            }
        }
        if (!columns.isEmpty()) {
            for (const QString& index : source_.indicesOnColumns(name, columns)) {
                const QString ix = index.trimmed().toUpper();
                todo_.AddTodo(DropIndex, kind::Index, origin, QString(), minus, ix);
                todo_.AddTodo(CreateIndex, kind::Index, origin, QString(), plus, ix);
            }
        }
    }

    const MetaCatalog& catalog_;
    DependencySource& source_;
    const ProtocolSink& protocol_;
    QHash<QString, int> depths_;
    QSet<QString> followedViews_;
    QHash<QString, int> viewDepth_;
    TodoList todo_;
};

} // namespace

TodoList BuildTodoList(const MetaCatalog& catalog, DependencySource& dependencies, const ProtocolSink& protocol)
{
    return Builder(catalog, dependencies, protocol).build();
}

} // namespace vamo::reorg
