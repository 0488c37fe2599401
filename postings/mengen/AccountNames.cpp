/*
 * Answers account names from a cache held in the object, running the master-record procedure only
 * when an account is asked for the first time.
 */
#include "postings/mengen/AccountNames.h"

#include "framework/db/TsDatabase.h"

namespace vamo::postings::mengen {

AccountNames::AccountNames(TsDatabase& db) : db_(db) {}

// The transaction only read: it ends with the object.
AccountNames::~AccountNames() = default;

const QVariant& AccountNames::Name(const QString& ktnr)
{
    auto it = names_.find(ktnr);
    if (it != names_.end())
        return *it;
    // The transaction and statement are made on the first miss and reused for every later one.
    if (!st_) {
        tr_ = std::make_unique<TsTransaction>(db_, TsTransactionOptions::readCommittedReadOnly());
        st_ = std::make_unique<TsStatement>(db_, QStringLiteral("execute procedure BRQ_VAMO_KONTO_STAMM(:ktnr)"));
    }
    st_->SetParam(QStringLiteral("ktnr"), ktnr);
    st_->Execute(*tr_);
    // The reference points into names_; hold it only until the next call, whose insert may rehash
    // the table.
    return *names_.insert(ktnr, st_->Value(1));
}

} // namespace vamo::postings::mengen
