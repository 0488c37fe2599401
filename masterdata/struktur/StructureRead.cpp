/*
 * Shows, per half, the accounts with their superiors that the server's tree did not list, reading
 * them only when needed. It counts the table's rows and compares that with the tree's distinct
 * keys. Only when the two differ does it read every key with its superior, prefixed K for cost
 * centres and T for cost objects.
 */
#include "masterdata/struktur/StructureRead.h"

#include "framework/db/TsDatabase.h"

#include <QSet>

namespace vamo::masterdata {

namespace {

// Duplicates count once, so an account the server lists twice cannot hide a missing one.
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
    // An empty result counts as 0.
    return st.Next() ? qsizetype(st.Value(0).toLongLong()) : 0;
}

} // namespace

AccountKeys unlistedAccountKeys(TsDatabase& db, TsTransaction& tr, const std::vector<TreeAccount>& centres,
                                const std::vector<TreeAccount>& objects)
{
    AccountKeys keys;
    if (count(db, tr, QStringLiteral("select count(*) from kst where kstnr <> 0")) != distinctAccounts(centres)) {
        TsStatement k(db, QStringLiteral("select kstnr, ueberkst from kst where kstnr <> 0 order by kstnr"));
        k.Execute(tr);
        const auto centre = [](const QVariant& v) {
            // A null or zero number becomes an empty key, meaning no superior; 12.0 becomes K12,
            // since 'g' with 15 digits drops the trailing fraction.
            return v.isNull() || v.toDouble() == 0 ? QString() : QStringLiteral("K") + QString::number(v.toDouble(), 'g', 15);
        };
        while (k.Next())
            keys.centres.push_back({centre(k.Value(0)), centre(k.Value(1))});
    }
    if (count(db, tr, QStringLiteral("select count(*) from ktr where ktrnr <> ''")) != distinctAccounts(objects)) {
        TsStatement t(db, QStringLiteral("select ktrnr, ueberktr from ktr where ktrnr <> '' order by ktrnr"));
        t.Execute(tr);
        const auto object = [](const QVariant& v) {
            // Trimmed, so a padded key "A1  " becomes TA1; blank means no superior.
            const QString key = v.toString().trimmed();
            return key.isEmpty() ? QString() : QStringLiteral("T") + key;
        };
        while (t.Next())
            keys.objects.push_back({object(t.Value(0)), object(t.Value(1))});
    }
    return keys;
}

} // namespace vamo::masterdata
