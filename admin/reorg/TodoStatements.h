#pragma once
// The statements of the TODO run, built from a TODO entry and its object row without touching a database.
// Every name built into a statement is checked against the identifier pattern first.
#include "admin/reorg/MetaCatalog.h"
#include "admin/reorg/TodoList.h"

#include <QString>
#include <vector>

namespace vamo::reorg {

// One step of the run: a statement with the text to protocol for it, or (statement empty) a protocol note
// that replaces the statement, such as a refused domain change.
struct DdlStep {
    QString statement;
    QString protocolText;
};

// "CREATE [UNIQUE ][DESCENDING ]INDEX name ON table (f1,f2,...)" from a line of the INDEX form
// ("name=[*],+|-,f1,f2,..."); the field list ends at the first empty field (at most 99 fields).
QString CreateIndexStatement(const QString& table, const QString& indexLine);

// A table's statements: for a live table one ALTER TABLE per line of its change list, for a new one CREATE TABLE.
std::vector<DdlStep> TableStatements(const MetaObject& row, bool newTable);

// The steps of one entry (none for a generator the database has, or a procedure without empty-body text).
std::vector<DdlStep> TodoStatements(const TodoEntry& entry, const MetaObject& row);

// One entry of the planned run: the entry and its steps, or the note that its object row is missing.
struct PlannedEntry {
    TodoEntry entry;
    bool found = true;
    std::vector<DdlStep> steps;
};

// The whole run in order (Level, Order, Typ, Art, Name) with every statement, ready to be executed.
std::vector<PlannedEntry> PlanTodo(const TodoList& todo, const MetaCatalog& catalog);

} // namespace vamo::reorg
