#pragma once
// The TODO list of the reorganisation: one entry per statement, run in the order of its levels, so that
// everything depending on a changed object is removed or emptied first, the independent objects are then
// created or changed, and the dependent ones rebuilt last.
#include "admin/reorg/MetaCatalog.h"
#include "admin/reorg/MetaNames.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::reorg {

// Execution levels. A view that changes, or that depends (directly or through other views, procedures being
// only emptied) on a column that changes, is dropped after the triggers are dropped and the procedure bodies
// emptied, and created again after the tables, before the procedure bodies are restored.
enum TodoLevel : int {
    DropTrigger = 0,     // TRIGGER  -  "DROP TRIGGER name"
    EmptyProcedure = 1,  // PROCEDURE - an existing procedure with an empty body (ALTER)
    DropView = 2,        // VIEW     -  "DROP VIEW name"; views depending on others first
    DropIndex = 3,       // INDEX    -  "DROP INDEX name"
    DropFunction = 4,    // FUNCTION -  "DROP EXTERNAL FUNCTION name"
    CreateGenerator = 5, // GENERATOR * the target text, only when the database lacks it
    ChangeException = 6, // EXCEPTION * the target text; CREATE turned into ALTER for an existing one
    CreateDomain = 7,    // DOMAIN   *  the target text, only when the database lacks it
    DeclareFunction = 8, // FUNCTION +  the DECLARE EXTERNAL FUNCTION text
    ChangeTable = 9,     // TABLE  * +  ALTER TABLE statements, or CREATE TABLE
    CreateProcedure = 10, // PROCEDURE + a new procedure with an empty body (CREATE): after the domains and
                          // tables its parameters and views may use, before any body that calls it
    CreateView = 11,     // VIEW     +  the CREATE VIEW text; views used by others first
    AlterProcedure = 12, // PROCEDURE * + the full text with CREATE turned into ALTER; called procedures first
    CreateTrigger = 13,  // TRIGGER  +  the full CREATE TRIGGER text
    CreateIndex = 14,    // INDEX    +  a CREATE INDEX statement
};

struct TodoEntry {
    int Level = 0;
    QString Typ;
    QString Name;
    QString Procedure; // a changed table's change list (informational)
    QString Herkunft;  // origin, at most 40 characters
    QString Art;       // "*" change, "+" create, "-" drop or empty
    int Order = 0;     // order among views of one level (dependent views dropped first, created last) and among
                       // full procedure texts (a called procedure before its callers)
};

// A dependent object as the server's dependency records report it.
struct Dependent {
    QString name;
    int type = 0; // 1 view, 2 trigger, 5 procedure, others only protocolled
};

// Where the dependencies come from (the server's dependency records, or a fake in tests).
class DependencySource {
public:
    virtual ~DependencySource() = default;
    // The objects that depend on `name`; with columns, only those depending on one of these columns.
    virtual std::vector<Dependent> dependents(const QString& name, const QStringList& columns) = 0;
    // The indices of the table with a segment on one of the columns.
    virtual QStringList indicesOnColumns(const QString& table, const QStringList& columns) = 0;
};

class TodoList {
public:
    // An entry with the same level, kind and name is reused (its Art becomes "*" when it was "+" and the new
    // one is "*"); otherwise one is appended. Herkunft (first 40 characters) and Procedure are set either way.
    void AddTodo(int level, const QString& kind, const QString& origin, const QString& text, const QString& art,
                 const QString& name);

    // Sets the order among the entries of one level (views).
    void setOrder(int level, const QString& kind, const QString& name, int order);

    const std::vector<TodoEntry>& entries() const { return entries_; }
    // The entries in run order: Level, Order, Typ, Art, Name.
    std::vector<TodoEntry> ordered() const;
    bool isEmpty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

private:
    std::vector<TodoEntry> entries_;
};

// Fills a TODO list from the rows the comparison flagged. Dependency notes ("      -->") go to level 2.
TodoList BuildTodoList(const MetaCatalog& catalog, DependencySource& dependencies, const ProtocolSink& protocol);

// The depth of each view among the views of the catalog: 0 for a view that uses no other view, else one more
// than the deepest view it uses (judged from the view names in its target and live texts).
QHash<QString, int> viewDepths(const MetaCatalog& catalog);

// The depth of each procedure among the procedures of the catalog: 0 for one that calls no other, else one more
// than the deepest procedure it calls (judged from the procedure names in its target text, or in its live text when
// the metadata lack it).
QHash<QString, int> procedureDepths(const MetaCatalog& catalog);

} // namespace vamo::reorg
