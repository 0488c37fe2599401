#include "framework/db/SecondaryIndexes.h"

#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"

#include <QRegularExpression>

namespace vamo::db {

QStringList SecondaryIndexes(TsDatabase& db, const QString& table, bool active)
{
    QStringList names;
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral(
        "select trim(i.rdb$index_name) from rdb$indices i where coalesce(i.rdb$index_inactive, 0) = ? "
        "and coalesce(i.rdb$unique_flag, 0) = 0 and coalesce(i.rdb$system_flag, 0) = 0 "
        "and not exists (select 1 from rdb$relation_constraints c where c.rdb$index_name = i.rdb$index_name)%1 "
        "order by 1").arg(table.isEmpty() ? QString() : QStringLiteral(" and i.rdb$relation_name = ?")),
        false);
    st.SetParam(0, active ? 0 : 1);
    if (!table.isEmpty())
        st.SetParam(1, table.toUpper());
    st.Execute(tr);
    while (st.Next())
        names << st.Value(0).toString().trimmed();
    st.Close();
    tr.Commit();
    return names;
}

void SetIndexesActive(TsDatabase& db, const QStringList& names, bool active)
{
    if (names.isEmpty())
        return;
    TsTransaction tr(db, TsTransactionOptions::readCommittedNoWait());
    for (const QString& name : names) {
        // Dialect 1 knows no quoted names: only a plain name goes into the statement.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
        if (!plain.match(name).hasMatch())
            throw EDatabaseError(QStringLiteral("Ungültiger Indexname: %1").arg(name));
        TsStatement st(db, QStringLiteral("alter index %1 %2").arg(name, active ? u"active" : u"inactive"), false);
        st.Execute(tr);
    }
    tr.Commit();
}

QStringList ActivateIndexesLeftOff(TsDatabase& db)
{
    const QStringList names = SecondaryIndexes(db, QString(), false);
    SetIndexesActive(db, names, true);
    return names;
}

} // namespace vamo::db
