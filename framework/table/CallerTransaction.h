#pragma once
// A transaction the caller controls: several statements and posts of a table run in it and are committed or
// rolled back together. A table writes in its own transaction, committed after every statement, unless a
// caller's transaction is attached (WriteTransaction).
#include "framework/db/TsDatabase.h"

#include <vector>

class TsCustomTable;

namespace vamo::table {

class CallerTransaction {
public:
    // Starts a read-committed write transaction that does not wait for locks.
    explicit CallerTransaction(TsDatabase& db);
    CallerTransaction(TsDatabase& db, const TsTransactionOptions& options);
    ~CallerTransaction(); // rolls back what was not committed and detaches it from every table
    CallerTransaction(const CallerTransaction&) = delete;
    CallerTransaction& operator=(const CallerTransaction&) = delete;

    // Commits everything. A statement that failed in the transaction makes the whole refuse: the commit raises
    // and rolls back, so a save is never half done.
    void Commit();
    void Rollback();
    // Ends a transaction whose work failed: rolls it back and detaches it from every table it is attached to, so
    // that no write transaction stays open and the tables write in their own transactions again. It stays
    // failed: a later Commit refuses, since nothing of it was stored.
    void Abandon();
    bool Active() const { return tr_.Active(); }
    bool failed() const { return failed_; }

    TsTransaction& transaction() { return tr_; }
    TsDatabase& database() const { return tr_.database(); }

private:
    friend class WriteTransaction;
    friend class ::TsCustomTable; // keeps the list of the tables the transaction is attached to
    void markFailed() { failed_ = true; }
    void detachTables();
    TsTransaction tr_;
    bool failed_ = false;
    std::vector<TsCustomTable*> tables_;
};

// The transaction a table's write statement runs in: the table's own one, committed after each statement and
// rolled back on an error, or an attached caller's transaction, which only the caller ends.
class WriteTransaction {
public:
    explicit WriteTransaction(TsDatabase& db);

    void attach(CallerTransaction* caller) { caller_ = caller; }
    CallerTransaction* attached() const { return caller_; }

    // The transaction to run the next statement in (the own one is started on demand).
    TsTransaction& current();
    // After a statement succeeded: commits the own transaction (retaining its context when asked).
    void succeeded(bool retaining = false);
    // After a statement failed: rolls the own transaction back, or marks the caller's as failed.
    void failed();

    // Runs f(transaction) as one statement: succeeded() after it, failed() and the error passed on when it throws.
    template <class F>
    void run(F&& f, bool retaining = false)
    {
        try {
            f(current());
        } catch (...) {
            failed();
            throw;
        }
        succeeded(retaining);
    }

private:
    TsTransaction own_;
    CallerTransaction* caller_ = nullptr;
};

} // namespace vamo::table
