#include "db/tests/ClientDatabase.h"

#include "admin/reorg/StructureCompare.h"
#include "admin/reorg/TodoList.h"
#include "admin/reorg/TodoStatements.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <QFile>
#include <QTemporaryDir>

namespace vamo::dbtest {

namespace {

class NoDependencies : public reorg::DependencySource {
public:
    std::vector<reorg::Dependent> dependents(const QString&, const QStringList&) override { return {}; }
    QStringList indicesOnColumns(const QString&, const QStringList&) override { return {}; }
};

// The database with the structure applied, built once per test run; each test works on a copy.
struct Template {
    QTemporaryDir dir;
    QString path;
    QStringList applied;
    QStringList failures;

    Template()
    {
        path = test::copyTemplateDatabase(dir.path(), QStringLiteral("schema.fdb"));
        TsDatabase db;
        db.Open(path, test::embeddedParams());
        reorg::MetaCatalog catalog = metadaten::loadMetaDaten();
        reorg::CompareStructure(catalog, {});
        NoDependencies deps;
        const reorg::TodoList todo = reorg::BuildTodoList(catalog, deps, {});
        for (const reorg::PlannedEntry& entry : reorg::PlanTodo(todo, catalog))
            for (const reorg::DdlStep& step : entry.steps) {
                if (step.statement.isEmpty())
                    continue;
                applied << step.protocolText;
                try {
                    db.ExecuteImmediate(step.statement, false);
                } catch (const EDatabaseError& e) {
                    failures << step.protocolText + QStringLiteral(": ") + e.text();
                }
            }
        db.Close();
    }
};

Template& schema()
{
    static Template t;
    return t;
}

} // namespace

struct ClientDatabase::Impl {
    QTemporaryDir dir;
    QString path;
    TsDatabase db;
};

ClientDatabase::ClientDatabase() : impl_(std::make_unique<Impl>())
{
    const Template& t = schema();
    applied_ = t.applied;
    failures_ = t.failures;
    impl_->path = impl_->dir.filePath(QStringLiteral("client.fdb"));
    if (!QFile::copy(t.path, impl_->path))
        throw EFileError(QStringLiteral("cannot copy the client database to %1").arg(impl_->path));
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
    return r.empty() || r.front().isEmpty() ? QVariant() : r.front().front();
}

} // namespace vamo::dbtest
