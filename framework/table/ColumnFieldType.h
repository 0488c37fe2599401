#pragma once
// The field type and size of a described result column (the paged table's fields, the exports' columns).
#include "framework/data/DataTypes.h"
#include "framework/db/TsDatabase.h"

#include <utility>

namespace vamo::table {

// ftUnknown for a column that gives no field; the size is the width of text columns, the decimals of BCD ones.
std::pair<TFieldType, int> fieldTypeOf(const TsStatement::ColumnType& column);

} // namespace vamo::table
