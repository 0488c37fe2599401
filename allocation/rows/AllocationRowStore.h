#pragma once
// Writing one assignment row of a calculation (K_VERRTAB): the insert draws its number (the highest of the whole
// table + 1) in its own transaction and, when another session stored that one first, the next one above both.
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

// A write of a row refused for a reason the user is told as it stands (nothing was written).
class EAllocationRowRefused : public EVamo {
public:
    using EVamo::EVamo;
};

// The allocation postings of a row's scope (kind, definition, account, cost type) can only be reset while a row
// carries that scope: the last row of a scope with postings in open months may neither leave it nor go.
class EAllocationScopeBooked : public EAllocationRowRefused {
public:
    EAllocationScopeBooked();
};
// A row belongs to a calculation (K_VERRECH kind "0") that exists.
class ECalculationMissing : public EAllocationRowRefused {
public:
    explicit ECalculationMissing(qint64 kalknr);
};
// The row to update is no longer stored (another session deleted it).
class EAllocationRowGone : public EAllocationRowRefused {
public:
    explicit EAllocationRowGone(qint64 verrtabnr);
};

// Throws EAllocationScopeBooked when row `verrtabnr` is the only row of its scope and that scope has allocation
// postings in `firstOpenMonat` or a later month, months ordered by fiscal year (a closing key right after its own
// year's last month; the fiscal years' start month is the client's).
void checkScopeReleasable(TsDatabase& db, TsTransaction& tr, qint64 verrtabnr, int firstOpenMonat);
// Throws ECalculationMissing unless calculation `kalknr` exists.
void checkCalculationExists(TsDatabase& db, TsTransaction& tr, qint64 kalknr);
// The month the client's fiscal years start in (from its "KO1" record; January without one).
int fiscalStartMonth(TsDatabase& db, TsTransaction& tr);

// Inserts the row with a new number and returns that number; a row of a calculation that does not exist is
// refused (ECalculationMissing).
qint64 insertAllocationRow(TsDatabase& db, const AllocationRowValues& row, const QString& operatorName);
// Updates the row with the row's number; a change of its scope is refused as checkScopeReleasable says, a
// calculation that does not exist (ECalculationMissing) and a row no longer stored (EAllocationRowGone) as well.
void updateAllocationRow(TsDatabase& db, const AllocationRowValues& row, const QString& operatorName,
                         int firstOpenMonat);

} // namespace vamo::allocation
