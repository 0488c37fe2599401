/*
 * Runs selects and other statements through TsStatement and reads the results into SqlRow values.
 * The transaction overload of selectRows binds the parameters, executes, reads every row and
 * closes the statement. The database overloads wrap that work in a transaction of their own and
 * commit it: read-committed and read-only for reads, default options for execCommitted. Column
 * names are read once per result and shared by every row.
 */
#include "shell/datamodule/SqlRows.h"

#include "framework/core/Helpers.h"
#include "framework/db/TsDatabase.h"

#include <optional>

namespace vamo::datamodule {

QVariant SqlRow::value(const QString& column) const
{
    // The match is linear and ignores case, and the first matching column wins. An absent name
    // gives an invalid QVariant.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i].compare(column, Qt::CaseInsensitive) == 0)
            return values.value(i);
    return {};
}

QString SqlRow::text(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

QDate dateOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    // A timestamp loses its time of day; any other non-null value is parsed from its text by
    // sStrToDate.
    if (v.userType() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.userType() == QMetaType::QDate)
        return v.toDate();
    return sStrToDate(v.toString()).date();
}

namespace {

void bind(TsStatement& st, const QVariantMap& params)
{
    // Parameters the statement does not name are skipped, so a map may carry extra keys.
    for (auto it = params.begin(); it != params.end(); ++it)
        if (st.HasParam(it.key()))
            st.SetParam(it.key(), it.value());
}

std::vector<SqlRow> readAll(TsStatement& st)
{
    QStringList names;
    for (int c = 0; c < st.ColumnCount(); ++c)
        names << st.ColumnName(c).toUpper();
    std::vector<SqlRow> rows;
    while (st.Next())
        rows.push_back({names, st.Row()});
    return rows;
}

} // namespace

std::vector<SqlRow> selectRows(TsTransaction& tr, const QString& sql, const QVariantMap& params)
{
    TsStatement st(tr.database(), sql);
    bind(st, params);
    st.Execute(tr);
    std::vector<SqlRow> rows = readAll(st);
    st.Close();
    return rows;
}

std::vector<SqlRow> selectRows(TsDatabase& db, const QString& sql, const QVariantMap& params)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    std::vector<SqlRow> rows = selectRows(tr, sql, params);
    tr.Commit();
    return rows;
}

std::optional<SqlRow> selectFirst(TsDatabase& db, const QString& sql, const QVariantMap& params)
{
    // All matching rows are read before the first one is kept.
    std::vector<SqlRow> rows = selectRows(db, sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

qint64 execIn(TsTransaction& tr, const QString& sql, const QVariantMap& params)
{
    TsStatement st(tr.database(), sql);
    bind(st, params);
    st.Execute(tr);
    const qint64 n = st.RowsAffected();
    st.Close();
    return n;
}

qint64 execCommitted(TsDatabase& db, const QString& sql, const QVariantMap& params)
{
    TsTransaction tr(db);
    const qint64 n = execIn(tr, sql, params);
    tr.Commit();
    return n;
}

} // namespace vamo::datamodule
