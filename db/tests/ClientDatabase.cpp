/*
 * Gives each test its own copy of a template client database in a temporary folder and opens it at
 * construction. exec and rows bind parameters by position, run the statement in a transaction,
 * then close the statement before committing. value takes the first cell from rows. connect opens
 * a second connection to the same file, and close and reopen drop and restore the held connection.
 */
#include "db/tests/ClientDatabase.h"

#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"
#include "tests/client/ClientDb.h"

#include <QFile>
#include <QTemporaryDir>

namespace vamo::dbtest {

struct ClientDatabase::Impl {
    QTemporaryDir dir;
    QString path;
    TsDatabase db;
};

ClientDatabase::ClientDatabase() : impl_(std::make_unique<Impl>())
{
    impl_->path = impl_->dir.filePath(QStringLiteral("client.fdb"));
    // A failed copy throws, so no test runs against a missing file.
    if (!QFile::copy(test::clientTemplatePath(), impl_->path))
        throw EFileError(QStringLiteral("cannot copy the client database to %1").arg(impl_->path));
    // The owner gets read and write access so the engine can write to the copy, whatever
    // permissions it came with.
    QFile::setPermissions(impl_->path, QFile::ReadOwner | QFile::WriteOwner);
    impl_->db.Open(impl_->path, test::embeddedParams());
}

ClientDatabase::~ClientDatabase() = default;

namespace {

void bind(TsStatement& st, const QVariantList& params)
{
    for (qsizetype i = 0; i < params.size(); ++i)
        st.SetParam(int(i), params[i]);
}

} // namespace

void ClientDatabase::exec(const QString& sql, const QVariantList& params)
{
    TsTransaction tr(impl_->db);
    TsStatement st(impl_->db, sql, false);
    bind(st, params);
    st.Execute(tr);
    // A select's rows are read to the end before the statement is closed.
    if (st.IsSelect())
        while (st.Next()) {
        }
    st.Close();
    tr.Commit();
}

std::vector<QVariantList> ClientDatabase::rows(const QString& sql, const QVariantList& params)
{
    TsTransaction tr(impl_->db);
    TsStatement st(impl_->db, sql, false);
    bind(st, params);
    st.Execute(tr);
    std::vector<QVariantList> out;
    if (st.IsSelect()) {
        while (st.Next())
            out.push_back(st.Row());
    } else if (st.ColumnCount() > 0) {
        out.push_back(st.Row());
    }
    st.Close();
    tr.Commit();
    return out;
}

std::unique_ptr<TsDatabase> ClientDatabase::connect() const
{
    auto db = std::make_unique<TsDatabase>();
    db->Open(impl_->path, test::embeddedParams());
    return db;
}

const QString& ClientDatabase::path() const
{
    return impl_->path;
}

void ClientDatabase::close()
{
    impl_->db.Close();
}

void ClientDatabase::reopen()
{
    impl_->db.Open(impl_->path, test::embeddedParams());
}

QVariant ClientDatabase::value(const QString& sql, const QVariantList& params)
{
    const auto r = rows(sql, params);
    // An empty result or an empty first row gives an invalid QVariant.
    return r.empty() || r.front().isEmpty() ? QVariant() : r.front().front();
}

} // namespace vamo::dbtest
