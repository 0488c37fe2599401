#pragma once
// Loads the rows of a statement into a memory table of a detail tab: the statement runs on the given query (the
// data module's shared query), the memory table takes its columns (the first of a name given twice) and the
// extra text columns, and its rows; a table with tree fields shows its tree open.
#include <QString>
#include <QStringList>
#include <functional>

class TMemTable;
class TsTable;

namespace vamo::masterdata {

void loadQueryInto(TsTable& query, TMemTable& target, const QString& sql, const std::function<void(TsTable&)>& bind,
                   const QStringList& extraTextFields = {});

} // namespace vamo::masterdata
