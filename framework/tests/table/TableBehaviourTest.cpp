// The paged table's own rules: preparing, the window size, reading without order keys, locating, master values.
#include "framework/core/BasisDefs.h"
#include "framework/data/DataSource.h"
#include "framework/table/TsTable.h"
#include "tests/DbFixture.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

// Both tables hold rows 1 to 100: KST has the primary key KSTNR, SA alternating 1 for odd and 0
// for even rows, and LOSE has no key at all. The view KSTV lets ParamsAndTableNames check that
// GetTableNames without system tables returns KST and LOSE but not the view.
class TableBehaviour : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.db().ExecuteImmediate("create table KST (KSTNR integer not null primary key, NAME1 varchar(20), SA integer)");
        db_.db().ExecuteImmediate("create table LOSE (NR integer, NAME1 varchar(20))");
        db_.db().ExecuteImmediate("create view KSTV as select KSTNR from KST");
        TsTransaction tr(db_.db());
        TsStatement k(db_.db(), "insert into KST values (:N, :NAME, :SA)");
        TsStatement l(db_.db(), "insert into LOSE values (:N, :NAME)");
        for (int i = 1; i <= 100; ++i) {
            k.SetParam("N", i);
            // Padding to three digits makes name order follow number order: 7 gives "Stelle 007",
            // 31 gives "Stelle 031".
            k.SetParam("NAME", QStringLiteral("Stelle %1").arg(i, 3, 10, QLatin1Char('0')));
            k.SetParam("SA", i % 2);
            k.Execute(tr);
            l.SetParam("N", i);
            l.SetParam("NAME", QStringLiteral("L%1").arg(i));
            l.Execute(tr);
        }
        // One transaction commits all 200 inserts before t_ is attached to the database.
        tr.Commit();
        t_.SetDatabase(&db_.db());
    }
    TempDatabase db_;
    TsTable t_;
};

// Bufferchunks 20 with a grid of 10 rows: MoveBy(30) lands on KSTNR 31, but the window then holds
// only 20 to 26 rows rather than all 31. MoveBy(-30) must then read the earlier rows again with a
// reversed select, which LastSelect shows.
TEST_F(TableBehaviour, ScrollingTrimsTheWindowAndReadsBackward)
{
    t_.SetSQL("select * from KST order by KSTNR");
    t_.SetBufferchunks(20);
    TDataSource src;
    src.SetDataSet(&t_);
    TDataLink grid;
    grid.SetBufferCount(10);
    grid.SetDataSource(&src);
    t_.Open();
    // A value taken from a row keeps it after the window dropped the row and read others into its buffers.
    const QVariant first = t_.FieldByName("NAME1").Value();
    t_.MoveBy(30);
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 31);
    EXPECT_EQ(t_.FieldByName("NAME1").AsString(), QStringLiteral("Stelle 031"));
    EXPECT_EQ(first.toString(), QStringLiteral("Stelle 001"));
    EXPECT_GE(t_.RecordCount(), 20);
    EXPECT_LE(t_.RecordCount(), 26);
    t_.MoveBy(-30);
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 1);
    EXPECT_TRUE(t_.LastSelect().contains("KSTNR < :P$O$KSTNR")) << t_.LastSelect().toStdString();
    EXPECT_TRUE(t_.LastSelect().endsWith("order by KSTNR desc")) << t_.LastSelect().toStdString();
}

// With 12 visible rows, a chunk size of 5 is raised to 2 × 12 = 24 by the time the table has
// scrolled.
TEST_F(TableBehaviour, BufferchunksRaisedToTwiceTheVisibleRows)
{
    t_.SetSQL("select * from KST order by KSTNR");
    t_.SetBufferchunks(5);
    TDataSource src;
    src.SetDataSet(&t_);
    TDataLink grid;
    grid.SetBufferCount(12);
    grid.SetDataSource(&src);
    t_.Open();
    t_.MoveBy(40);
    EXPECT_EQ(t_.Bufferchunks(), 24);
}

// A select without ORDER BY has no order keys to read backward by, so Last reads all 100 rows into
// the window and First reaches row 1 inside it.
TEST_F(TableBehaviour, WithoutOrderByReadsForwardOnlyAndLastReadsAll)
{
    t_.SetSQL("select * from LOSE");
    t_.SetBufferchunks(3);
    t_.Open();
    EXPECT_TRUE(t_.OrderKeys().empty());
    t_.Last();
    EXPECT_EQ(t_.RecordCount(), 100);
    EXPECT_EQ(t_.FieldByName("NR").AsInteger(), 100);
    t_.First();
    EXPECT_EQ(t_.FieldByName("NR").AsInteger(), 1);
}

