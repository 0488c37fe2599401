/*
 * Tests the database access layer on a temporary database, which SetUp gives a table "werte" with
 * one column of each kind used: fixed and varying text, scaled numerics, double, smallint, date,
 * text and binary blobs, and an octets char. Each test opens a TsTransaction on the database and
 * prepares a TsStatement from SQL text. It binds parameters by name or position, runs the
 * statement with Execute(tr), and reads rows with Next and Value or ReadValue. A transaction that
 * leaves its scope without Commit rolls back. The cases cover database settings, type round trips,
 * buffer reuse, parameter syntax, error codes, statement caching and re-preparation, closing,
 * garbage collection and a remote server.
 */
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <QDateTime>
#include <gtest/gtest.h>

using vamo::test::TempDatabase;

namespace {

class AccessLayer : public ::testing::Test {
protected:
    // The database exists already, because the TempDatabase member is constructed before SetUp
    // runs.
    void SetUp() override
    {
        t.db().ExecuteImmediate(QStringLiteral(
            "create table werte (id integer not null primary key, kurz char(10), lang varchar(300), "
            "betrag numeric(9,2), gross numeric(15,2), zahl double precision, klein smallint, datum date, "
            "memo blob sub_type 1, roh blob sub_type 0, code char(4) character set octets)"));
    }
    TempDatabase t;
};

TEST_F(AccessLayer, DatabaseIsDialectOneWin1252WithPageSize4096)
{
    // Reads the dialect, page size and default character set from the monitoring and system
    // tables.
    const QVariantList row = t.db().SelectRow(QStringLiteral(
        "select mon$sql_dialect, mon$page_size, (select rdb$character_set_name from rdb$database) "
        "from mon$database"));
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0].toInt(), 1);
    EXPECT_EQ(row[1].toInt(), 4096);
    EXPECT_EQ(row[2].toString(), QStringLiteral("WIN1252"));
}

TEST_F(AccessLayer, ValuesRoundTripWithTheirTypes)
{
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 45, 7));
    const QString text = QStringLiteral("Größe € „x“ ÿ");
    QByteArray raw;
    // All 256 byte values, repeated 300 times below: 76800 bytes.
    for (int i = 0; i < 256; ++i)
        raw.append(char(i));
    raw = raw.repeated(300); // several blob segments
    const QString memo = QStringLiteral("Zeile 1\r\nÄnderung ") + QString(70000, u'x');
    {
        TsTransaction tr(t.db());
        TsStatement ins(t.db(), QStringLiteral(
            "insert into werte (id, kurz, lang, betrag, gross, zahl, klein, datum, memo, roh, code) "
            "values (:ID, :kurz, :lang, :betrag, :gross, :zahl, :klein, :datum, :memo, :roh, :code)"));
        ins.SetParam(QStringLiteral("id"), 1);
        ins.SetParam(QStringLiteral("kurz"), QStringLiteral("ab"));
        ins.SetParam(QStringLiteral("lang"), text);
        // numeric(9,2) keeps two decimals, so 1234.565 is read back as 1234.57.
        ins.SetParam(QStringLiteral("betrag"), 1234.565);
        // Text with a decimal comma is converted to the numeric value 98765432.1.
        ins.SetParam(QStringLiteral("gross"), QStringLiteral("98765432,1"));
        ins.SetParam(QStringLiteral("zahl"), 0.1);
        ins.SetParam(QStringLiteral("klein"), -7);
        ins.SetParam(QStringLiteral("datum"), when);
        ins.SetParam(QStringLiteral("memo"), memo);
        ins.SetParam(QStringLiteral("roh"), raw);
        ins.SetParam(QStringLiteral("code"), QByteArray("\x01\x02\x03\x04", 4));
        ins.Execute(tr);
        TsStatement nul(t.db(), QStringLiteral("insert into werte (id) values (:id)"));
        nul.SetParam(QStringLiteral("id"), 2);
        nul.Execute(tr);
        tr.Commit();
    }
    TsTransaction tr(t.db(), TsTransactionOptions::readCommittedReadOnly());
    TsStatement sel(t.db(), QStringLiteral("select * from werte order by id"));
    sel.Execute(tr);
    ASSERT_TRUE(sel.Next());
    EXPECT_EQ(sel.Value(QStringLiteral("KURZ")).toString(), QStringLiteral("ab")); // CHAR trimmed
    EXPECT_EQ(sel.Value(QStringLiteral("lang")).toString(), text);
    EXPECT_DOUBLE_EQ(sel.Value(QStringLiteral("betrag")).toDouble(), 1234.57);
    EXPECT_DOUBLE_EQ(sel.Value(QStringLiteral("gross")).toDouble(), 98765432.1);
    EXPECT_DOUBLE_EQ(sel.Value(QStringLiteral("zahl")).toDouble(), 0.1);
    EXPECT_EQ(sel.Value(QStringLiteral("klein")).toInt(), -7);
    EXPECT_EQ(sel.Value(QStringLiteral("datum")).toDateTime(), when); // DATE holds the time in dialect 1
    EXPECT_EQ(sel.Value(QStringLiteral("memo")).toString(), memo);
    EXPECT_EQ(sel.Value(QStringLiteral("roh")).toByteArray(), raw);
    EXPECT_EQ(sel.Value(QStringLiteral("code")).toByteArray(), QByteArray("\x01\x02\x03\x04", 4));
    ASSERT_TRUE(sel.Next());
    // Row 2 set only id, so every other column reads null through both IsNull and Value.
    for (const char* col : {"kurz", "lang", "betrag", "datum", "memo", "roh"}) {
        EXPECT_TRUE(sel.IsNull(sel.ColumnIndex(QLatin1String(col)))) << col;
        EXPECT_TRUE(sel.Value(QLatin1String(col)).isNull()) << col;
    }
    EXPECT_FALSE(sel.Next());
}

