#pragma once
// The delete of a table's row together with the rows that hang on it, in one transaction: begin() (from the table's
// BeforeDelete, after the delete question) starts a caller's transaction, attaches it to the table and runs the
// deletes of the dependants in it; the table's delete of the row then joins it. end(true) (AfterDelete) commits.
// A delete that fails takes the transaction along: the table rolls it back and detaches it
// (TsCustomTable::SetCallerTransaction), whatever ended the delete.
#include "framework/db/TsDatabase.h"

#include <functional>
#include <memory>

class TsTable;

namespace vamo::table {

class CallerTransaction;

class RowDelete {
public:
    // By default the transaction does not wait for a row another operator holds: the delete is refused at once.
    explicit RowDelete(TsTable& table,
                       const TsTransactionOptions& options = TsTransactionOptions::readCommittedNoWait());
    ~RowDelete();
    RowDelete(const RowDelete&) = delete;
    RowDelete& operator=(const RowDelete&) = delete;

    // `dependants` runs in the attached transaction (the table's own statements run in it as well). When it
    // throws, everything is rolled back and the error passed on.
    void begin(const std::function<void(TsTransaction&)>& dependants);
    // Commits (true) or rolls back (false) what begin() started; either detaches it from the table.
    void end(bool commit);

private:
    TsTable& table_;
    TsTransactionOptions options_;
    std::unique_ptr<CallerTransaction> tr_;
};

} // namespace vamo::table