// A refresh, and the refresh after a post, keep the current row of a select without ORDER BY: the table is then
// ordered by its key (or the hidden row identity of a table without key).
TEST_F(TableBehaviour, RefreshWithoutOrderByKeepsTheCurrentRow)
{
    struct Case {
        const char* sql;
        const char* idField;
    };
    for (const Case c : {Case{"select * from KST", "KSTNR"}, Case{"select * from LOSE", "NR"}}) {
        SCOPED_TRACE(c.sql);
        TsTable t;
        t.SetDatabase(&db_.db());
        // With Locking off, Edit takes no record lock.
        t.Locking = false;
        t.SetSQL(c.sql);
        t.Open();
        // MoveBy(42) from the first row lands on row 43 in both tables.
        t.MoveBy(42);
        ASSERT_EQ(t.FieldByName(c.idField).AsInteger(), 43);
        t.Refresh();
        EXPECT_EQ(t.FieldByName(c.idField).AsInteger(), 43);
        t.Edit();
        t.FieldByName("NAME1").SetAsString("geändert");
        t.Post();
        EXPECT_EQ(t.FieldByName(c.idField).AsInteger(), 43);
        EXPECT_EQ(t.FieldByName("NAME1").AsString(), "geändert");
        t.Next();
        EXPECT_EQ(t.FieldByName(c.idField).AsInteger(), 44);
        // Two Priors from 44 reach 42, so reading backward still works after the refresh and the
        // post.
        t.Prior();
        t.Prior();
        EXPECT_EQ(t.FieldByName(c.idField).AsInteger(), 42);
    }
}

// The SQL-wait cursor shows while a window is fetched and while Last reads every row; it is gone afterwards.
TEST_F(TableBehaviour, TheWaitCursorShowsWhileRowsAreRead)
{
    // `waiting` counts rows calculated while the override cursor is the wait cursor; `rows` counts
    // every calculated row.
    int waiting = 0, rows = 0;
    t_.OnCalcRecord = [&](TDataSet&) {
        ++rows;
        if (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor)
            ++waiting;
    };
    t_.SetSQL("select * from LOSE");
    t_.Open();
    EXPECT_GE(waiting, 1); // the window's first row
    waiting = rows = 0;
    t_.Last();
    // Equal counts mean that every row Last read was calculated under the wait cursor; more than
    // 90 means Last read nearly all 100 rows itself.
    EXPECT_EQ(waiting, rows);
    EXPECT_GT(rows, 90);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TableBehaviour, OpenOptionLastAndUniDirectional)
{
    t_.SetSQL("select * from KST order by KSTNR");
    // poLast opens at KSTNR 100, and Prior then reads backward to 99.
    t_.openOption = poLast;
    t_.Open();
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 100);
    t_.Prior();
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 99);
    t_.Close();

    t_.openOption = poFirst;
    // A unidirectional table has no order keys, and its window stays at most 6 rows while it moves
    // forward to 51 and on to 100.
    t_.UniDirectional = true;
    t_.SetBufferchunks(5);
    t_.Open();
    EXPECT_TRUE(t_.OrderKeys().empty());
    t_.MoveBy(50);
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 51);
    EXPECT_LE(t_.RecordCount(), 6);
    t_.Last();
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 100);
    EXPECT_LE(t_.RecordCount(), 6);
    // Only the 6 or fewer loaded rows can be reached, so going back 10 from 100 stops above 94.
    t_.MoveBy(-10); // no backward reading: only the loaded rows
    EXPECT_GT(t_.FieldByName("KSTNR").AsInteger(), 94);
}

// LOSE has no key and NAME1 repeats nothing to identify a row, so a hidden DB_KEY field is added
// and becomes the second order key after NAME1.
TEST_F(TableBehaviour, TableWithoutKeyUsesTheHiddenRowIdentity)
{
    t_.SetSQL("select * from LOSE order by NAME1");
    t_.Open();
    ASSERT_NE(t_.FindField("DB_KEY"), nullptr);
    EXPECT_FALSE(t_.FindField("DB_KEY")->Visible());
    ASSERT_EQ(t_.OrderKeys().size(), 2u);
    EXPECT_TRUE(t_.OrderKeys()[1].hidden);
}

// A lower-case Tablename alone is upper-cased into "Select * from KST", and the key field KSTNR is
// taken from the table's index.
TEST_F(TableBehaviour, TablenameAloneReadsByItsKey)
{
    t_.Tablename = "kst";
    t_.Open();
    EXPECT_EQ(t_.EffectiveKeyFields(), "KSTNR");
    EXPECT_TRUE(t_.LastSelect().startsWith("Select * from KST")) << t_.LastSelect().toStdString();
    t_.Last();
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 100);
}

TEST_F(TableBehaviour, FailuresAtOpen)
{
    TsTable noDb;
    // With no default database, a table without its own database cannot open: it throws and stays
    // inactive.
    BasisDefs().Database = nullptr;
    noDb.SetSQL("select * from KST");
    EXPECT_THROW(noDb.Open(), EDatabaseError);
    EXPECT_FALSE(noDb.Active());
    TsTable empty;
    empty.SetDatabase(&db_.db());
    try {
        empty.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.text(), "Kein SQL-Statement vorhanden");
    }
    // A Tablename that is not a plain table name is refused with EDatabaseError.
    t_.Tablename = "KST; drop table KST";
    EXPECT_THROW(t_.Open(), EDatabaseError);
    TsTable wrong;
    wrong.SetDatabase(&db_.db());
    wrong.SetSQL("select * from NOSUCHTABLE");
    EXPECT_THROW(wrong.Open(), EDatabaseError);
}

