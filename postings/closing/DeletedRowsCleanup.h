#pragma once
// The cleanup after a closing's deletion. The engine keeps the deleted rows and their index entries until a reader
// meets them after the commit and removes them then: after a closing that deleted many postings the next operator
// who opens the journal would wait for that. The closing reads each table it deleted from once itself, after the
// commit and in a transaction of its own, so that this work belongs to its run and its protocol.
//
// Most of that work is removing the deleted rows' entries from the table's secondary indexes one by one (K_BUCH has
// 13 of them). When the deletion took a large share of the table, the cleanup switches those indexes off for its
// read and builds them again from the remaining rows afterwards, which is many times quicker. Another operator's
// change of the table that is pending at that moment is waited for; an operator opening the client meanwhile leaves
// them to the cleanup (db::IndexesOff). An index left off by a cleanup that did not end (the program or the
// computer stopped in between) is built again when the client is opened next (ActivateIndexesLeftOff).
#include "postings/closing/PostingDeletion.h"

#include <QString>
#include <QStringList>
#include <functional>

class TsDatabase;

namespace vamo::postings::closing {

// Whether the cleanup builds the secondary indexes again rather than removing the deleted rows' entries: building
// costs about as much per remaining row as removing costs per deleted row while the indexes fit the engine's page
// cache, and far less once they outgrow it.
bool RebuildIndexesForCleanup(qint64 deletedRows, qint64 remainingRows);

// How long the cleanup waits for other operators' work on the table (a pending change, a logon building indexes)
// before it leaves the indexes to the next opening: an operator's store takes a moment, not minutes.
inline constexpr int kIndexWaitSeconds = 120;

// Reads the step's whole table once (a count in a read-committed transaction of its own), so that the engine
// removes the rows deleted by committed transactions and their index entries now; with RebuildIndexesForCleanup
// its secondary indexes are off meanwhile (when another connection holds the table, they stay on) and are built
// again afterwards, waiting up to `indexWaitSeconds` for other connections' work on the table. Writes a protocol
// line before and after; a failure is logged and does not raise (the deletion has committed): indexes that other
// connections kept from being built for that long are named in the closing's words, with the opening that builds
// them. `hook` is called with "indexes off" while they are.
void collectDeletedRows(TsDatabase& db, const DeletionStep& step, const DeletionResult& deletion,
                        const std::function<void(const QString&)>& log,
                        const std::function<void(const QString&)>& hook = {}, int indexWaitSeconds = kIndexWaitSeconds);

} // namespace vamo::postings::closing
