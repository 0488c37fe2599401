#pragma once
// A temporary client database with the shipped structure (db/MetaDaten applied as the reorganisation plans it for
// an empty database), built once per test run and copied for every test, and a settings object of its own.
#include <QWidget> // BasisDefs.h holds a QPointer<QWidget>

#include "framework/core/BasisDefs.h"
#include "framework/db/TsDatabase.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>

namespace vamo::test {

// The client database with the shipped structure, built by the first test process of a run that asks for it
// (named by the structure files' hash); throws with the failed statements when the structure cannot be applied.
const QString& clientTemplatePath();

class ClientDb {
public:
    ClientDb();
    ~ClientDb();
    TsDatabase& db() { return *db_; }
    const QString& path() const { return path_; }
    QString folder() const { return dir_.path(); }
    // A second connection to the same database (another operator's desktop).
    std::unique_ptr<TsDatabase> connect() const;

    void exec(const QString& sql, const QVariantList& params = {});
    QVariant value(const QString& sql, const QVariantList& params = {});
    std::vector<QVariantList> rows(const QString& sql, const QVariantList& params = {});

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<TsDatabase> db_;
};

} // namespace vamo::test
