#pragma once
// Loads the rows of a statement into a memory table of a detail tab: the statement runs on the given query (the
// data module's shared query), the memory table takes its columns (the first of a name given twice) and the
// extra text columns, and its rows; a table with tree fields shows its tree open. `eachRow` sees each row's values
// (by data-field position, as the fields keep them) before the row goes in, and may fill in what the statement left
// to the caller.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class TMemTable;
class TsTable;

namespace vamo::masterdata {

void loadQueryInto(TsTable& query, TMemTable& target, const QString& sql, const std::function<void(TsTable&)>& bind,
                   const QStringList& extraTextFields = {},
                   const std::function<void(std::vector<QVariant>& row)>& eachRow = {});

} // namespace vamo::masterdata
