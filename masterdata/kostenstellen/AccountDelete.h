#pragma once
// The delete of a cost centre or cost object takes along, in the transaction of the row's delete, every row that
// names the account: its postings and ident postings (either side), quantities, activity presets, plan lines, the
// values of its cost table and compressions, allocation assignment rows, distribution receivers and the rows of the
// cost allocation sheet. Ident numbers and child accounts that name it as their master or superior account lose
// that reference. So no row is left that points to a deleted account. The delete question is built from the same
// list and names each kind with the number of its rows, so that nothing is deleted or changed unasked.
#include "framework/table/RowDelete.h"
#include "masterdata/pattern/DeleteCheck.h"

#include <QString>
#include <vector>

class TsTable;

namespace vamo::masterdata {

// One kind of row that names an account, and what the account's delete does to it.
struct AccountDependant {
    QString table;     // "k_buch"
    QString condition; // on :KTNR, the account key ("K4711", "T100"), or :KEY, the row's key as stored
    QString release;   // empty: the rows are deleted; else the assignment that removes the reference
    QString text;      // the question's part with "%d" for the count; empty: the row's own counts name them
    int key = 0;       // the number of its translation key in the form's family
};

// The kinds for an account of that letter ('K' or 'T'), in the order they are deleted or released: postings
// first, whose triggers remove the derived cost-table and quantity rows of both sides.
std::vector<AccountDependant> accountDependants(QChar letter);
// "delete from <table> where <condition>", or "update <table> set <release> where <condition>".
QString dependantWriteSql(const AccountDependant& d);
// "select count(*) as Anz from <table> where <condition>" with :KTNR replaced by accountExpr (the account key of
// the row's key parameter, "K"||FloatToStr(:kstnr)) and :KEY by that parameter.
QString dependantCountSql(const AccountDependant& d, const QString& accountExpr, const QString& keyParam);

// The parts of the delete question of an account: the allocation counts and attachments every master record has,
// then each dependant with its count; unitKey is the family of the translation keys ("kostenstellen_").
std::vector<DeleteLink> accountDeleteLinks(QChar letter, const QString& accountExpr, const QString& keyParam,
                                           const QString& unitKey);

// Runs the row's delete of the table and what hangs on the account in one transaction: begin() (from the table's
// BeforeDelete, after the delete question) starts the transaction, attaches it and deletes or releases the
// dependants; end(true) (AfterDelete) commits it. A delete that fails rolls everything back (RowDelete).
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
