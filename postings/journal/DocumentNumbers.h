#pragma once
// Automatic document numbers (mode "A") claimed by compare-and-swap on K_BASIS.AKTBELEGNR inside the transaction
// that stores the posting: the number read is replaced by its successor only when nobody changed it meanwhile,
// otherwise the next one is tried. Two workstations never store the same number; a posting that is not stored
// gives its number back with the rollback.
#include <QString>
#include <functional>

class TsTransaction;

namespace vamo::postings::journal {

// Claims the next document number in the transaction and answers it. Retries while another transaction holds the
// K_BASIS row or changed the number (sleeping `backoff(attempt)` milliseconds between tries); raises EVamo after
// `attempts` failed tries or when K_BASIS has no row.
QString claimDocumentNumber(TsTransaction& tr, int attempts = 200);

} // namespace vamo::postings::journal
