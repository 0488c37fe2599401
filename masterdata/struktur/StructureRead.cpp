#include "masterdata/struktur/StructureRead.h"

#include "framework/db/TsDatabase.h"

#include <QSet>

namespace vamo::masterdata {

namespace {

qsizetype distinctAccounts(const std::vector<TreeAccount>& tree)
{
    QSet<QString> seen;
    seen.reserve(qsizetype(tree.size()));
    for (const TreeAccount& a : tree)
        seen.insert(a.ktnr);
    return seen.size();
}

qsizetype count(TsDatabase& db, TsTransaction& tr, const QString& sql)
{
    TsStatement st(db, sql);
    st.Execute(tr);
    return st.Next() ? qsizetype(st.Value(0).toLongLong()) : 0;
}

} // namespace

AccountKeys unlistedAccountKeys(TsDatabase& db, TsTransaction& tr, const std::vector<TreeAccount>& centres,
                                const std::vector<TreeAccount>& objects)
{
    AccountKeys keys;
    if (count(db, tr, QStringLiteral("select count(*) from kst where kstnr <> 0")) != distinctAccounts(centres)) {
        TsStatement k(db, QStringLiteral("select kstnr from kst where kstnr <> 0 order by kstnr"));
        k.Execute(tr);
        while (k.Next())
            keys.centres << QStringLiteral("K") + QString::number(k.Value(0).toDouble(), 'g', 15);
    }
    if (count(db, tr, QStringLiteral("select count(*) from ktr where ktrnr <> ''")) != distinctAccounts(objects)) {
        TsStatement t(db, QStringLiteral("select ktrnr from ktr where ktrnr <> '' order by ktrnr"));
        t.Execute(tr);
        while (t.Next())
            keys.objects << QStringLiteral("T") + t.Value(0).toString();
    }
    return keys;
}

} // namespace vamo::masterdata
