#pragma once
// Automatic document numbers (mode "A") claimed by compare-and-swap on K_BASIS.AKTBELEGNR inside the transaction
// that stores the posting: the number read is replaced by its successor only when nobody changed it meanwhile,
// otherwise the next one is tried. Two workstations never store the same number; a posting that is not stored
// gives its number back with the rollback.
#include <QString>
#include <functional>

class TsTransaction;

namespace vamo::postings::journal {

// Claims the next document number in the transaction and answers it. Retries a few times while another
// transaction holds the K_BASIS row or changed the number (a short pause between tries, the form waits meanwhile);
// raises EVamo after `attempts` failed tries or when K_BASIS has no row.
constexpr int kDocumentNumberAttempts = 5;
QString claimDocumentNumber(TsTransaction& tr, int attempts = kDocumentNumberAttempts);

} // namespace vamo::postings::journal
