// The data module on the shipped structure: generated statements, key lookup, conversion and execution.
#include "converter/tests/ConverterTestSupport.h"
#include "tests/oldclient/OldRecord.h"

#include <gtest/gtest.h>

using namespace vamo::converter;
using vamo::test::OldRecord;

namespace {

// Builds a 100-byte K_SAISON record through the layout: the number right-aligned in SAISONNR, the
// name in BEZEICH, and each PERIODEm holding the number m, so PERIODE12 reads back as 12.
QByteArray saisonRecord(int no, const QString& name)
{
    OldRecord r(100);
    // set returns the record itself, so writes to several entries chain on one line.
    r.set("K_SAISON", "SAISONNR", QString::number(no), OldRecord::Align::Right).set("K_SAISON", "BEZEICH", name);
    for (int m = 1; m <= 12; ++m)
        r.number("K_SAISON", QStringLiteral("PERIODE%1").arg(m), m, 0);
    return r.bytes();
}

} // namespace

// Statements are generated from the layout section and the database's unique index: insert over
// every column, select and modify keyed on the index columns.
TEST(ConverterDataModule, StatementsOfATableWithItsKey)
{
    test::ConverterDb t;
    // The second argument is the channel number; each channel keeps its own statements, so later
    // calls address them by that number.
    ASSERT_TRUE(t.dm.PrepareTable("K_SAISON", 1));
    EXPECT_TRUE(t.dm.InsertStatement(1).Sql().startsWith(
        "insert into K_SAISON (SAISONNR, BEZEICH, PERIODE1, PERIODE2, PERIODE3, PERIODE4, PERIODE5"));
    EXPECT_TRUE(t.dm.InsertStatement(1).Sql().endsWith(":AENDBED, :AENDDATUM, :ANLBED, :ANLDATUM)"));
    // The key is compared with "is not distinct from", so a null key value in the record still
    // matches a stored null.
    EXPECT_EQ(t.dm.SelectStatement(1).Sql(), "select * from K_SAISON where SAISONNR is not distinct from :SAISONNR");
    // The set list holds only the non-key columns, and the key columns appear only in the where
    // clause.
    EXPECT_TRUE(t.dm.ModifyStatement(1).Sql().startsWith("update K_SAISON set BEZEICH = :BEZEICH, PERIODE1 = :PERIODE1"));
    EXPECT_TRUE(t.dm.ModifyStatement(1).Sql().endsWith(" where SAISONNR is not distinct from :SAISONNR "));

    // Every column a key column: the second form of the modify statement.
    ASSERT_TRUE(t.dm.PrepareTable("K_BABKOART", 2));
    // The key columns come back in the order of the unique index, which is also the order of the
    // where clause below.
    EXPECT_EQ(t.dm.KeyColumns(2), (QStringList{"LISTENNR", "BABNR", "KOARTNR"}));
    // With no non-key column the set list would be empty, so the first key column is assigned its
    // own parameter to keep the statement valid.
    EXPECT_EQ(t.dm.ModifyStatement(2).Sql(),
              "update K_BABKOART set LISTENNR = :LISTENNR  where LISTENNR is not distinct from :LISTENNR and BABNR is not "
              "distinct from :BABNR and KOARTNR is not distinct from :KOARTNR ");

    // Without a unique index: no select, but the insert stands.
    t.client.exec("create table T_OHNEKEY (A integer, B varchar(10))");
    // Appended layout lines add a section for a table that the shipped layout lacks: each entry
    // names a column, a type, its first and last byte, its length and a kind, so A takes bytes 1
    // to 5 and B takes bytes 6 to 15.
    t.dm.LayoutLines << "[T_OHNEKEY.Beginn]" << "A=BRQ_LONG,1,5,5,Zahl" << "B=BRQ_CHAR10,6,15,10,Text" << "[T_OHNEKEY.Ende]";
    // PrepareTable reports false when the table has no unique index, yet it still builds the
    // insert; the missing key is not counted as an error.
    EXPECT_FALSE(t.dm.PrepareTable("T_OHNEKEY", 3));
    EXPECT_TRUE(t.dm.SelectStatement(3).IsEmpty());
    EXPECT_EQ(t.dm.InsertStatement(3).Sql(), "insert into T_OHNEKEY (A, B) values (:A, :B)");
    EXPECT_EQ(t.dm.ErrorCount(), 0);

    // A section that does not exist builds nothing.
    EXPECT_FALSE(t.dm.PrepareTable("K_SAISON", 1, "GIBTESNICHT"));
}

