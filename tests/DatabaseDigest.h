#pragma once
// What a database holds, for a test that shows a refused run stored nothing: per user table a line with its row
// count and a hash of its rows (in any order), and the structure (tables' columns, triggers with their state,
// procedures, indices), read in one snapshot. Two digests that are equal mean nothing was written.
#include "framework/db/TsDatabase.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>

namespace vamo::test {

inline QStringList databaseDigest(TsDatabase& db)
{
    TsTransaction tr(db, TsTransactionOptions{TsIsolation::Snapshot, true, true, true});
    const auto rowsOf = [&](const QString& sql) {
        TsStatement st(db, sql);
        st.Execute(tr);
        QStringList rows;
        while (st.Next()) {
            QStringList values;
            for (int c = 0; c < st.ColumnCount(); ++c) {
                const QVariant v = st.Value(c);
                values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            }
            rows << values.join(QChar(0x1f));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    QStringList digest;
    digest << rowsOf(QStringLiteral("select trim(rdb$relation_name), trim(rdb$field_name), trim(rdb$field_source), "
                                    "rdb$null_flag from rdb$relation_fields where coalesce(rdb$system_flag, 0) = 0"));
    digest << rowsOf(QStringLiteral("select trim(rdb$trigger_name), rdb$trigger_inactive from rdb$triggers "
                                    "where coalesce(rdb$system_flag, 0) = 0"));
    digest << rowsOf(QStringLiteral("select trim(rdb$procedure_name) from rdb$procedures where coalesce(rdb$system_flag, 0) = 0"));
    digest << rowsOf(QStringLiteral("select trim(rdb$index_name), rdb$index_inactive from rdb$indices "
                                    "where coalesce(rdb$system_flag, 0) = 0"));
    for (const QString& table : rowsOf(QStringLiteral("select trim(rdb$relation_name) from rdb$relations where "
                                                      "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null and "
                                                      "rdb$relation_type in (0, 1)"))) {
        const QStringList rows = rowsOf(QStringLiteral("select * from %1").arg(table));
        digest << QStringLiteral("%1: %2 rows, %3")
                      .arg(table)
                      .arg(rows.size())
                      .arg(QString::fromLatin1(QCryptographicHash::hash(rows.join(QChar(0x1e)).toUtf8(),
                                                                        QCryptographicHash::Sha1)
                                                   .toHex()));
    }
    return digest;
}

} // namespace vamo::test