TEST_F(AccessLayer, ReadValueGivesValuesOwnAndReusesTheBuffersItIsGiven)
{
    // Dates across the engine's range, a day twice at other times, a time in a change to summer time, and a row
    // of NULLs between rows whose texts shrink and grow.
    const QList<QDateTime> days = {
        QDateTime(QDate(1858, 11, 17), QTime(0, 0)),        QDateTime(QDate(1, 1, 1), QTime(0, 0)),
        QDateTime(QDate(1899, 12, 30), QTime(23, 59, 59)),  QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 250)),
        QDateTime(QDate(2024, 2, 29), QTime(0, 0)),         QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 250)),
        QDateTime(QDate(2024, 3, 31), QTime(2, 30)),        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)),
    };
    {
        TsTransaction tr(t.db());
        TsStatement ins(t.db(), QStringLiteral("insert into werte (id, kurz, lang, betrag, gross, zahl, klein, datum) "
                                               "values (:id, :kurz, :lang, :betrag, :gross, :zahl, :klein, :datum)"));
        for (int i = 0; i < days.size(); ++i) {
            // Even ids 0 to 14 carry the dates; id 5, inserted below, is the row of NULLs between
            // 4 and 6.
            ins.SetParam(QStringLiteral("id"), 2 * i);
            // kurz lengths are 1 + (i * 7) % 10: 1, 8, 5, 2, 9, 6, 3, 10. The texts shrink and
            // grow from row to row, each with another letter from ä on.
            ins.SetParam(QStringLiteral("kurz"), QString(1 + (i * 7) % 10, QChar(u'ä' + i)));
            ins.SetParam(QStringLiteral("lang"), QStringLiteral("Zeile „%1“ ").arg(i).repeated(1 + (i * 5) % 9));
            ins.SetParam(QStringLiteral("betrag"), i * 10.25);
            ins.SetParam(QStringLiteral("gross"), -i * 1e9 - 0.01);
            ins.SetParam(QStringLiteral("zahl"), i / 3.0);
            ins.SetParam(QStringLiteral("klein"), i - 4);
            ins.SetParam(QStringLiteral("datum"), days[i]);
            ins.Execute(tr);
        }
        TsStatement nul(t.db(), QStringLiteral("insert into werte (id) values (:id)"));
        nul.SetParam(QStringLiteral("id"), 5);
        nul.Execute(tr);
        tr.Commit();
    }
    TsTransaction tr(t.db(), TsTransactionOptions::readCommittedReadOnly());
    TsStatement sel(t.db(), QStringLiteral("select id, kurz, lang, betrag, gross, zahl, klein, datum, code "
                                           "from werte order by id"));
    sel.Execute(tr);
    const int dateColumn = sel.ColumnIndex(QStringLiteral("datum"));
    QVariantList buffer(sel.ColumnCount());
    QVariantList previous, previousOwn;
    int rows = 0;
    while (sel.Next()) {
        QVariantList own;
        for (int c = 0; c < sel.ColumnCount(); ++c) {
            // ReadValue refills the same buffer slot on every row, while Value returns a value of
            // its own; both must agree in type and content.
            sel.ReadValue(c, buffer[c]);
            own << sel.Value(c);
            EXPECT_EQ(buffer[c].metaType(), own[c].metaType()) << rows << " " << c;
            EXPECT_EQ(buffer[c], own[c]) << rows << " " << c;
        }
        const int id = own[0].toInt();
        // An even id holds days[id / 2]; the only odd id, 5, holds a null date.
        if (id % 2 == 0)
            EXPECT_EQ(buffer[dateColumn].toDateTime(), days[id / 2]) << id;
        else
            EXPECT_FALSE(buffer[dateColumn].isValid());
        // A copy of the last row keeps its values while the buffer is read over.
        EXPECT_EQ(previous, previousOwn) << rows;
        // previous is a copy of the buffer, so the next row's ReadValue must leave it unchanged.
        previous = buffer;
        previousOwn = own;
        ++rows;
    }
    // Eight dated rows plus the row of NULLs.
    EXPECT_EQ(rows, days.size() + 1);
}

