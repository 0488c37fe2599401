#include "masterdata/pattern/ListStatement.h"

#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/SelectText.h"

namespace vamo::masterdata {

QString replaceWhere(const QString& sql, const QString& where)
{
    table::SelectText s = table::splitSelect(sql);
    if (!s.isSelect || s.isUnion)
        return sql;
    s.where = where.trimmed().isEmpty() ? QString() : where;
    return s.compose({}, {});
}

QString replaceOrderBy(const QString& sql, const QString& field)
{
    table::SelectText s = table::splitSelect(sql);
    if (!s.isSelect || s.isUnion)
        return sql + QStringLiteral(" order by ") + field;
    return s.compose({}, field);
}

QString orderByOf(const QString& sql)
{
    return table::splitSelect(sql).orderBy.trimmed();
}

QString whereOf(const QString& sql)
{
    return table::splitSelect(sql).where.trimmed();
}

std::vector<table::FilterColumn> gridFilterColumns(const grid::TsGrid& grid, const TDataSet& dataSet,
                                                   const QString& tableName)
{
    std::vector<table::FilterColumn> out;
    for (const grid::TColumnEh& c : grid.Columns()) {
        const QString name = c.FieldName.trimmed();
        if (name.isEmpty())
            continue;
        const TField* f = dataSet.FindField(name);
        if (!f)
            continue;
        out.push_back({tableName + QLatin1Char('.') + f->FieldName(), f->DataType()});
    }
    return out;
}

} // namespace vamo::masterdata
