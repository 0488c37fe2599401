/*
 * Rewrites list statements by splitting them into clauses and composing them again, and derives a
 * default select and the filter columns of a grid. A statement that is not a plain select, or is a
 * union, keeps its WHERE unchanged and only gets an ORDER BY appended when sorted.
 */
#include "masterdata/pattern/ListStatement.h"

#include "framework/data/DataSet.h"
#include "framework/data/Field.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/SelectText.h"

#include <QRegularExpression>

namespace vamo::masterdata {

QString replaceWhere(const QString& sql, const QString& where)
{
    table::SelectText s = table::splitSelect(sql);
    // Non-selects and unions come back untouched, so the filter condition is not applied to them.
    if (!s.isSelect || s.isUnion)
        return sql;
    // A blank or whitespace-only condition removes the WHERE clause.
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

namespace {

bool isIdentifier(const QString& name)
{
    // A letter first, then up to 62 letters, digits, "_" or "$", so at most 63 characters in all.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return pattern.match(name).hasMatch();
}

} // namespace

QString defaultSelect(const QString& table, const QString& keyFields)
{
    // The name is upper-cased before the check, so "k_leistung" gives "Select * from K_LEISTUNG".
    const QString name = table.trimmed().toUpper();
    if (!isIdentifier(name))
        return {};
    QStringList keys;
    // Keys "A; B" give "order by A,B". Empty items are skipped, and any key that is not an
    // identifier makes the whole result empty.
    for (const QString& k : keyFields.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts)) {
        if (!isIdentifier(k.trimmed()))
            return {};
        keys << k.trimmed();
    }
    QString sql = QStringLiteral("Select * from ") + name;
    if (!keys.isEmpty())
        sql += QStringLiteral(" order by ") + keys.join(QLatin1Char(','));
    return sql;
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
        // With table name "T", a field "X" becomes "T.X". Columns that have no field name, or no
        // matching field, were skipped above.
        out.push_back({tableName.isEmpty() ? f->FieldName() : tableName + QLatin1Char('.') + f->FieldName(), f->DataType()});
    }
    return out;
}

} // namespace vamo::masterdata