TEST_F(AccessLayer, DoubleQuotesAreStringLiteralsAndNamedParamsRepeat)
{
    // In dialect 1 "a:b" is a string literal whose colon is no parameter, while :x and :X name one
    // parameter bound once. Result: "a:b-c-".
    const QVariantList row = t.db().SelectRow(
        QStringLiteral("select \"a:b\" || cast(:x as varchar(5)) || 'c' || cast(:X as varchar(5)) as txt from rdb$database"),
        {{QStringLiteral("x"), QStringLiteral("-")}});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0].toString(), QStringLiteral("a:b-c-"));
}

TEST_F(AccessLayer, ErrorsCarrySqlCodeGdsCodesAndText)
{
    try {
        // A missing table gives SQL code -204, the dynamic SQL error code and a message naming the
        // table in upper case.
        t.db().ExecuteImmediate(QStringLiteral("insert into gibtsnicht values (1)"));
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlCode(), -204);
        EXPECT_TRUE(e.hasGdsCode(335544569L)); // dynamic SQL error
        EXPECT_TRUE(e.text().contains(QStringLiteral("GIBTSNICHT"))) << e.text().toStdString();
    }
    TsTransaction tr(t.db());
    TsStatement ins(t.db(), QStringLiteral("insert into werte (id, kurz) values (:id, :kurz)"));
    ins.SetParam(QStringLiteral("id"), 5);
    // Eleven characters do not fit char(10): string truncation, SQL code -802.
    ins.SetParam(QStringLiteral("kurz"), QStringLiteral("elf Zeichen"));
    try {
        ins.Execute(tr);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlCode(), -802);
        EXPECT_TRUE(e.hasGdsCode(vamo::db::gds::stringTruncation));
    }
    // An unknown parameter name raises at SetParam, but a non-integer id raises only at Execute.
    EXPECT_THROW(ins.SetParam(QStringLiteral("nix"), 1), EDatabaseError);
    ins.SetParam(QStringLiteral("id"), QStringLiteral("x1"));
    EXPECT_THROW(ins.Execute(tr), EDatabaseError);
}

TEST_F(AccessLayer, PreparedStatementsAreReusedByText)
{
    const QString sql = QStringLiteral("select count(*) from werte where id > :id");
    const int before = t.db().cachedStatements();
    TsTransaction tr(t.db());
    {
        TsStatement a(t.db(), sql);
        a.SetParam(QStringLiteral("id"), 0);
        a.Execute(tr);
        ASSERT_TRUE(a.Next());
        // While the first is busy, the same text gets a statement of its own.
        TsStatement b(t.db(), sql);
        b.SetParam(QStringLiteral("id"), 0);
        b.Execute(tr);
        ASSERT_TRUE(b.Next());
    }
    TsStatement c(t.db(), sql);
    // With a and b gone, the cache is expected to hold one statement more than at the start while
    // c exists.
    EXPECT_EQ(t.db().cachedStatements(), before + 1);
}

// A statement kept from before a committed structure change is prepared again: the same text then sees the
// table as it is now.
TEST_F(AccessLayer, StatementsKeptFromBeforeAStructureChangeArePreparedAgain)
{
    const QString insertSql = QStringLiteral("insert into werte (id, kurz) values (:id, :kurz)");
    const QString selectSql = QStringLiteral("select * from werte where id = :id");
    const auto insert = [&](int id) {
        TsTransaction tr(t.db());
        TsStatement ins(t.db(), insertSql);
        ins.SetParam(QStringLiteral("id"), id);
        ins.SetParam(QStringLiteral("kurz"), QStringLiteral("k%1").arg(id));
        ins.Execute(tr);
        tr.Commit();
    };
    const auto columnsOf = [&](int id) {
        TsTransaction tr(t.db());
        TsStatement sel(t.db(), selectSql);
        sel.SetParam(QStringLiteral("id"), id);
        sel.Execute(tr);
        // Column count of the found row, or -1 when no row matches.
        return sel.Next() ? sel.Row().size() : -1;
    };
    insert(1);
    ASSERT_EQ(columnsOf(1), 11);

    t.db().ExecuteImmediate(QStringLiteral("alter table werte drop kurz"));
    t.db().ExecuteImmediate(QStringLiteral("alter table werte add kurz char(10)"));
    // Dropping and re-adding kurz changes the table without changing its column count, and neu
    // makes twelve columns. The kept texts must then work against the new structure.
    t.db().ExecuteImmediate(QStringLiteral("alter table werte add neu integer"));
    EXPECT_NO_THROW(insert(2));
    EXPECT_EQ(columnsOf(2), 12);
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("select kurz from werte where id = 2")).value(0).toString().trimmed(),
              QStringLiteral("k2"));

    // Within one transaction of the caller's, the change counts from its commit.
    {
        TsTransaction tr(t.db());
        // The drop runs as a statement in the caller's own transaction and takes effect for the
        // select once committed.
        TsStatement alter(t.db(), QStringLiteral("alter table werte drop neu"));
        alter.Execute(tr);
        tr.Commit();
    }
    EXPECT_EQ(columnsOf(2), 11);
}

