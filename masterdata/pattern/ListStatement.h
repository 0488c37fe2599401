#pragma once
// The list statement of the master forms: its main WHERE clause replaced by the filter's condition, its ORDER BY
// replaced by a clicked column, and the filter columns a list grid offers.
#include "framework/table/WordFilter.h"

#include <QString>
#include <vector>

class TDataSet;
namespace vamo::grid {
class TsGrid;
}

namespace vamo::masterdata {

// The statement with its WHERE clause replaced (an empty condition removes it).
QString replaceWhere(const QString& sql, const QString& where);
// The statement ordered by the field (ORDER BY replaced, or appended when it has none).
QString replaceOrderBy(const QString& sql, const QString& field);
// The ORDER BY clause without the keyword (trimmed), empty when none.
QString orderByOf(const QString& sql);
// The WHERE clause without the keyword, empty when none.
QString whereOf(const QString& sql);

// The select of a table without SQL text: all its columns ordered by its key fields (names separated by ";" or
// ","); empty when the table or a key is no identifier.
QString defaultSelect(const QString& table, const QString& keyFields);

// Every column of the grid bound to a field of the data set (visible or not), in column order, qualified with the
// table name (bare when it is empty) and typed by the field.
std::vector<table::FilterColumn> gridFilterColumns(const grid::TsGrid& grid, const TDataSet& dataSet,
                                                   const QString& tableName);

} // namespace vamo::masterdata
