#pragma once
// The content of the demo client "Muster GmbH", also the fixture of the master-data tests: the fiscal year (the
// calendar year of `today`), cost centres with a superior and its children, personnel, a cost-centre group, cost
// and activity types (one with decimals on a cost allocation sheet line, one split by a variator, a cost-type
// group), cost objects, seasonal keys, manual postings over several months, plan and alternative-plan lines, planned
// and actual quantities of a sender, and one calculation with a surcharge row on cost centre 3000.
#include <QDate>

class TsDatabase;

namespace vamo::newclient {

// Writes the demo content into an empty client database, in one transaction.
void InsertDemoData(TsDatabase& db, const QDate& today);

} // namespace vamo::newclient