TEST_F(AccessLayer, RollbackDiscardsAndStatementsDieWithTheConnection)
{
    {
        TsTransaction tr(t.db());
        TsStatement ins(t.db(), QStringLiteral("insert into werte (id) values (:id)"));
        // Binds the first parameter by position.
        ins.SetParam(0, 9);
        ins.Execute(tr);
    } // rolled back
    // The insert was never committed, so the table is still empty.
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("select count(*) from werte")).value(0).toInt(), 0);
    TsStatement st(t.db(), QStringLiteral("select id from werte"));
    TsTransaction tr(t.db());
    // Closing the connection ends the open transaction, and the statement prepared on it can no
    // longer run.
    t.db().Close();
    EXPECT_FALSE(tr.Active());
    EXPECT_THROW(st.Execute(tr), EDatabaseError);
}

// The embedded engine runs its databases with cooperative garbage collection: the first reader after a committed
// delete removes the deleted rows itself, within its read, instead of handing them to a background collector.
TEST_F(AccessLayer, AReaderOfTheEmbeddedEngineRemovesTheDeletedRowsItself)
{
    TsDatabase& db = t.db();
    db.ExecuteImmediate(QStringLiteral("execute block as declare i integer = 0; begin "
                                       "while (i < 500) do begin insert into werte (id) values (:i); i = i + 1; end end"));
    db.ExecuteImmediate(QStringLiteral("delete from werte"));
    const auto removedByThisConnection = [&db] {
        // Counts the record expunges of the current attachment in the monitoring tables.
        return db.SelectRow(QStringLiteral("select r.mon$record_expunges from mon$record_stats r "
                                           "join mon$attachments a on a.mon$stat_id = r.mon$stat_id "
                                           "where a.mon$attachment_id = current_connection"))
            .value(0)
            .toLongLong();
    };
    const qint64 before = removedByThisConnection();
    // This count reads over the 500 deleted rows and, as the next check expects, removes them
    // within the read.
    EXPECT_EQ(db.SelectRow(QStringLiteral("select count(*) from werte")).value(0).toInt(), 0);
    EXPECT_EQ(removedByThisConnection() - before, 500);
}

TEST_F(AccessLayer, PsqlBodyKeepsItsVariables)
{
    // Inside the procedure body :x is a PSQL variable, not a client parameter.
    t.db().ExecuteImmediate(QStringLiteral("create procedure zwei returns (x integer) as begin "
                                           "select 2 from rdb$database into :x; suspend; end"));
    EXPECT_EQ(t.db().SelectRow(QStringLiteral("select x from zwei")).value(0).toInt(), 2);
}

TEST(AccessLayerServer, CreatesAndRunsOverTcp)
{
    auto server = vamo::test::testServer();
    // Without a reachable test server the test is skipped.
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase sdb(*server);
    EXPECT_TRUE(sdb.db().IsRemote());
    sdb.db().ExecuteImmediate(QStringLiteral("create table t (id integer, txt varchar(20), memo blob sub_type 1)"));
    {
        TsTransaction tr(sdb.db());
        TsStatement ins(sdb.db(), QStringLiteral("insert into t values (:id, :txt, :memo)"));
        for (int i = 0; i < 10; ++i) {
            ins.SetParam(QStringLiteral("id"), i);
            ins.SetParam(QStringLiteral("txt"), QStringLiteral("Süß %1").arg(i));
            // Each memo holds 5000 'ä'; char_length counts characters, so its maximum is 5000.
            ins.SetParam(QStringLiteral("memo"), QString(5000, QChar(u'ä')));
            ins.Execute(tr);
        }
        tr.Commit();
    }
    const QVariantList row =
        sdb.db().SelectRow(QStringLiteral("select count(*), max(txt), max(char_length(memo)) from t"));
    EXPECT_EQ(row.value(0).toInt(), 10);
    // max compares the texts, and "Süß 9" is the largest of "Süß 0" to "Süß 9".
    EXPECT_EQ(row.value(1).toString(), QStringLiteral("Süß 9"));
    EXPECT_EQ(row.value(2).toInt(), 5000);
}

} // namespace
