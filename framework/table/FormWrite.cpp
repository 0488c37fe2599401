/*
 * Form-level writes: each write checks the owning form's rights and the program's logon row, then
 * runs one statement in a fresh transaction and commits it.
 */
#include "framework/table/FormWrite.h"

#include "framework/data/DataTypes.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/Locking.h"

namespace vamo::table {

bool formAllowsWrite(const QObject* owner, vamo::data::WriteKind kind)
{
    return vamo::data::writeAllowed(owner, kind);
}

void requireFormWrite(const QObject* owner, vamo::data::WriteKind kind, TsDatabase& db)
{
    if (!formAllowsWrite(owner, kind))
        vamo::data::refuseWrite(owner, kind);
    // The logon row is checked only while connected; when it is gone, Abort() refuses the write
    // without a message from here.
    if (db.Connected() && !RecordLocker(db).ConfirmSession())
        Abort();
}

qint64 execFormWrite(const QObject* owner, vamo::data::WriteKind kind, TsDatabase& db, const QString& sql,
                     const QVariantMap& params)
{
    requireFormWrite(owner, kind, db);
    TsTransaction tr(db);
    TsStatement st(db, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        st.SetParam(it.key(), it.value());
    st.Execute(tr);
    // The row count is read from the statement before the commit.
    const qint64 rows = st.RowsAffected();
    tr.Commit();
    return rows;
}

} // namespace vamo::table
