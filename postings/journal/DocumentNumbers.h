#pragma once
// Automatic document numbers (mode "A") claimed by compare-and-swap on K_BASIS.AKTBELEGNR inside the transaction
// that stores the posting: the number read is replaced by its successor only when nobody changed it meanwhile.
// The transaction waits for another workstation's store that holds the K_BASIS row (it commits at once), so no
// try is spent spinning; after a few tries lost to other workstations the store is refused with a message. Two
// workstations never store the same number; a posting that is not stored gives its number back with the rollback.
#include <QString>

class TsTransaction;

namespace vamo::postings::journal {

// The tries of a claim before it gives up.
inline constexpr int kDocumentNumberTries = 5;

// Claims the next document number in the transaction (which should wait for locks) and answers it. Tries again
// when another transaction changed the number or held the row meanwhile; raises EVamo after `attempts` lost tries
// or when K_BASIS has no row.
QString claimDocumentNumber(TsTransaction& tr, int attempts = kDocumentNumberTries);

} // namespace vamo::postings::journal
