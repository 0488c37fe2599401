#include "framework/table/RowDelete.h"

#include "framework/table/CallerTransaction.h"
#include "framework/table/TsTable.h"

namespace vamo::table {

RowDelete::RowDelete(TsTable& table, const TsTransactionOptions& options) : table_(table), options_(options) {}

RowDelete::~RowDelete() = default;

void RowDelete::begin(const std::function<void(TsTransaction&)>& dependants)
{
    tr_.reset();
    table_.CheckDatabase();
    tr_ = std::make_unique<CallerTransaction>(*table_.GetDatabase(), options_);
    table_.SetCallerTransaction(tr_.get());
    try {
        dependants(tr_->transaction());
    } catch (...) {
        tr_.reset();
        throw;
    }
}

void RowDelete::end(bool commit)
{
    // The transaction detaches itself from the table when it goes; a refused commit rolls back.
    const std::unique_ptr<CallerTransaction> tr = std::move(tr_);
    if (tr && commit)
        tr->Commit();
}

} // namespace vamo::table
