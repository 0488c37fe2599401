#pragma once
// The live structure of a client database, read from the Firebird 3 system tables into the object table in the
// same text form as the metadata files: generators, domains, exceptions, external functions, procedures,
// triggers, tables with their columns and indices, and views. And the server's dependency records as the
// dependency source of the TODO list.
#include "admin/reorg/MetaCatalog.h"
#include "admin/reorg/TodoList.h"

class TsDatabase;

namespace vamo::reorg {

void ReadGenerators(TsDatabase& db, MetaCatalog& catalog);
// Domains whose name begins with "BRQ" (the client's own; implicit column domains are read with their tables).
void ReadDomains(TsDatabase& db, MetaCatalog& catalog);
void ReadExceptions(TsDatabase& db, MetaCatalog& catalog);
void ReadFunctions(TsDatabase& db, MetaCatalog& catalog);
// IB: "ALTER PROCEDURE name" with its parameters, "as" and the body; Alter: the same header with an empty body.
void ReadProcedures(TsDatabase& db, MetaCatalog& catalog);
void ReadTriggers(TsDatabase& db, MetaCatalog& catalog);
// Tables (not views) with one "NAME=domain or type" line per column, and their indices. Indices that back a
// constraint are not read: the metadata files cannot describe constraints, nor may the run drop them.
void ReadTables(TsDatabase& db, MetaCatalog& catalog);
// Views: "CREATE VIEW name (columns) AS " and the view's source.
void ReadViews(TsDatabase& db, MetaCatalog& catalog);

// All of the above in the order of the check run.
void ReadLiveMetadata(TsDatabase& db, MetaCatalog& catalog);

// The dependency records of the connected database (RDB$DEPENDENCIES; a view is type 1, a trigger 2, a
// procedure 5) and the indices on a table's columns. Names travel as bound parameters.
class LiveDependencies : public DependencySource {
public:
    explicit LiveDependencies(TsDatabase& db) : db_(db) {}
    std::vector<Dependent> dependents(const QString& name, const QStringList& columns) override;
    QStringList indicesOnColumns(const QString& table, const QStringList& columns) override;

private:
    TsDatabase& db_;
};

} // namespace vamo::reorg
