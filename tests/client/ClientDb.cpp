/*
 * Builds a client database with the shipped structure and gives every test its own copy of it.
 * buildSchema finds the structure files in db/MetaDaten, names the result after a hash of those
 * files and hands the build to builtOnce: a copy of the template database, to which applyStructure
 * runs every planned DDL step. clientTemplatePath keeps that path in a function-local static, so
 * each process builds or looks it up once. Each ClientDb copies the template into its own
 * temporary folder and opens one connection at construction; exec and value both go through rows.
 */
#include "tests/client/ClientDb.h"

#include "admin/reorg/MetaFileReader.h"
#include "admin/reorg/StructureCompare.h"
#include "admin/reorg/TodoList.h"
#include "admin/reorg/TodoStatements.h"
#include "framework/db/DatabaseError.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace vamo::test {

namespace {

// VAMO_SOURCE_DIR wins and its folder is not checked for existence. Otherwise the application
// folder and up to five of its parents are searched for vamo_stamm.meta. An empty result means
// none of them has it, or the root was reached first.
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

// Reports no dependents and no indices for any table and columns; BuildTodoList in applyStructure
// gets it as its dependency source.
class NoDependencies : public reorg::DependencySource {
public:
    std::vector<reorg::Dependent> dependents(const QString&, const QStringList&) override { return {}; }
    QStringList indicesOnColumns(const QString&, const QStringList&) override { return {}; }
};

// Applies the shipped structure to the database at `path`; the statements that fail are returned.
QStringList applyStructure(const QString& path, const QString& folder)
{
    TsDatabase db;
    db.Open(path, embeddedParams());
    reorg::MetaCatalog catalog;
    reorg::loadMetaFolder(catalog, folder);
    // The empty second argument compares the catalog against nothing, so the plan is the one for
    // an empty database.
    reorg::CompareStructure(catalog, {});
    NoDependencies deps;
    const reorg::TodoList todo = reorg::BuildTodoList(catalog, deps, {});
    QStringList failures;
    for (const reorg::PlannedEntry& entry : reorg::PlanTodo(todo, catalog))
        for (const reorg::DdlStep& step : entry.steps) {
            // Steps without a statement have nothing to execute.
            if (step.statement.isEmpty())
                continue;
            // A failing statement is recorded and the loop goes on, so one build reports every
            // failure and buildSchema can throw them all together.
            try {
                db.ExecuteImmediate(step.statement, false);
            } catch (const EDatabaseError& e) {
                failures << step.protocolText + QStringLiteral(": ") + e.text();
            }
        }
    db.Close();
    return failures;
}

// The structure files' names and contents name the client database built from them: every test process of a
// run copies the one built first, and a changed structure builds a new one.
QString structureHash(const QString& folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The fixed prefix goes into every hash, so changing it gives every structure a new database
    // name.
    hash.addData("client-db-1");
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // An unreadable file is skipped and does not change the name.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        hash.addData(name.toUtf8());
        // The NUL byte keeps name and content apart: name "a" with content "bc" and name "ab" with
        // content "c" hash differently.
        hash.addData(QByteArray(1, '\0'));
        hash.addData(f.readAll());
    }
    // The first 16 hex digits, that is 64 bits of the SHA-1, name the file, e.g.
    // client-0123456789abcdef.fdb.
    return QString::fromLatin1(hash.result().toHex().left(16));
}

QString buildSchema()
{
    const QString meta = metaFolder();
    if (meta.isEmpty())
        throw std::runtime_error("db/MetaDaten not found");
    // The lambda builds into the path it is given. It throws with the failed statements joined by
    // newlines, so no database is built from a partly applied structure.
    return builtOnce(QStringLiteral("client-%1.fdb").arg(structureHash(meta)), [&meta](const QString& tmp) {
        const QFileInfo target(tmp);
        copyTemplateDatabase(target.path(), target.fileName());
        const QStringList failures = applyStructure(tmp, meta);
        if (!failures.isEmpty())
            throw std::runtime_error(failures.join(u'\n').toStdString());
    });
}

void bind(TsStatement& st, const QVariantList& params)
{
    // Parameters are bound by position: the i-th list entry fills the i-th placeholder.
    for (qsizetype i = 0; i < params.size(); ++i)
        st.SetParam(int(i), params[i]);
}

} // namespace

const QString& clientTemplatePath()
{
    // If buildSchema throws, the static stays uninitialised and the next call tries the build
    // again.
    static const QString path = buildSchema();
    return path;
}

ClientDb::ClientDb()
{
    path_ = dir_.filePath(QStringLiteral("client.fdb"));
    // The fresh temporary folder holds no client.fdb, so the copy has no file to collide with.
    if (!QFile::copy(clientTemplatePath(), path_))
        throw std::runtime_error("cannot copy the client database");
    // Owner read and write are set on the copy, whatever permissions it came with, so the
    // connection can write to it.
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
    // Each call runs in its own transaction, committed only after every row has been read.
    TsTransaction tr(*db_);
    TsStatement st(*db_, sql, false);
    bind(st, params);
    st.Execute(tr);
    std::vector<QVariantList> out;
    // Statements that are not selects give an empty result.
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
    // A null QVariant stands for both no row and an empty first row.
    return r.empty() || r.front().isEmpty() ? QVariant() : r.front().front();
}

} // namespace vamo::test
