/*
 * Checks the statements and bound values that writesql builds to insert, update and delete rows of
 * a WriteTable, first as texts and then against a temporary database. kst() gives the starting
 * table, and field() finds a field by name so a test can set its value, old value or changed flag.
 * The WriteSqlDb fixture creates a matching KST table holding row '100' and opens a second
 * connection, other, which reads back what a committed write left. Writes bind through
 * bindWriteParams and run through executeWrite in one transaction. An update or delete whose old
 * key finds no row raises ERowNotFound.
 */
#include "framework/table/WriteSql.h"

#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using namespace vamo::table;
namespace ws = vamo::table::writesql;

namespace {

// A cost-centre table as a form opens it: key KSTNR, audit columns at the end.
WriteTable kst()
{
    WriteTable t;
    t.mainTable = QStringLiteral("KST");
    // AENDBED and AENDDATUM start empty; stampAudit fills them later.
    t.fields = {{QStringLiteral("KSTNR"), ftString, false, QStringLiteral("100"), QStringLiteral("100")},
                {QStringLiteral("BEZEICHNUNG"), ftString, false, QStringLiteral("Verwaltung"),
                 QStringLiteral("Verwaltung")},
                {QStringLiteral("MENGE"), ftInteger, false, 5, 5},
                {QStringLiteral("BETRAG"), ftFloat, false, 1.5, 1.5},
                {QStringLiteral("GUELTIG"), ftDateTime, false, QVariant(), QVariant()},
                {QStringLiteral("NOTIZ"), ftMemo, false, QVariant(), QVariant()},
                {QStringLiteral("AENDBED"), ftString, false, QVariant(), QVariant()},
                {QStringLiteral("AENDDATUM"), ftDateTime, false, QVariant(), QVariant()}};
    t.keyFields = QStringList{QStringLiteral("KSTNR")};
    return t;
}

WriteField& field(WriteTable& t, const char* name)
{
    for (WriteField& f : t.fields)
        if (f.name == QLatin1String(name))
            return f;
    // A name that is not found throws, so a mistyped name fails the test rather than returning a
    // reference to nothing.
    throw std::logic_error(name);
}

TEST(WriteSql, FullStatementsOfARepresentativeTable)
{
    const WriteTable t = kst();
    // The full insert lists every field, the memo and audit columns included, in field order.
    EXPECT_EQ(ws::insertSql(t), QStringLiteral("Insert into KST(KSTNR,BEZEICHNUNG,MENGE,BETRAG,GUELTIG,NOTIZ,AENDBED,"
                                               "AENDDATUM) Values (:KSTNR, :BEZEICHNUNG, :MENGE, :BETRAG, :GUELTIG, "
                                               ":NOTIZ, :AENDBED, :AENDDATUM)"));
    // The update sets every field, the key too, but finds the row through the :P$W$KSTNR
    // parameter, so a changed key can still locate its old row.
    EXPECT_EQ(ws::updateSql(t),
              QStringLiteral("Update KST set KSTNR = :KSTNR,BEZEICHNUNG = :BEZEICHNUNG,MENGE = :MENGE,BETRAG = :BETRAG,"
                             "GUELTIG = :GUELTIG,NOTIZ = :NOTIZ,AENDBED = :AENDBED,AENDDATUM = :AENDDATUM where "
                             "KSTNR= :P$W$KSTNR"));
    EXPECT_EQ(ws::deleteSql(t), QStringLiteral("Delete from KST where KSTNR= :P$W$KSTNR"));
    EXPECT_EQ(ws::countSql(t), QStringLiteral("Select count(*) anzahl from KST where KSTNR= :P$W$KSTNR"));
    // Unlike the update and delete, the re-read condition uses the plain key parameter.
    EXPECT_EQ(ws::reReadCondition(t), QStringLiteral("KSTNR= :KSTNR"));

    WriteTable none = t;
    // Without a main table, insert, update and delete all give empty texts.
    none.mainTable.clear();
    EXPECT_TRUE(ws::insertSql(none).isEmpty());
    EXPECT_TRUE(ws::updateSql(none).isEmpty());
    EXPECT_TRUE(ws::deleteSql(none).isEmpty());
}

TEST(WriteSql, OnlyModifiedWritesTheChangedColumnsAndTheAuditColumns)
{
    WriteTable t = kst();
    // No field is changed yet, so modifiedUpdateSql returns the full update.
    EXPECT_EQ(ws::modifiedUpdateSql(t), ws::updateSql(t)); // nothing changed: the full UPDATE

    field(t, "BEZEICHNUNG").value = QStringLiteral("Vertrieb");
    field(t, "BEZEICHNUNG").changed = true;
    const QDateTime now(QDate(2024, 4, 2), QTime(10, 11, 12));
    // The user and time land in AENDBED and AENDDATUM. The modified update then lists the one
    // changed column followed by both audit columns, separated by ", ".
    ws::stampAudit(t, QStringLiteral("ANNA"), now);
    EXPECT_EQ(field(t, "AENDBED").value, QVariant(QStringLiteral("ANNA")));
    EXPECT_EQ(field(t, "AENDDATUM").value, QVariant(now));
    EXPECT_EQ(ws::modifiedUpdateSql(t), QStringLiteral("Update KST set BEZEICHNUNG = :BEZEICHNUNG, AENDBED = :AENDBED, "
                                                       "AENDDATUM = :AENDDATUM where KSTNR= :P$W$KSTNR"));

    // A new row: the changed columns, the record kind and the key fields (matched in the key-field text).
    WriteTable n = kst();
    n.satzarten = QStringList{QStringLiteral("SATZART")};
    n.fields.insert(n.fields.begin() + 1, WriteField{QStringLiteral("SATZART"), ftString});
    // SATZART now sits after KSTNR and DB_KEY is first. The modified insert takes the key field,
    // the satzarten column and the changed MENGE in field order, and leaves out DB_KEY.
    n.fields.insert(n.fields.begin(), WriteField{QStringLiteral("DB_KEY"), ftBytes, true});
    field(n, "MENGE").changed = true;
    EXPECT_EQ(ws::modifiedInsertSql(n),
              QStringLiteral("Insert into KST(KSTNR, SATZART, MENGE) Values (:KSTNR, :SATZART, :MENGE)"));
    // With no key fields, no satzarten and no changed column there is nothing to list, so the
    // modified insert falls back to the full one.
    n.keyFields.clear();
    n.satzarten.clear();
    field(n, "MENGE").changed = false;
    EXPECT_EQ(ws::modifiedInsertSql(n), ws::insertSql(n)); // no column: the full INSERT
}

TEST(WriteSql, KeyConditions)
{
    WriteTable t = kst();
    // KSTNR is already a key field and is not repeated. SATZART is bound as :SATZART, not through
    // the P$W$ prefix.
    t.satzarten = QStringList{QStringLiteral("SATZART"), QStringLiteral("KSTNR"), QStringLiteral("JAHR")};
    t.fields.push_back({QStringLiteral("SATZART"), ftString});
    // A record-kind parameter that is a field and no key field joins the condition; JAHR is no field.
    EXPECT_EQ(ws::keyCondition(t), QStringLiteral("KSTNR= :P$W$KSTNR and SATZART= :SATZART"));

    WriteTable noKey = kst();
    noKey.keyFields.clear();
    // Without key fields, every field except the memo NOTIZ is compared with its P$W$ parameter.
    EXPECT_EQ(ws::keyCondition(noKey),
              QStringLiteral("KSTNR= :P$W$KSTNR and BEZEICHNUNG= :P$W$BEZEICHNUNG and MENGE= :P$W$MENGE and "
                             "BETRAG= :P$W$BETRAG and GUELTIG= :P$W$GUELTIG and AENDBED= :P$W$AENDBED and "
                             "AENDDATUM= :P$W$AENDDATUM")); // no memo

    WriteTable dbKey = kst();
    dbKey.fields.push_back({QStringLiteral("DB_KEY"), ftBytes});
    // A DB_KEY field makes the condition use RDB$DB_KEY alone. The field is also left out of the
    // insert list and is not set in the update.
    EXPECT_EQ(ws::keyCondition(dbKey), QStringLiteral("RDB$DB_KEY = :DB_KEY"));
    EXPECT_FALSE(ws::insertSql(dbKey).contains(QLatin1String("DB_KEY")));
    EXPECT_FALSE(ws::updateSql(dbKey).contains(QLatin1String(":DB_KEY,")));

    WriteTable bad = kst();
    bad.fields[1].name = QStringLiteral("X; drop table KST");
    // A field name or main table that is not a plain name makes the text builders throw EVamo
    // rather than splice the text in.
    EXPECT_THROW(ws::insertSql(bad), EVamo);
    bad = kst();
    bad.mainTable = QStringLiteral("KST where 1=1");
    EXPECT_THROW(ws::deleteSql(bad), EVamo);
}

TEST(WriteSql, WriteValuesByType)
{
    struct Case {
        TFieldType type;
        QVariant value;
        QVariant expected;
    };
    const QDateTime when(QDate(2024, 1, 31), QTime(12, 0));
    // Cleared text and memo become empty strings, cleared integers 0 as qlonglong, cleared floats
    // 0.0, and cleared dates null. "1,25" is read with a decimal comma as 1.25. The date
    // 1899-12-30 00:00 counts as null. A plain date becomes a date-time at midnight, and blob
    // bytes pass through unchanged.
    const Case cases[] = {
        {ftString, QVariant(), QVariant(QStringLiteral(""))}, // a cleared text is empty, not null
        {ftInteger, QVariant(), QVariant(qlonglong(0))},       // a cleared integer is 0
        {ftSmallint, QStringLiteral("12"), QVariant(qlonglong(12))},
        {ftFloat, QVariant(), QVariant(0.0)},
        {ftCurrency, QStringLiteral("1,25"), QVariant(1.25)},
        {ftDateTime, QVariant(), QVariant()}, // a cleared date is null
        {ftDate, QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), QVariant()}, // the zero date is null
        {ftDate, QVariant(when.date()), QVariant(QDateTime(when.date(), QTime(0, 0)))},
        {ftDateTime, QVariant(when), QVariant(when)},
        {ftMemo, QVariant(), QVariant(QStringLiteral(""))},
        {ftBlob, QVariant(QByteArray("\x00\x01", 2)), QVariant(QByteArray("\x00\x01", 2))},
    };
    for (const Case& c : cases) {
        const QVariant v = ws::writeValue(c.type, c.value);
        EXPECT_EQ(v, c.expected) << int(c.type);
        // The null check is separate, so an empty string and a null count as different results
        // here.
        EXPECT_EQ(v.isNull(), c.expected.isNull()) << int(c.type);
    }
    // Old keys are bound by their value, never through a display text.
    EXPECT_EQ(ws::oldKeyValue(ftFloat, 0.125), QVariant(0.125));
    EXPECT_EQ(ws::oldKeyValue(ftDateTime, when), QVariant(when));
    // A null old string key is bound as an empty string.
    EXPECT_EQ(ws::oldKeyValue(ftString, QVariant()), QVariant(QStringLiteral("")));
}

class WriteSqlDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.db().ExecuteImmediate(QStringLiteral(
            "create table KST (KSTNR varchar(10) not null primary key, BEZEICHNUNG varchar(40), MENGE integer, "
            "BETRAG double precision, GUELTIG date, NOTIZ blob sub_type 1, AENDBED varchar(20), AENDDATUM date)"));
        t.db().ExecuteImmediate(QStringLiteral("insert into KST (KSTNR, BEZEICHNUNG, MENGE) values ('100', 'Alt', 5)"));
        // The second connection opens the same file, so it sees only what a write has committed.
        other.Open(t.path(), vamo::test::embeddedParams());
    }

    // Binds every parameter, runs the statement with its kind so a missing row can be reported,
    // and commits.
    void write(const QString& sql, const WriteTable& table, ws::WriteKind kind)
    {
        TsTransaction tr(t.db());
        TsStatement st(t.db(), sql);
        ws::bindWriteParams(st, table, {});
        ws::executeWrite(st, tr, kind);
        tr.Commit();
    }

    vamo::test::TempDatabase t;
    TsDatabase other;
};

TEST_F(WriteSqlDb, UpdateFindsTheRowByItsOldKeyAndStampsIt)
{
    WriteTable table = kst();
    field(table, "KSTNR").value = QStringLiteral("200"); // the key itself changes
    field(table, "KSTNR").changed = true;
    field(table, "MENGE").value = QVariant(); // cleared
    field(table, "MENGE").changed = true;
    ws::stampAudit(table, QStringLiteral("ANNA"), QDateTime(QDate(2024, 4, 2), QTime(10, 0)));
    // The modified update sets KSTNR to 200 while finding the row by its old value 100. The
    // cleared MENGE is stored as 0, and BEZEICHNUNG, which is not in the list, keeps "Alt".
    write(ws::modifiedUpdateSql(table), table, ws::WriteKind::Update);

    const QVariantList row =
        other.SelectRow(QStringLiteral("select KSTNR, BEZEICHNUNG, MENGE, AENDBED, AENDDATUM from KST"));
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0].toString(), QStringLiteral("200"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("Alt"));
    EXPECT_EQ(row[2].toInt(), 0);
    EXPECT_EQ(row[3].toString(), QStringLiteral("ANNA"));
    EXPECT_EQ(row[4].toDateTime(), QDateTime(QDate(2024, 4, 2), QTime(10, 0)));
}

