#pragma once
// The distribution rows of an edited definition beside another operator's saves. The form keeps the rows it read
// (or last saved) next to the rows it shows; a shown row read from the database carries the position (POSNR) it
// was read under, a row added on the screen none. When the edit takes the definition's lock the rows are read
// again: a shown row that equals its read row takes the saved row (or goes, when the other operator removed it),
// a row changed, added or removed on this screen stays as it is, and rows the other operator added come last.
// Rows are matched by their receiving account (the n-th row of an account to the n-th row of that account), as a
// save numbers the rows afresh. So an old screen never writes back a row another operator saved since it was read.
// Pure.
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace vamo::allocation {

using DistributionRow = QVariantMap; // column name in upper case -> value

// The columns an operator edits: a row differs from another when one of them does.
const QStringList& distributionValueColumns();

// Whether the two rows hold the same receiving account and values (texts without trailing blanks, numbers as
// numbers).
bool sameDistributionValues(const DistributionRow& a, const DistributionRow& b);

// Whether two lists of rows are the same rows in the same order (values and positions).
bool sameDistributionRows(const std::vector<DistributionRow>& a, const std::vector<DistributionRow>& b);

struct MergedRows {
    std::vector<DistributionRow> rows;
    // For each shown row its index in `rows`, or -1 when it went (the other operator removed it unchanged here).
    std::vector<int> shownAt;
};

// The rows to show once the saved rows were read again (see above).
MergedRows withSavedRows(const std::vector<DistributionRow>& shown, const std::vector<DistributionRow>& read,
                         const std::vector<DistributionRow>& saved);

// The rows of a save numbered 1..n (`numbered`, as the save stores them) that differ from the stored row of the
// same position in `stored`: the rows the save writes.
std::vector<bool> rowsToWrite(const std::vector<DistributionRow>& numbered, const std::vector<DistributionRow>& stored);

} // namespace vamo::allocation
