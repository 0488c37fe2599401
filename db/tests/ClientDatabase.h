#pragma once
// A temporary client database with the shipped structure, for the tests of the cost model: a copy of the one the
// test run builds from db/MetaDaten (every statement the reorganisation plans for an empty database, in its order).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

class TsDatabase;

namespace vamo::dbtest {

class ClientDatabase {
public:
    ClientDatabase();
    ~ClientDatabase();

    // The statements of the structure that failed: none, since a structure that cannot be applied throws.
    const QStringList& failures() const { return failures_; }

    // One statement in its own transaction, committed.
    void exec(const QString& sql, const QVariantList& params = {});
    // The rows of a select, each as its column values.
    std::vector<QVariantList> rows(const QString& sql, const QVariantList& params = {});
    // The first column of the first row (invalid when there is none).
    QVariant value(const QString& sql, const QVariantList& params = {});
    // A second connection to the same database (another operator's desktop).
    std::unique_ptr<TsDatabase> connect() const;
    // The database file; closing the connection lets another process open it with the embedded engine.
    const QString& path() const;
    void close();
    void reopen();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    QStringList failures_;
};

} // namespace vamo::dbtest
