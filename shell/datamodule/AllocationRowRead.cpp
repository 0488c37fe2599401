/*
 * Builds and runs a select of one K_VERRTAB row left-joined to its K_VERRECH definition, then
 * copies the result into a memory table. The extra definition columns are read from the database
 * catalogue on every call, in their own short transaction. Only columns that K_VERRTAB lacks are
 * added after `a.*`, so a column name never appears twice. The caller's query object is reused:
 * any open statement is closed first, and the result is closed again once it has been copied.
 */
#include "shell/datamodule/AllocationRowRead.h"

#include "framework/data/MemTable.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/TsTable.h"

#include <QStringList>

namespace vamo::datamodule {

namespace {

// The columns of K_VERRECH that K_VERRTAB has not, from the catalogue, prefixed with the definition's alias.
QStringList definitionOnlyColumns(TsDatabase& db)
{
    // Only names from `rdb$relation_fields` are read. `trim` strips the padding of the catalogue
    // names, and ordering by field position keeps the table's column order.
    QStringList columns;
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral(
                           "select trim(f.rdb$field_name) from rdb$relation_fields f where f.rdb$relation_name = "
                           "'K_VERRECH' and not exists (select 1 from rdb$relation_fields g where "
                           "g.rdb$relation_name = 'K_VERRTAB' and g.rdb$field_name = f.rdb$field_name) "
                           "order by f.rdb$field_position"));
    st.Execute(tr);
    while (st.Next())
        columns << QStringLiteral("b.") + st.Value(0).toString();
    tr.Commit();
    return columns;
}

} // namespace

void ReadAllocationRow(TsTable& query, TMemTable& target, qint64 kalknr, qint64 verrtabnr)
{
    const QStringList definition = definitionOnlyColumns(*query.GetDatabase());
    if (query.Active())
        query.Close();
    // With an empty definition list, no comma is added and the statement is plain `select a.* from
    // ...`. Because of the left outer join, a row without a matching definition still comes back,
    // with its `b.` columns null.
    query.SetSQL(QStringLiteral("select a.*") +
                 (definition.isEmpty() ? QString() : QStringLiteral(", ") + definition.join(QStringLiteral(", "))) +
                 QStringLiteral(" from k_verrtab a left outer join k_verrech b on (a.kzverrech = b.kzverrech and "
                                "a.verrechnr = b.verrechnr) where a.kalknr = :kalknr and a.verrtabnr = :verrtabnr"));
    query.ParamByName(QStringLiteral("kalknr")).Value = kalknr;
    query.ParamByName(QStringLiteral("verrtabnr")).Value = verrtabnr;
    query.Open();
    target.Close();
    // Closing `target` before the load and copying with the structure option replaces both its
    // fields and its records with those of this select.
    target.LoadFromDataSet(query, mtcpoStructure);
    query.Close();
    // Opened here if the load left it closed, so a missing row still gives an open, empty table.
    if (!target.Active())
        target.Open();
    target.First();
}

} // namespace vamo::datamodule
