/*
 * A caller-controlled transaction and the write path that uses it. CallerTransaction holds one
 * TsTransaction, a failed flag and the tables attached to it. WriteTransaction sends each of a
 * table's statements either into an attached caller's transaction or into its own, which it
 * commits per statement. A failure under a caller only marks the caller as failed, and the
 * caller's Commit then rolls back and raises instead of committing.
 */
#include "framework/table/CallerTransaction.h"

#include "framework/core/Errors.h"
#include "framework/table/TsTable.h"

namespace vamo::table {

CallerTransaction::CallerTransaction(TsDatabase& db)
    : CallerTransaction(db, TsTransactionOptions::readCommittedNoWait())
{
}

CallerTransaction::CallerTransaction(TsDatabase& db, const TsTransactionOptions& options) : tr_(db, options) {}

// Every destruction runs Abandon, which sets failed_, detaches all tables and swallows any
// rollback error.
CallerTransaction::~CallerTransaction() { Abandon(); }

void CallerTransaction::Commit()
{
    if (failed_) {
        // The rollback comes before the raise, so nothing of a failed run is left uncommitted in
        // the database.
        Rollback();
        throw EVamo(QStringLiteral("Speichern abgebrochen: ein Schritt ist fehlgeschlagen, nichts wurde gespeichert"));
    }
    if (tr_.Active())
        tr_.Commit();
}

void CallerTransaction::Rollback()
{
    if (tr_.Active())
        tr_.Rollback();
    // A rollback clears the failed mark, so the same object can run new work and commit it.
    failed_ = false;
}

void CallerTransaction::Abandon()
{
    failed_ = true;
    // Tables are detached before the rollback, so they write in their own transactions even when
    // the rollback fails.
    detachTables();
    try {
        if (tr_.Active())
            tr_.Rollback();
    } catch (...) {
        // The error that ended the work is the one to report.
    }
}

void CallerTransaction::detachTables()
{
    // Each table takes itself off the list.
    while (!tables_.empty())
        tables_.back()->SetCallerTransaction(nullptr);
}

WriteTransaction::WriteTransaction(TsDatabase& db) : own_(db, TsTransactionOptions::readCommittedNoWait(), false) {}

TsTransaction& WriteTransaction::current()
{
    if (caller_)
        return caller_->transaction();
    if (!own_.Active())
        own_.Start();
    return own_;
}

void WriteTransaction::succeeded(bool retaining)
{
    // Under a caller nothing is committed here; only the caller ends its transaction.
    if (caller_ || !own_.Active())
        return;
    if (retaining)
        own_.CommitRetaining();
    else
        own_.Commit();
}

void WriteTransaction::failed()
{
    if (caller_) {
        caller_->markFailed();
        return;
    }
    if (own_.Active())
        own_.Rollback();
}

} // namespace vamo::table
