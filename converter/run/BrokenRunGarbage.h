#pragma once
// What a run that died (the program or the computer stopped) left in the client database: the record versions its
// transaction wrote (rows inserted, deletion marks on the rows of the run before) stay in the tables and in every
// index until somebody reads them, and whoever reads one first removes it (backs it out), index entry by index
// entry. A re-run that meets them pays for that row by row, and the journal numbers the dead run drew (the counter
// itself may have been written back to an older value) lead the re-run straight to them: measured, a re-run after
// a kill took three times as long as a first run, up to fifty times on large clients. The run therefore removes them
// before its steps, with the secondary indexes of the tables off (one pass over the rows, no index entry removed
// one by one) and built again afterwards with fresh statistics of every index of the table.
//
// A dead embedded engine also leaves index pages on disk whose rows it never wrote (its cache died with it): no
// reading or sweep ever meets those entries, yet every later insert into a unique index passes them (measured: the
// re-runs after a kill fetched twice the pages of a first run, run after run). So the unique indexes of the tables,
// which stay on while the rows are read, are built again as well once the database is swept.
#include <QString>
#include <QStringList>
#include <functional>

class TsDatabase;

namespace vamo::converter {

// The tables the conversion steps fill in bulk.
QStringList BulkTargetTables();

// Whether the database holds the versions of a transaction that ended without commit or rollback: its oldest
// interesting transaction lies before the oldest active one and is no longer running.
bool HasDeadTransaction(TsDatabase& db);

// Removes them from the tables (see above); logs what it does. Secondary indexes of the tables found off (a removal
// that was stopped itself) are built as well. `hook` is told the named point "indexes off" of each table (for the kill
// tests). Failures are raised (EDatabaseError).
void CollectDeadVersions(TsDatabase& db, const QStringList& tables, const std::function<void(const QString&)>& log,
                         const std::function<void(const QString&)>& hook = {});

} // namespace vamo::converter