TEST_F(WriteSqlDb, UpdateOrDeleteOfARowGoneMeanwhileIsAnError)
{
    WriteTable table = kst();
    field(table, "BEZEICHNUNG").value = QStringLiteral("Neu");
    field(table, "BEZEICHNUNG").changed = true;
    // After the row's key has moved to 101, the old key 100 finds nothing, so both statements
    // throw and the row keeps "Alt".
    other.ExecuteImmediate(QStringLiteral("update KST set KSTNR = '101'")); // another operator changed the key
    EXPECT_THROW(write(ws::modifiedUpdateSql(table), table, ws::WriteKind::Update), ERowNotFound);
    EXPECT_THROW(write(ws::deleteSql(table), table, ws::WriteKind::Delete), ERowNotFound);
    EXPECT_EQ(other.SelectRow(QStringLiteral("select BEZEICHNUNG from KST")).value(0).toString(),
              QStringLiteral("Alt"));

    // With the old key set to 101, the delete finds and removes the row.
    field(table, "KSTNR").oldValue = QStringLiteral("101");
    EXPECT_NO_THROW(write(ws::deleteSql(table), table, ws::WriteKind::Delete));
    EXPECT_EQ(other.SelectRow(QStringLiteral("select count(*) from KST")).value(0).toInt(), 0);
}

TEST_F(WriteSqlDb, InsertWritesClearedValuesByType)
{
    WriteTable table = kst();
    for (WriteField& f : table.fields)
        f.value = QVariant();
    field(table, "KSTNR").value = QStringLiteral("300");
    write(ws::insertSql(table), table, ws::WriteKind::Insert);
    const QVariantList row = other.SelectRow(
        QStringLiteral("select BEZEICHNUNG, MENGE, BETRAG, GUELTIG, coalesce(char_length(BEZEICHNUNG), -1) from KST "
                       "where KSTNR = '300'"));
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0].toString(), QString());
    // coalesce would give -1 for a null text, so 0 shows the cleared BEZEICHNUNG was stored as an
    // empty string.
    EXPECT_EQ(row[4].toInt(), 0); // an empty text, not null
    EXPECT_EQ(row[1].toInt(), 0);
    EXPECT_EQ(row[2].toDouble(), 0.0);
    // The cleared date is stored as null, while the cleared numbers are stored as zeros.
    EXPECT_TRUE(row[3].isNull());
}

} // namespace
