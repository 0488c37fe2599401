/*
 * Checks that WriteTransaction::run with writesql::executeWrite commits each statement on its own
 * when no caller transaction is attached. With a CallerTransaction attached, the statements become
 * visible only through the caller's Commit, and they vanish on Rollback or when the caller ends
 * uncommitted. A failed step makes the caller refuse to commit. Visibility is measured from a
 * second connection, so only committed rows count.
 */
#include "framework/table/CallerTransaction.h"
#include "framework/table/WriteSql.h"

#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using namespace vamo::table;

namespace {

class WriteSqlTransaction : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.db().ExecuteImmediate(QStringLiteral("create table T (ID integer not null primary key, TXT varchar(10))"));
        // A second connection on the same database file; it sees only the rows that t.db() has
        // committed.
        other.Open(t.path(), vamo::test::embeddedParams());
    }

    // One post as a table runs it: an INSERT in the write transaction.
    void post(WriteTransaction& w, int id)
    {
        w.run([&](TsTransaction& tr) {
            TsStatement st(t.db(), QStringLiteral("Insert into T(ID,TXT) Values (:ID, :TXT)"));
            st.SetParam(QStringLiteral("ID"), id);
            st.SetParam(QStringLiteral("TXT"), QStringLiteral("x"));
            writesql::executeWrite(st, tr, writesql::WriteKind::Insert);
        });
    }

    int seenByOthers() { return other.SelectRow(QStringLiteral("select count(*) from T")).value(0).toInt(); }

    vamo::test::TempDatabase t;
    TsDatabase other;
};

TEST_F(WriteSqlTransaction, OwnTransactionCommitsEveryStatement)
{
    WriteTransaction w(t.db());
    post(w, 1);
    EXPECT_EQ(seenByOthers(), 1);
    EXPECT_THROW(post(w, 1), EDatabaseError); // duplicate: rolled back, the table goes on
    post(w, 2);
    EXPECT_EQ(seenByOthers(), 2);
}

TEST_F(WriteSqlTransaction, CallerTransactionCommitsOrRollsBackAsAWhole)
{
    WriteTransaction w(t.db());
    {
        CallerTransaction caller(t.db());
        // While the caller is attached, posts run inside its transaction instead of committing one
        // by one.
        w.attach(&caller);
        post(w, 1);
        post(w, 2);
        EXPECT_EQ(seenByOthers(), 0);
        caller.Rollback();
        w.attach(nullptr);
    }
    EXPECT_EQ(seenByOthers(), 0);
    {
        CallerTransaction caller(t.db());
        w.attach(&caller);
        post(w, 1);
        post(w, 2);
        caller.Commit();
        w.attach(nullptr);
    }
    EXPECT_EQ(seenByOthers(), 2);
    {
        CallerTransaction caller(t.db());
        w.attach(&caller);
        post(w, 3);
        // ends without a commit: nothing of it is kept
    }
    // Post 3 is discarded when the caller ends without Commit, so the count stays at the 2 rows
    // committed earlier.
    EXPECT_EQ(seenByOthers(), 2);
}

TEST_F(WriteSqlTransaction, AFailedStepRefusesTheCommit)
{
    WriteTransaction w(t.db());
    CallerTransaction caller(t.db());
    w.attach(&caller);
    post(w, 5);
    EXPECT_THROW(post(w, 5), EDatabaseError);
    // The duplicate key fails inside the caller's transaction and marks it failed. Commit then
    // throws and leaves it inactive, so post 5 is undone too.
    EXPECT_TRUE(caller.failed());
    EXPECT_THROW(caller.Commit(), EVamo);
    EXPECT_FALSE(caller.Active());
    EXPECT_EQ(seenByOthers(), 0);
}

} // namespace
