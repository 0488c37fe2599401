#pragma once
// Column helpers of the cost forms' grids.
#include <QString>


namespace vamo::grid {
class TsGrid;
struct TColumnEh;
}

namespace vamo::ktools {

// The first column whose FieldName equals the trimmed name (without regard to case); null when none.
grid::TColumnEh* GridColumnByField(grid::TsGrid& grid, const QString& name);
// That column's title; empty when there is none.
QString GridColumnCaption(grid::TsGrid& grid, const QString& name);
// The display format of the quantity column by the setting NKOMMAMENGEN (0..5 decimals); any other value, or a
// grid without that column, leaves it.
void SetQuantityFormat(grid::TsGrid& grid, const QString& fieldName);

} // namespace vamo::ktools
