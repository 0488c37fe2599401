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
//
// Its cache also held the notes the pointer pages keep of their data pages (empty, full, only back versions, swept)
// that it had changed: on disk a page the dead run filled with rows can still be noted as empty (measured: three
// pages of K_BUCH, 87 rows of the dead run). Reading a whole table and the sweep pass over such a page, so they
// leave the dead run's rows on it. The sweep then moves the oldest interesting transaction past the dead one, and
// from then on every version of it the database still holds counts as committed: once a later run writes to that
// page (and the note changes), the dead run's rows appear as rows of the client, beside the re-run's rows with the
// same journal numbers (the unique indexes, built again from what reading the table met, hold no entries for them).
// So on a local database the engine's validation first brings the pointer pages in line with their data pages
// (RepairPages); only a database so repaired is swept.
#include <QString>
#include <QStringList>
#include <functional>

class TsDatabase;
struct TsConnectParams;

namespace vamo::converter {

// The tables the conversion steps fill in bulk.
QStringList BulkTargetTables();

// Whether the database holds the versions of a transaction that ended without commit or rollback: its oldest
// interesting transaction lies before the oldest active one and is no longer running.
bool HasDeadTransaction(TsDatabase& db);

// Whether the database's pages can be left inconsistent by a process that died: a database file this process's
// embedded engine opens, not one of a server (whose engine lives on when a client dies).
bool IsLocalDatabase(const QString& database);

// Runs the engine's validation over the database file (every page of it) and lets it mend what a dead engine left:
// pointer pages whose notes of their data pages differ from the pages. (Pages the dead engine had taken without
// entering them in a table stay taken; the validation counts them as warnings.) Needs the database to itself: no
// attachment of this process or another. Failures are raised (EDatabaseError).
void RepairPages(const QString& database, const TsConnectParams& params);

// Removes them from the tables (see above); logs what it does. Secondary indexes of the tables found off (a removal
// that was stopped itself) are built as well. The sweep that moves the oldest interesting transaction past the dead
// one runs only when `pagesRepaired` (RepairPages has run since the engine died, or the database is a server's):
// otherwise the dead transaction stays the oldest interesting one, and whatever version of it no reading met stays
// a dead one. `hook` is told the named point "indexes off" of each table (for the kill tests). Failures are raised
// (EDatabaseError).
void CollectDeadVersions(TsDatabase& db, const QStringList& tables, const std::function<void(const QString&)>& log,
                         bool pagesRepaired, const std::function<void(const QString&)>& hook = {});

} // namespace vamo::converter
