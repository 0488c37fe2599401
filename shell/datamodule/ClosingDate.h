#pragma once
// The date up to which the client's periods are closed (K_BASIS.ABGERECHBIS). The setting "AbgerechBis" is a
// copy taken when the client is opened; another program may close a month later. Whoever stores a posting asks
// the database, so that no posting lands in a month closed since this program's logon.
#include <QDate>

class TsDatabase;
class TsTransaction;
class TBasisDefs;

namespace vamo::datamodule {

// The closing date as the database holds it now (a read-committed read of its own); invalid for none. The setting
// "AbgerechBis" of `defs` takes it when it differs, so that what follows from it (the date of a new row, the
// caption) goes with the database too.
QDate RefreshClosingDate(TsDatabase& db, TBasisDefs& defs);
// The same read in the writer's own transaction: what it stores is checked against the closing date it sees.
QDate RefreshClosingDate(TsTransaction& tr, TBasisDefs& defs);
// The same read under the lock of the client's K_BASIS row, as the closings read it before they move the date: a
// closing that moved it and has not committed is waited for, and a closing that starts later waits for the writer's
// commit, so the date read holds until the writer's transaction ends. After another transaction that held the row
// committed, the lock is taken again, for up to `waitSeconds` (the transaction's own lock time-out bounds each
// wait). Raises EVamo when the row stays held that long; without a K_BASIS row the date is invalid (none).
QDate LockClosingDate(TsTransaction& tr, TBasisDefs& defs, int waitSeconds);

} // namespace vamo::datamodule
