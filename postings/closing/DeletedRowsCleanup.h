#pragma once
// The cleanup after a closing's deletion. The engine keeps the deleted rows and their index entries until a reader
// meets them after the commit and removes them then: after a closing that deleted many postings the next operator
// who opens the journal would wait for that. The closing reads each table it deleted from once itself, after the
// commit and in a transaction of its own, so that this work belongs to its run and its protocol.
#include "postings/closing/PostingDeletion.h"

#include <QString>
#include <functional>

class TsDatabase;

namespace vamo::postings::closing {

// Reads the step's whole table once (a count in a read-committed transaction of its own), so that the engine
// removes the rows deleted by committed transactions and their index entries now. Writes a protocol line before
// and after; a failure is logged and does not raise (the deletion has committed).
void collectDeletedRows(TsDatabase& db, const DeletionStep& step, const std::function<void(const QString&)>& log);

} // namespace vamo::postings::closing
