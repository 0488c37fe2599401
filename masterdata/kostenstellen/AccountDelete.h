#pragma once
// The delete of a cost centre or cost object takes along, in the transaction of the row's delete, every row that
// names the account: its postings and ident postings (either side), quantities, activity presets, plan lines, the
// values of its cost table and compressions, allocation assignment rows, distribution receivers and the rows of the
// cost allocation sheet. Ident numbers and child accounts that name it as their master or superior account lose
// that reference. So no row is left that points to a deleted account.
#include "framework/table/RowDelete.h"

#include <QString>
#include <QStringList>

class TsTable;

namespace vamo::masterdata {

// The statements, each with the one parameter :KTNR (the account key, "K4711" or "T100").
QStringList accountDependantDeletes();
// The statement that clears the superior-account reference of the children, with the parameter :KEY (the row's
// key as stored); letter 'K' or 'T'.
QString accountChildrenRelease(QChar letter);

// Runs the row's delete of the table and what hangs on the account in one transaction: begin() (from the table's
// BeforeDelete, after the delete question) starts the transaction, attaches it and removes the dependants;
// end(true) (AfterDelete) commits it, end(false) (a failed delete) rolls everything back.
class AccountDelete {
public:
    explicit AccountDelete(TsTable& table) : table_(table), delete_(table) {}

    void begin(const QString& ktnr, QChar letter, const QVariant& key);
    void end(bool commit) { delete_.end(commit); }

private:
    TsTable& table_;
    table::RowDelete delete_; // does not wait for a row another operator holds
};

} // namespace vamo::masterdata
