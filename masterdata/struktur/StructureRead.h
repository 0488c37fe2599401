#pragma once
// The accounts with their superiors for the accounts the server's tree did not list (a missing superior,
// superiors in a cycle): every account of a half is read only when the half's tree holds fewer distinct accounts than its table, so a whole tree costs
// two counts instead of a read of every key.
#include "masterdata/struktur/StructureRows.h"

#include <QStringList>
#include <vector>

class TsDatabase;
class TsTransaction;

namespace vamo::masterdata {

struct AccountKeys {
    std::vector<LinkedAccount> centres, objects; // empty for a half whose tree holds all its accounts
};

AccountKeys unlistedAccountKeys(TsDatabase& db, TsTransaction& tr, const std::vector<TreeAccount>& centres,
                                const std::vector<TreeAccount>& objects);

} // namespace vamo::masterdata
