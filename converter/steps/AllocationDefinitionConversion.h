#pragma once
// The old allocation definitions (KTABL020.DAT with their position chains in KPOSI020.DAT and their filters in
// FILTER.DAT) into the allocation tables: account-assignment keys, accruals, surcharges, charging, distributions
// and apportionments become K_VERRECH rows, most with a row of calculation scheme 1 in K_VERRTAB, definitions
// with fixed shares K_VERTEIL rows; charging by activity sets the activity type's prices. The numbering runs on
// across the six steps (ValueStepState::counters).
#include "converter/steps/StepContext.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace vamo::exchange {
class BT;
}

namespace vamo::converter {

// "Kostenstelle: " + the text without its first character when it begins with "K", otherwise "Kostenträger: " +
// the text without its first character; empty stays empty.
QString KtnrCaption(const QString& text);

// The records of a position chain from record `first` on (next record number in characters 117-122, 0 ends).
// A record number beyond the file or one met twice ends the chain with `failure`; the records read so far count.
std::vector<QByteArray> readPositionChain(exchange::BT& positions, int first,
                                          const std::function<void(const QString&)>& failure);

bool ImportAccountAssignmentKeys(StepContext& c, const QString& folder);
bool ImportAccruals(StepContext& c, const QString& folder);
bool ImportSurcharges(StepContext& c, const QString& folder);
bool ImportAllocations(StepContext& c, const QString& folder);
bool ImportDistributions(StepContext& c, const QString& folder);
bool ImportApportionments(StepContext& c, const QString& folder);

} // namespace vamo::converter
