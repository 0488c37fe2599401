#pragma once
// The names of accounts ("K..." cost centres, "T..." cost objects) as BRQ_VAMO_KONTO_STAMM gives them, each asked
// of the database once while the object lives (in one read-only transaction of its own): a list in which the same
// accounts recur row after row asks for each of them once.
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

class TsDatabase;
class TsStatement;
class TsTransaction;

namespace vamo::postings::mengen {

class AccountNames {
public:
    explicit AccountNames(TsDatabase& db);
    ~AccountNames();
    AccountNames(const AccountNames&) = delete;
    AccountNames& operator=(const AccountNames&) = delete;

    // The account's name (null when it has no master record or no name).
    const QVariant& Name(const QString& ktnr);

private:
    TsDatabase& db_;
    std::unique_ptr<TsTransaction> tr_;
    std::unique_ptr<TsStatement> st_;
    QHash<QString, QVariant> names_;
};

} // namespace vamo::postings::mengen
