#pragma once
// The per-operator column layout of a grid as Name=Value keys (kept with other lines in the memo
// USERTABLE.EINSTELLUNG of the operator). With prefix P = <owner form>.<grid>:
//   P.Name<i>              field name of column i (the column order when saved)
//   P.<field>.Display      display format        P.<field>.Caption   title
//   P.<field>.Width        width in pixels       P.<field>.Visible   "1" or "0"
//   P.<field>.AutoFitColWidth                    "1" or "0"
// A key with an empty value is not stored.
#include "framework/grid/GridColumn.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vamo::datamodule {

QString GridLayoutPrefix(const QString& ownerName, const QString& gridName);

// Applies the keys of the prefix to the columns (matched by field name without regard to case; the first column
// of a name). Nothing happens when the lines have no P.Name0. Missing keys give empty values (an empty caption, a
// width of 0). The column order is not changed. True when the layout was applied.
bool ApplyGridLayoutLines(std::vector<grid::TColumnEh>& columns, const QStringList& lines, const QString& prefix);

// The keys of the columns, in column order.
QStringList GridLayoutLines(const std::vector<grid::TColumnEh>& columns, const QString& prefix);

// The lines with the columns' keys set (replaced in place or appended; emptied keys removed); every other line,
// the keys of columns that no longer exist included, stays.
QStringList MergeGridLayoutLines(QStringList lines, const std::vector<grid::TColumnEh>& columns,
                                 const QString& prefix);

} // namespace vamo::datamodule
