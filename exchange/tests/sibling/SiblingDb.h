#pragma once
// A database of a sibling product for the reader tests (dialect 1, WIN1252, embedded): BRQDEF with the "VI" row
// (a version per test, or none), and per product its object: the financial accounting's and the merchandise
// management's procedure (returning the fixture rows plus one row whose text holds the arguments received joined
// by "|"), or the fixed-asset accounting's table AVAMOEX. Variants lack the procedure or one result column.
#include "framework/db/TsDatabase.h"
#include "tests/TestSupport.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

namespace vamo::exchange::test {

enum class SiblingKind { Morva, Teska, Quila };
enum class SiblingVariant { Complete, WithoutProcedure, MissingColumn };

class SiblingDb {
public:
    // versionRow empty: no "VI" row. The row's IND1 is written in mixed case ("Morva", "Teska", "Lomira").
    SiblingDb(SiblingKind kind, const QString& versionRow, SiblingVariant variant = SiblingVariant::Complete);
    ~SiblingDb();
    const QString& path() const { return path_; }
    QString folder() const { return dir_.path(); }

    // A connection of the fixture's own (embedded); closed by release() before a server opens the file.
    TsDatabase& db();
    void release();

    void exec(const QString& sql, const QVariantList& params = {});
    std::vector<QVariantList> rows(const QString& sql, const QVariantList& params = {});

    // Fixture rows: `count` generated rows of the product's source (procedure rows or AVAMOEX rows).
    void addGeneratedRows(int count);

private:
    vamo::test::TempDir dir_;
    QString path_;
    std::unique_ptr<TsDatabase> db_;
};

} // namespace vamo::exchange::test
