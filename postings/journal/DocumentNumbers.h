#pragma once
// Automatic document numbers (mode "A") claimed by compare-and-swap on K_BASIS.AKTBELEGNR inside the transaction
// that stores the posting: the number read is replaced by its successor only when nobody changed it meanwhile.
// The store's transaction waits for another workstation's store that holds the K_BASIS row (it commits within its
// store), and when that store committed, the claim reads the number again and waits for whoever holds the row then:
// a claim queues behind the stores before it, however many there are. A save is refused only when the row stays
// held for kDocumentNumberWaitSeconds. Two workstations never store the same number; a posting that is not stored
// gives its number back with the rollback.
#include "framework/db/TsDatabase.h"

#include <QString>

namespace vamo::postings::journal {

// How long a claim waits for other workstations' stores before the save is refused.
inline constexpr int kDocumentNumberWaitSeconds = 10;

// The transaction of a store that claims a number: read committed, waiting for a row another transaction holds at
// most kDocumentNumberWaitSeconds.
inline TsTransactionOptions documentNumberStoreOptions()
{
    TsTransactionOptions options = TsTransactionOptions::readCommittedWrite();
    options.lockTimeout = kDocumentNumberWaitSeconds;
    return options;
}

// Claims the next document number in the transaction and answers it. Reads the number again whenever another
// store took it while this one waited, for up to `waitSeconds`; raises EVamo when that time has passed, when the
// row is still held after the transaction's wait for it (its lock time-out, or at once in a transaction that does
// not wait), or when K_BASIS has no row. Other database errors are raised as they are.
QString claimDocumentNumber(TsTransaction& tr, int waitSeconds = kDocumentNumberWaitSeconds);

} // namespace vamo::postings::journal
