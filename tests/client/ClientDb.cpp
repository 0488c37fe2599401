#include "tests/client/ClientDb.h"

#include "admin/reorg/MetaFileReader.h"
#include "admin/reorg/StructureCompare.h"
#include "admin/reorg/TodoList.h"
#include "admin/reorg/TodoStatements.h"
#include "framework/db/DatabaseError.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <stdexcept>

namespace vamo::test {

namespace {

QString metaFolder()
{
    const QString env = qEnvironmentVariable("VAMO_SOURCE_DIR");
    if (!env.isEmpty())
        return QDir(env).filePath(QStringLiteral("db/MetaDaten"));
    QDir d(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 6; ++i) {
        if (d.exists(QStringLiteral("db/MetaDaten/vamo_stamm.meta")))
            return d.filePath(QStringLiteral("db/MetaDaten"));
        if (!d.cdUp())
            break;
    }
    return {};
}

class NoDependencies : public reorg::DependencySource {
public:
    std::vector<reorg::Dependent> dependents(const QString&, const QStringList&) override { return {}; }
    QStringList indicesOnColumns(const QString&, const QStringList&) override { return {}; }
};

struct Schema {
    QTemporaryDir dir;
    QString path;
    QStringList failures;

    Schema()
    {
        path = copyTemplateDatabase(dir.path(), QStringLiteral("schema.fdb"));
        TsDatabase db;
        db.Open(path, embeddedParams());
        reorg::MetaCatalog catalog;
        const QString folder = metaFolder();
        if (folder.isEmpty())
            throw std::runtime_error("db/MetaDaten not found");
        reorg::loadMetaFolder(catalog, folder);
        reorg::CompareStructure(catalog, {});
        NoDependencies deps;
        const reorg::TodoList todo = reorg::BuildTodoList(catalog, deps, {});
        for (const reorg::PlannedEntry& entry : reorg::PlanTodo(todo, catalog))
            for (const reorg::DdlStep& step : entry.steps) {
                if (step.statement.isEmpty())
                    continue;
                try {
                    db.ExecuteImmediate(step.statement, false);
                } catch (const EDatabaseError& e) {
                    failures << step.protocolText + QStringLiteral(": ") + e.text();
                }
            }
        db.Close();
        if (!failures.isEmpty())
            throw std::runtime_error(failures.join(u'\n').toStdString());
    }
};

Schema& schema()
{
    static Schema s;
    return s;
}

void bind(TsStatement& st, const QVariantList& params)
{
    for (qsizetype i = 0; i < params.size(); ++i)
        st.SetParam(int(i), params[i]);
}

} // namespace

ClientDb::ClientDb()
{
    path_ = dir_.filePath(QStringLiteral("client.fdb"));
    if (!QFile::copy(schema().path, path_))
        throw std::runtime_error("cannot copy the client database");
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    db_ = connect();
}

ClientDb::~ClientDb() = default;

std::unique_ptr<TsDatabase> ClientDb::connect() const
{
    auto db = std::make_unique<TsDatabase>();
    db->Open(path_, embeddedParams());
    return db;
}

std::vector<QVariantList> ClientDb::rows(const QString& sql, const QVariantList& params)
{
    TsTransaction tr(*db_);
    TsStatement st(*db_, sql, false);
    bind(st, params);
    st.Execute(tr);
    std::vector<QVariantList> out;
    if (st.IsSelect())
        while (st.Next())
            out.push_back(st.Row());
    st.Close();
    tr.Commit();
    return out;
}

void ClientDb::exec(const QString& sql, const QVariantList& params)
{
    rows(sql, params);
}

QVariant ClientDb::value(const QString& sql, const QVariantList& params)
{
    const auto r = rows(sql, params);
    return r.empty() || r.front().isEmpty() ? QVariant() : r.front().front();
}

} // namespace vamo::test