TEST(ConverterDataModule, InsertFindAndRefuseASecondTime)
{
    test::ConverterDb t;
    ASSERT_TRUE(t.dm.PrepareTable("K_SAISON", 1));
    // The name is longer than its layout entry: only the part that fits is stored, without its
    // trailing blank.
    const QByteArray rec = saisonRecord(3, "Saison mit langer Bezeichnung über 30");
    // RecordExists runs the select with the key taken from the record's bytes.
    EXPECT_FALSE(t.dm.RecordExists(rec, 1));
    // The third argument picks the statement to fill: 0 the insert, 1 the modify statement, as the
    // update further down shows.
    ASSERT_TRUE(t.dm.FillParamsFromRecord(rec, 1, 0));
    // AENDBED has no place in the record, so it is set on the statement after filling.
    t.dm.InsertStatement(1).SetParam("AENDBED", "ADMIN");
    // The true argument is the commit flag; outside a step it commits the row at once, so the
    // client connection sees it.
    ASSERT_TRUE(t.dm.ExecInsert(1, true));
    EXPECT_EQ(t.client.value("select BEZEICH from K_SAISON where SAISONNR = 3").toString(), "Saison mit langer Bezeichnung");
    EXPECT_DOUBLE_EQ(t.client.value("select PERIODE12 from K_SAISON where SAISONNR = 3").toDouble(), 12.0);
    EXPECT_TRUE(t.dm.RecordExists(rec, 1));
    QString key;
    // The column names are separated by blanks, and the text comes back as "NAME=value" pairs
    // joined by ", ".
    t.dm.RecordKeyText(rec, "SAISONNR BEZEICH", key);
    EXPECT_EQ(key, "SAISONNR=3, BEZEICH=Saison mit langer Bezeichnung");

    // A second insert with the same key fails in the database: the failure goes to Lines with the
    // prefix "SQL Insertfehler: " and counts as one error.
    EXPECT_FALSE(t.dm.ExecInsert(1, true));
    ASSERT_EQ(t.dm.Lines.size(), 1);
    EXPECT_TRUE(t.dm.Lines[0].startsWith("SQL Insertfehler: "));
    EXPECT_EQ(t.dm.ErrorCount(), 1);

    // The modify statement writes the record's values under its key.
    ASSERT_TRUE(t.dm.FillParamsFromRecord(saisonRecord(3, "Neu"), 1, 1));
    ASSERT_TRUE(t.dm.ExecUpdate(1, true));
    EXPECT_EQ(t.client.value("select BEZEICH from K_SAISON where SAISONNR = 3").toString(), "Neu");
}

