// The batched insert: single prepared rows and guarded EXECUTE BLOCK batches, embedded and over TCP.
#include "framework/db/BatchInsert.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <QDate>
#include <gtest/gtest.h>

using vamo::db::TsBatchInsert;

namespace {

const QString kTable = QStringLiteral(
    "create table ziel (id integer not null primary key, kurz varchar(4), betrag double precision, "
    "datum date, notiz blob sub_type 1)");

std::vector<QVariantList> rowsOf(TsDatabase& db)
{
    std::vector<QVariantList> rows;
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("select id, kurz, betrag, datum, notiz from ziel order by id"));
    st.Execute(tr);
    while (st.Next())
        rows.push_back(st.Row());
    return rows;
}

// Runs the same cases over a connection in one mode, the full blocks sent in the background or not.
void runCases(TsDatabase& db, TsBatchInsert::Mode mode, bool background = false)
{
    db.ExecuteImmediate(kTable);
    const QStringList columns{QStringLiteral("id"), QStringLiteral("kurz"), QStringLiteral("betrag"),
                              QStringLiteral("datum"), QStringLiteral("notiz")};
    {
        TsTransaction tr(db);
        TsBatchInsert batch(tr, QStringLiteral("ZIEL"), columns, mode);
        batch.SendInBackground(background);
        if (mode == TsBatchInsert::Mode::Blocks || db.IsRemote())
            EXPECT_GT(batch.BlockRows(), 10);
        else
            EXPECT_EQ(batch.BlockRows(), 1);
        // Row 0 with values, row 1 empty after it (NULL, not the values of row 0), row 2 a duplicate key,
        // row 3 too long for its column, then enough rows to fill more than one block.
        batch.Add({1, QStringLiteral("ab"), 1.5, QDate(2024, 3, 31), QStringLiteral("Notiz äöü")});
        batch.Add({2, QString(), QVariant(), QVariant(), QString()});
        batch.Add({1, QStringLiteral("dup")});
        batch.Add({3, QStringLiteral("zu lang")});
        for (int i = 10; i < 500; ++i)
            batch.Add({i, QStringLiteral("x"), i * 0.5});
        batch.Flush();
        EXPECT_EQ(batch.RowsDone(), 494);
        tr.Commit();
        EXPECT_EQ(batch.RowsAdded(), 494);
        EXPECT_EQ(batch.RowsInserted(), 492);
        ASSERT_EQ(batch.Failures().size(), 2u);
        EXPECT_EQ(batch.Failures()[0].row, 2);
        EXPECT_EQ(batch.Failures()[1].row, 3);
        EXPECT_FALSE(batch.Failures()[0].message.isEmpty());
    }
    const auto rows = rowsOf(db);
    ASSERT_EQ(rows.size(), 492u);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("ab"));
    EXPECT_EQ(rows[0][4].toString(), QStringLiteral("Notiz äöü"));
    for (int c = 1; c < 5; ++c)
        EXPECT_TRUE(rows[1][c].isNull()) << "column " << c;
    EXPECT_DOUBLE_EQ(rows.back()[2].toDouble(), 499 * 0.5);
}

TEST(BatchInsert, EmbeddedSingleRows)
{
    vamo::test::TempDatabase t;
    runCases(t.db(), TsBatchInsert::Mode::Auto);
}

TEST(BatchInsert, EmbeddedBlocks)
{
    vamo::test::TempDatabase t;
    runCases(t.db(), TsBatchInsert::Mode::Blocks);
}

TEST(BatchInsert, ServerBlocks)
{
    auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase sdb(*server);
    runCases(sdb.db(), TsBatchInsert::Mode::Auto);
}

TEST(BatchInsert, EmbeddedSingleRowsInTheBackground)
{
    vamo::test::TempDatabase t;
    runCases(t.db(), TsBatchInsert::Mode::Auto, true);
}

TEST(BatchInsert, EmbeddedBlocksInTheBackground)
{
    vamo::test::TempDatabase t;
    runCases(t.db(), TsBatchInsert::Mode::Blocks, true);
}

TEST(BatchInsert, ServerBlocksInTheBackground)
{
    auto server = vamo::test::testServer();
    if (!server)
        GTEST_SKIP() << vamo::test::noServerReason();
    vamo::test::ServerDatabase sdb(*server);
    runCases(sdb.db(), TsBatchInsert::Mode::Auto, true);
}

// Kept empty texts are stored as empty texts, as a single insert stores them; a null value stays NULL. A row's
// outcome is known once RowsDone() has passed it: in the background, rows go in groups and their outcomes come
// with a later group.
TEST(BatchInsert, KeptEmptyTextsAndRowsDone)
{
    vamo::test::TempDatabase t;
    TsDatabase& db = t.db();
    db.ExecuteImmediate(kTable);
    for (const auto mode : {TsBatchInsert::Mode::SingleRows, TsBatchInsert::Mode::Blocks}) {
        db.ExecuteImmediate(QStringLiteral("delete from ziel"));
        TsTransaction tr(db);
        TsBatchInsert batch(tr, QStringLiteral("ziel"), {QStringLiteral("id"), QStringLiteral("kurz")}, mode,
                            TsBatchInsert::EmptyText::Kept);
        batch.SendInBackground(true);
        batch.Add({1, QString()});
        batch.Add({2, QVariant()});
        EXPECT_EQ(batch.RowsDone(), 0); // waiting for more rows
        for (int i = 3; i <= 1000; ++i)
            batch.Add({i, QStringLiteral("x")});
        EXPECT_GT(batch.RowsDone(), 0);
        EXPECT_LT(batch.RowsDone(), 1000); // the last ones still on their way or waiting
        batch.Flush();
        EXPECT_EQ(batch.RowsDone(), batch.RowsAdded());
        tr.Commit();
        const auto rows = rowsOf(db);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_FALSE(rows[0][1].isNull());
        EXPECT_EQ(rows[0][1].toString(), QString());
        EXPECT_TRUE(rows[1][1].isNull());
    }
}

TEST(BatchInsert, UnknownTableOrColumnIsRefused)
{
    vamo::test::TempDatabase t;
    t.db().ExecuteImmediate(kTable);
    TsTransaction tr(t.db());
    EXPECT_THROW(TsBatchInsert(tr, QStringLiteral("fehlt"), {QStringLiteral("id")}), EDatabaseError);
    EXPECT_THROW(TsBatchInsert(tr, QStringLiteral("ziel"), {QStringLiteral("id"), QStringLiteral("id) values (1)--")}),
                 EDatabaseError);
}

} // namespace
