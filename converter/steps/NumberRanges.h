#pragma once
// The number ranges (BRQDEF "TI") of the tables a conversion writes: after the last step the number drawn last
// (W3) of each range is raised to the highest number the client holds within the range (W1 to W2), so that the
// next number a form draws is a free one. W3 never goes down.
#include "converter/steps/StepContext.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::converter {

// The new W3 of a range: the highest of `numbers` (texts of key values) within `first`..`last` (an empty or zero
// last: no upper end), when it lies above `drawn`; nothing otherwise. Texts that are no number are left out; a
// number with decimals counts with its whole part.
std::optional<qint64> raisedLastNumber(const QStringList& numbers, const QString& first, const QString& last,
                                       const QString& drawn);

// Raises W3 of the "TI" rows of the converted tables (in the step's transaction); gives the rows changed.
int RaiseNumberRanges(StepContext& context);

} // namespace vamo::converter