// A channel keeps its statements prepared between records: they follow a new connection and a new table.
TEST(ConverterDataModule, PreparedChannelFollowsReconnectionAndANewTable)
{
    test::ConverterDb t;
    ASSERT_TRUE(t.dm.PrepareTable("K_SAISON", 1));
    for (int no : {4, 5}) {
        const QByteArray rec = saisonRecord(no, QStringLiteral("Saison %1").arg(no));
        ASSERT_TRUE(t.dm.FillParamsFromRecord(rec, 1, 0));
        // Lines is joined into the failure message, so a failing insert shows the logged database
        // error.
        ASSERT_TRUE(t.dm.ExecInsert(1, true)) << t.dm.Lines.join('\n').toStdString();
        EXPECT_TRUE(t.dm.RecordExists(rec, 1));
        // The next record runs on a connection of its own.
        t.dm.ForceClose();
    }
    EXPECT_EQ(t.client.value("select count(*) from K_SAISON where SAISONNR in (4, 5)").toInt(), 2);

    // The same channel on another table: its parameters come from the new section.
    t.client.exec("create table T_ZWEI (A integer not null primary key, B varchar(10))");
    t.dm.LayoutLines << "[T_ZWEI.Beginn]" << "A=BRQ_LONG,1,5,5,Zahl" << "B=BRQ_CHAR10,6,15,10,Text" << "[T_ZWEI.Ende]";
    // Preparing channel 1 for another table replaces its statements and parameters with those of
    // the T_ZWEI section.
    ASSERT_TRUE(t.dm.PrepareTable("T_ZWEI", 1));
    // The bytes follow the section: "   42" right-aligned in bytes 1 to 5 and "Zweite    " in
    // bytes 6 to 15; B is stored without its trailing blanks.
    const QByteArray rec = "   42Zweite    ";
    EXPECT_FALSE(t.dm.RecordExists(rec, 1));
    ASSERT_TRUE(t.dm.FillParamsFromRecord(rec, 1, 0));
    ASSERT_TRUE(t.dm.ExecInsert(1, true)) << t.dm.Lines.join('\n').toStdString();
    EXPECT_EQ(t.client.value("select B from T_ZWEI where A = 42").toString(), "Zweite");
    EXPECT_TRUE(t.dm.RecordExists(rec, 1));
    EXPECT_EQ(t.dm.ErrorCount(), 0);
}

TEST(ConverterDataModule, KeyColumnsWithoutPositionMatchWhatTheInsertWrote)
{
    test::ConverterDb t;
    // K_BABZUSCH: LISTENNR has no position, the insert writes its preset 0.
    ASSERT_TRUE(t.dm.PrepareTable("K_BABZUSCH", 1));
    OldRecord z(128);
    // raw writes bytes at a 1-based position without any layout entry.
    z.raw(1, "Z").set("K_BABZUSCH", "BABNR", "10", OldRecord::Align::Right).set("K_BABZUSCH", "KTNR", "K4711");
    EXPECT_FALSE(t.dm.RecordExists(z.bytes(), 1));
    ASSERT_TRUE(t.dm.FillParamsFromRecord(z.bytes(), 1, 0));
    ASSERT_TRUE(t.dm.ExecInsert(1, true));
    EXPECT_TRUE(t.dm.RecordExists(z.bytes(), 1));

    // BRQDEF from section FA1: IND1 to IND3 are not in the section at all.
    ASSERT_TRUE(t.dm.PrepareTable("BRQDEF", 2, "FA1"));
    // Deleting any existing FA1 row first means the record starts out unknown, as the check below
    // expects.
    t.client.exec("delete from BRQDEF where SATZART = 'FA1'");
    OldRecord base(1024);
    base.set("FA1", "F1", "Demo GmbH").set("FA1", "W1", "7", OldRecord::Align::Right);
    // SATZART is not in the FA1 section, so it is set by hand; the key lookup must use the same
    // values that the insert writes.
    t.dm.InsertStatement(2).SetParam("SATZART", "FA1");
    EXPECT_FALSE(t.dm.RecordExists(base.bytes(), 2));
    ASSERT_TRUE(t.dm.FillParamsFromRecord(base.bytes(), 2, 0));
    ASSERT_TRUE(t.dm.ExecInsert(2, true)) << t.dm.Lines.join('\n').toStdString();
    EXPECT_TRUE(t.dm.RecordExists(base.bytes(), 2)) << t.dm.Lines.join('\n').toStdString();
    EXPECT_EQ(t.client.value("select F1 from BRQDEF where SATZART = 'FA1'").toString(), "Demo GmbH");
}

