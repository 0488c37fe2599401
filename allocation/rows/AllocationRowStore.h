#pragma once
// Writing one assignment row of a calculation (K_VERRTAB): the insert draws its number (the highest of the whole
// table + 1) in its own transaction and takes the next number when another session stored that one first.
#include "framework/core/Errors.h"

#include <QString>
#include <QtGlobal>

class TsDatabase;
class TsTransaction;

namespace vamo::allocation {

struct AllocationRowValues {
    qint64 kalknr = 0;
    qint64 verrtabnr = 0;
    QString kzverrech;
    qint64 verrechnr = 0;
    QString ktnr;
    double koartnr = 0;
    QString abperiode;
    QString bisperiode;
};

// All of calculation, definition, account and a cost type of at least 0.001 are given.
bool allocationRowComplete(const AllocationRowValues& row);
// A validity bound as it is stored: empty when it holds nothing but blanks and the separator.
QString storedPeriod(const QString& text);
// The operator name as ANLBED takes it (cut to its five characters).
QString storedOperator(const QString& name);

// The allocation postings of a row's scope (kind, definition, account, cost type) can only be reset while a row
// carries that scope: the last row of a scope with postings in open months may neither leave it nor go.
class EAllocationScopeBooked : public EVamo {
public:
    EAllocationScopeBooked();
};
// Throws EAllocationScopeBooked when row `verrtabnr` is the only row of its scope and that scope has allocation
// postings from `firstOpenMonat` on.
void checkScopeReleasable(TsDatabase& db, TsTransaction& tr, qint64 verrtabnr, int firstOpenMonat);

// Inserts the row with a new number and returns that number.
qint64 insertAllocationRow(TsDatabase& db, const AllocationRowValues& row, const QString& operatorName);
// Updates the row with the row's number; a change of its scope is refused as checkScopeReleasable says.
void updateAllocationRow(TsDatabase& db, const AllocationRowValues& row, const QString& operatorName,
                         int firstOpenMonat);

} // namespace vamo::allocation
