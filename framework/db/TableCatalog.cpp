/*
 * Reads a table's key and the table owning an index from the system tables. Each lookup runs in
 * its own read-committed read-only transaction, which is committed before the result is returned.
 * The table name is trimmed and upper-cased before it is compared, and the values read from the
 * catalogue are trimmed of their blank padding.
 */
#include "framework/db/TableCatalog.h"

#include "framework/db/TsDatabase.h"

namespace vamo::db {

QStringList tableKeyFields(TsDatabase& db, const QString& table)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    QStringList key;
    {
        // The primary key's fields arrive in their position order. The inner scope ends this
        // statement before the second query is prepared.
        TsStatement st(db, QStringLiteral("SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C "
                                          "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                                          "WHERE C.RDB$RELATION_NAME = :TABLENAME AND C.RDB$CONSTRAINT_TYPE = "
                                          "'PRIMARY KEY' ORDER BY S.RDB$FIELD_POSITION"));
        st.SetParam(QStringLiteral("TABLENAME"), table.trimmed().toUpper());
        st.Execute(tr);
        while (st.Next())
            key << st.Value(0).toString().trimmed();
    }
    // Without a primary key, the rows of every active unique index arrive sorted by index name,
    // and only the fields of the first name seen are kept: with A_UQ(X) and B_UQ(Y, Z) the key is
    // [X].
    if (key.isEmpty()) {
        TsStatement st(db, QStringLiteral("SELECT I.RDB$INDEX_NAME, S.RDB$FIELD_NAME FROM RDB$INDICES I "
                                          "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                                          "WHERE I.RDB$RELATION_NAME = :TABLENAME AND I.RDB$UNIQUE_FLAG = 1 "
                                          "AND (I.RDB$INDEX_INACTIVE IS NULL OR I.RDB$INDEX_INACTIVE = 0) "
                                          "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION"));
        st.SetParam(QStringLiteral("TABLENAME"), table.trimmed().toUpper());
        st.Execute(tr);
        QString first;
        while (st.Next()) {
            const QString index = st.Value(0).toString().trimmed();
            if (first.isEmpty())
                first = index;
            if (index == first)
                key << st.Value(1).toString().trimmed();
        }
    }
    tr.Commit();
    return key;
}

QString indexTable(TsDatabase& db, const QString& index)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    QString table;
    {
        TsStatement st(db, QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$INDICES WHERE RDB$INDEX_NAME = :INDEXNAME"));
        // The index name is trimmed but not upper-cased, so it is compared in the case given.
        st.SetParam(QStringLiteral("INDEXNAME"), index.trimmed());
        st.Execute(tr);
        // Only the first row is read; an unknown index leaves the table empty.
        if (st.Next())
            table = st.Value(0).toString().trimmed();
    }
    tr.Commit();
    return table;
}

} // namespace vamo::db