TEST(ConverterDataModule, FieldErrorsAreLoggedAndTheRowStillWritten)
{
    test::ConverterDb t;
    ASSERT_TRUE(t.dm.PrepareTable("KST", 1));
    OldRecord k(256);
    // "31.02.95" names no real day: the field is logged and left null, and the rest of the row is
    // still inserted.
    k.raw(1, "K").set("KST", "KSTNR", "4711", OldRecord::Align::Right).set("KST", "BEZEICH1", "Lager").set("KST", "ANLDATUM", "31.02.95");
    ASSERT_TRUE(t.dm.FillParamsFromRecord(k.bytes(), 1, 0));
    ASSERT_TRUE(t.dm.ExecInsert(1, true)) << t.dm.Lines.join('\n').toStdString();
    EXPECT_EQ(t.dm.Lines, QStringList{" => Fehlerhaftes Datum nicht übernommen ANLDATUM = 31.02.95"});
    EXPECT_TRUE(t.client.value("select ANLDATUM from KST where KSTNR = 4711").isNull());
}

// BeginStep opens a step transaction; EndStep(false) drops its rows and EndStep(true) keeps them,
// so only SAISONNR 8 remains.
TEST(ConverterDataModule, StepTransactionKeepsOrDropsItsRows)
{
    test::ConverterDb t;
    ASSERT_TRUE(t.dm.PrepareTable("K_SAISON", 1));
    for (const bool success : {false, true}) {
        t.dm.BeginStep();
        ASSERT_TRUE(t.dm.FillParamsFromRecord(saisonRecord(success ? 8 : 9, "X"), 1, 0));
        ASSERT_TRUE(t.dm.ExecInsert(1, true)); // the commit flag waits for the step's end
        t.dm.EndStep(success);
    }
    EXPECT_EQ(t.client.value("select count(*) from K_SAISON where SAISONNR = 9").toInt(), 0);
    EXPECT_EQ(t.client.value("select count(*) from K_SAISON where SAISONNR = 8").toInt(), 1);
}

TEST(ConverterDataModule, StagingRowsAndBackIntoParameters)
{
    test::ConverterDb t;
    // The staging tables carry their fixed fields before any section is loaded.
    ASSERT_GE(t.dm.TA_Zuord.FieldCount(), 10);
    EXPECT_NE(t.dm.TA_Zuord.FindField("NRNEU"), nullptr);
    EXPECT_NE(t.dm.TA_Leistung.FindField("VERRECH"), nullptr);
    EXPECT_NE(t.dm.TA_Leistung.FindField("PREISISTFIX"), nullptr);

    // TA_AltTabl gets its fields from the VERR_ZUSCHLAG section, so the record below can be read
    // into it by name.
    t.dm.BuildMemTableFields(t.dm.TA_AltTabl, "VERR_ZUSCHLAG");
    OldRecord p(256);
    p.raw(1, "P").set("VERR_ZUSCHLAG", "KTNR", "K4711").set("VERR_ZUSCHLAG", "BEZEICH", "Zuschlag")
        .set("VERR_ZUSCHLAG", "PROZPLANFIX", "10,5", OldRecord::Align::Right);
    t.dm.RecordToMemTable(p.bytes(), t.dm.TA_AltTabl, 1);
    ASSERT_EQ(t.dm.TA_AltTabl.RecordCount(), 1);
    EXPECT_EQ(t.dm.TA_AltTabl.FieldByName("KTNR").AsString(), "K4711");
    EXPECT_DOUBLE_EQ(t.dm.TA_AltTabl.FieldByName("PROZPLANFIX").AsFloat(), 10.5);

    ASSERT_TRUE(t.dm.PrepareTable("K_VERRECH", 2));
    // LoadSection makes channel 2 take its field list from the staging section, so
    // MemTableToParams finds the target's columns by name.
    t.dm.LoadSection("VERR_ZUSCHLAG", 2); // the staging section answers for the target's columns
    // Mode 0 fills the insert statement of channel 2 from the staging table's current row; no line
    // is logged when every field converts.
    ASSERT_TRUE(t.dm.MemTableToParams(t.dm.TA_AltTabl, 2, 0));
    EXPECT_EQ(t.dm.InsertStatement(2).Param("BEZEICH"), QVariant("Zuschlag"));
    EXPECT_EQ(t.dm.InsertStatement(2).Param("PROZPLANFIX"), QVariant(10.5));
    EXPECT_TRUE(t.dm.Lines.isEmpty());
}
