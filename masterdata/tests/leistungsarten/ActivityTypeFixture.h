#pragma once
// The activity-type client: the demo client with the number ranges of the activity types and ident numbers,
// ident number 4711 (home K3000, activity 1) with postings K3000 -> K3200 of activity 1 (12.5 in month 2, 2.5
// in month 3), ident number A"1 without postings, and activity type 4 named only by the cost centre 1000.
#include "../kostenarten/CostTypeFixture.h"

#include <map>

class TMemTable;
class TsEdit;

namespace vamo::masterdata::test {

class ActivityTypeClient : public MasterDataClient {
protected:
    void SetUp() override;
    // Puts both period combos on the whole demo year without loading.
    static void wholeYear(TsEdit& from, TsEdit& to);
    // Selects an item of a combo as the user does (the change handler runs).
    static void choose(TsEdit& combo, int item);
    // The rows of a quantities table: key columns joined by "|" -> "plan|actual|names".
    static std::map<QString, QString> quantityRows(TMemTable& rows, const QStringList& keys, const QStringList& names);
};

} // namespace vamo::masterdata::test
