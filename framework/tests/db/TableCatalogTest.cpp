// The key of a table as the catalogue gives it: the primary key, else the first unique index by name.
#include "framework/db/TableCatalog.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(TableCatalog, KeyFieldsFromThePrimaryKeyElseTheFirstUniqueIndex)
{
    vamo::test::TempDatabase t;
    TsDatabase& db = t.db();
    // MIT_PK has both a primary key and a unique index, and the primary key must win. OHNE_PK has
    // a plain index and two unique ones, and OHNE_PK_KEY sorts before OHNE_PK_Z by name, so (B, C)
    // is expected. OHNE_SCHLUESSEL has only a non-unique index.
    for (const char* ddl : {
             "create table MIT_PK (A integer not null, B integer not null, C integer, primary key (B, A))",
             "create unique index MIT_PK_C on MIT_PK (C)",
             "create table OHNE_PK (A integer, B varchar(5), C integer)",
             "create index OHNE_PK_A on OHNE_PK (A)",
             "create unique index OHNE_PK_Z on OHNE_PK (A)",
             "create unique index OHNE_PK_KEY on OHNE_PK (B, C)",
             "create table OHNE_SCHLUESSEL (A integer)",
             "create index OHNE_SCHLUESSEL_A on OHNE_SCHLUESSEL (A)",
         })
        db.ExecuteImmediate(QString::fromLatin1(ddl));
    // The name is trimmed and case-folded, so " mit_pk " matches. Fields come in key order (B
    // before A, as declared). A table with no unique index, or a missing one, gives an empty list.
    const struct {
        const char* table;
        QStringList key;
    } cases[] = {
        {"MIT_PK", {"B", "A"}},
        {" mit_pk ", {"B", "A"}},
        {"OHNE_PK", {"B", "C"}},
        {"OHNE_SCHLUESSEL", {}},
        {"FEHLT", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vamo::db::tableKeyFields(db, QString::fromLatin1(c.table)), c.key) << c.table;
}

} // namespace
