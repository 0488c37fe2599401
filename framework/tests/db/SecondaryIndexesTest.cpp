/*
 * Tests the helpers that list, switch off and rebuild secondary indexes on a fresh embedded
 * database. SecondaryIndexes(db, table, active) returns upper-case index names for one table, or
 * for all tables when the table name is empty, filtered by whether they are active.
 * SetIndexesActive switches the named indexes, and ActivateIndexesLeftOff turns the inactive ones
 * on again and returns their names. The single test walks through that cycle in order, so each
 * step depends on the state the previous one left.
 */
#include "framework/db/DatabaseError.h"
#include "framework/db/SecondaryIndexes.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

// Only the indexes that are neither unique nor behind a constraint are secondary; switched off they are listed as
// off, and the next opening's ActivateIndexesLeftOff builds them again.
TEST(SecondaryIndexes, OnlyPlainIndexesAreSwitchedOffAndBuiltAgain)
{
    vamo::test::TempDatabase t;
    TsDatabase& db = t.db();
    // The schema gives zeile a primary key, a foreign key, a unique index and two plain indexes.
    // kopf gets one plain index, which stays active throughout and shows up in the all-tables
    // query.
    for (const char* sql : {"create table kopf (id integer not null primary key, nr integer)",
                            "create table zeile (id integer not null primary key, kopf integer references kopf (id), "
                            "konto varchar(10), monat integer, beleg varchar(10))",
                            "create index zeile_konto on zeile (konto, monat)", "create index zeile_monat on zeile (monat)",
                            "create unique index zeile_beleg on zeile (beleg)", "create index kopf_nr on kopf (nr)",
                            "insert into kopf values (1, 7)",
                            "insert into zeile values (1, 1, 'K100', 202501, 'B1')"})
        db.ExecuteImmediate(QString::fromLatin1(sql));

    const QStringList zeile{QStringLiteral("ZEILE_KONTO"), QStringLiteral("ZEILE_MONAT")};
    // Table names match in any case: "zeile" here and "ZEILE" below.
    EXPECT_EQ(vamo::db::SecondaryIndexes(db, QStringLiteral("zeile"), true), zeile);
    EXPECT_TRUE(vamo::db::SecondaryIndexes(db, QStringLiteral("zeile"), false).isEmpty());

    vamo::db::SetIndexesActive(db, zeile, false);
    EXPECT_EQ(vamo::db::SecondaryIndexes(db, QStringLiteral("ZEILE"), false), zeile);
    EXPECT_EQ(vamo::db::SecondaryIndexes(db, QString(), true), QStringList{QStringLiteral("KOPF_NR")});
    // Reading and writing go on without them.
    db.ExecuteImmediate(QStringLiteral("insert into zeile values (2, 1, 'K100', 202502, 'B2')"));
    EXPECT_EQ(db.SelectRow(QStringLiteral("select count(*) from zeile where konto = 'K100'")).value(0).toInt(), 2);

    // The first call rebuilds both indexes and returns them. A second call finds nothing left off
    // and returns an empty list.
    EXPECT_EQ(vamo::db::ActivateIndexesLeftOff(db), zeile);
    EXPECT_TRUE(vamo::db::SecondaryIndexes(db, QString(), false).isEmpty());
    EXPECT_TRUE(vamo::db::ActivateIndexesLeftOff(db).isEmpty());
    EXPECT_EQ(db.SelectRow(QStringLiteral("select count(*) from zeile where monat = 202502")).value(0).toInt(), 1);

    // Only plain names go into the statement.
    EXPECT_THROW(vamo::db::SetIndexesActive(db, {QStringLiteral("ZEILE_MONAT inactive; --")}, false), EDatabaseError);
    EXPECT_TRUE(vamo::db::SecondaryIndexes(db, QString(), false).isEmpty());
}