// In descending order, MoveBy(3) goes 100 → 99 → 98 → 97. A Locate without a match leaves that row
// and that order.
TEST_F(TableBehaviour, LocateOrdersByTheFieldAndKeepsTheWindowWhenNothingIsFound)
{
    t_.SetSQL("select * from KST order by KSTNR desc");
    t_.Open();
    t_.MoveBy(3);
    EXPECT_FALSE(t_.Locate("NAME1", "nichts"));
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 97);
    EXPECT_TRUE(t_.OrderKeys()[0].descending);
    // A partial, case-insensitive Locate reorders by NAME1 and lands on "Stelle 050", the first of
    // 050 to 059. Next and Prior then move through that new order: 51 forward, 49 back.
    EXPECT_TRUE(t_.Locate("NAME1", "stelle 05", loCaseInsensitive | loPartialKey));
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 50);
    EXPECT_EQ(t_.OrderKeys()[0].field, "NAME1");
    t_.Next();
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 51);
    t_.Prior();
    t_.Prior();
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 49);
}

TEST_F(TableBehaviour, LocateKeyOnAClosedTableOpensThere)
{
    t_.SetSQL("select * from KST order by KSTNR");
    // LocateKey opens a closed table at the key. A key beyond the last row, such as 1000, lands on
    // row 100 with Eof set.
    t_.LocateKey("KSTNR", 42);
    ASSERT_TRUE(t_.Active());
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 42);
    t_.LocateKey("KSTNR", 1000);
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 100);
    EXPECT_TRUE(t_.Eof());
}

TEST_F(TableBehaviour, MasterValuesFeedSatzarten)
{
    TMemTable master;
    master.FieldDefs().Add("SA", ftInteger);
    master.CreateTable();
    master.Open();
    master.AppendRecord({1});
    master.AppendRecord({QVariant()});
    master.First();
    TDataSource src;
    src.SetDataSet(&master);
    t_.SetSQL("select * from KST order by KSTNR");
    // SA starts at 0, which would select even rows first. Because row 1 comes first, the master
    // value 1 has replaced it.
    t_.Satzarten().CreateParam("SA").Value = 0;
    t_.SetMasterSource(&src);
    t_.SetMasterFields("SA");
    t_.SetDetailfields("SA");
    t_.Open();
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 1);
    // The null master value leaves SA at 1 and the current row at 1.
    master.Next(); // a null master value leaves the detail as it is
    EXPECT_EQ(t_.Satzarten().ParamByName("SA").Value.toInt(), 1);
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 1);
}

TEST_F(TableBehaviour, ParamsAndTableNames)
{
    // KSTNR > 98 makes 99 the first row.
    t_.SetSQL("select * from KST where KSTNR > :AB order by KSTNR");
    t_.ParamByName("AB").Value = 98;
    t_.Open();
    EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), 99);
    EXPECT_THROW(t_.ParamByName("XY"), EDatabaseError);
    QStringList names;
    t_.GetTableNames(names, false);
    EXPECT_EQ(names, QStringList({"KST", "LOSE"}));
    // With system tables included, the list holds the database's own RDB$RELATIONS.
    t_.GetTableNames(names, true);
    EXPECT_TRUE(names.contains("RDB$RELATIONS"));
    EXPECT_EQ(t_.GetIndexFields("kst"), "KSTNR");
}

TEST_F(TableBehaviour, AfterASaveTheWindowHoldsTheRowsAroundTheSavedOne)
{
    t_.SetSQL("select * from KST order by KSTNR");
    t_.Locking = false;
    TDataSource src;
    src.SetDataSet(&t_);
    TDataLink grid;
    grid.SetBufferCount(10);
    grid.SetDataSource(&src);
    t_.Open();
    // The window lambda reads the KSTNR of every buffered row by making each position current in
    // turn through RowScope.
    const auto window = [this] {
        std::vector<int> keys;
        for (int pos = 0; pos < t_.RecordCount(); ++pos) {
            TDataSet::RowScope row(t_, pos);
            keys.push_back(t_.FieldByName("KSTNR").AsInteger());
        }
        return keys;
    };
    for (const int nr : {100, 50}) {
        SCOPED_TRACE(nr);
        ASSERT_TRUE(t_.Locate("KSTNR", nr)); // the window holds the found row alone
        t_.Edit();
        t_.FieldByName("NAME1").SetAsString("neu");
        t_.Post();
        EXPECT_EQ(t_.FieldByName("KSTNR").AsInteger(), nr);
        const std::vector<int> keys = window();
        EXPECT_GE(keys.size(), 10u);
        // At the end the rows above it, elsewhere the rows after it.
        EXPECT_NE(std::find(keys.begin(), keys.end(), nr < 100 ? nr + 1 : nr - 1), keys.end());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
}

} // namespace
