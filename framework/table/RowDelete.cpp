#include "framework/table/RowDelete.h"

#include "framework/table/CallerTransaction.h"
#include "framework/table/TsTable.h"

namespace vamo::table {

RowDelete::RowDelete(TsTable& table, const TsTransactionOptions& options) : table_(table), options_(options) {}

RowDelete::~RowDelete()
{
    end(false);
}

void RowDelete::begin(const std::function<void(TsTransaction&)>& dependants)
{
    end(false);
    table_.CheckDatabase();
    tr_ = std::make_unique<CallerTransaction>(*table_.GetDatabase(), options_);
    table_.SetCallerTransaction(tr_.get());
    try {
        dependants(tr_->transaction());
    } catch (...) {
        end(false);
        throw;
    }
}

void RowDelete::end(bool commit)
{
    if (!tr_)
        return;
    const std::unique_ptr<CallerTransaction> tr = std::move(tr_);
    table_.SetCallerTransaction(nullptr);
    if (commit)
        tr->Commit();
    else if (tr->Active())
        tr->Rollback();
}

} // namespace vamo::table
