// The session lock over BRQ_LOCK20 with two operators on one client database.
#include "admin/logon/RecordSessionLock.h"
#include "admin/reorg/Reorg.h"
#include "admin/tests/metadaten/MetaDatenModel.h"
#include "framework/core/MessageDialog.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

using namespace vamo::logon;

namespace {

// Builds a request whose referenz is the short code and whose bediener appends "_VAMO": "ANNA"
// gives "ANNA" and "ANNA_VAMO"; rechner and datum carry the computer and the session start.
SessionLockRequest request(const char* op, const char* computer, QDateTime start)
{
    SessionLockRequest r;
    r.referenz = QString::fromLatin1(op);
    r.bediener = r.referenz + QStringLiteral("_VAMO");
    r.rechner = QString::fromLatin1(computer);
    r.datum = start;
    return r;
}

class SessionLockOnDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString meta = vamo::metadaten::metaDatenFolder();
        if (meta.isEmpty())
            GTEST_SKIP() << "db/MetaDaten not found";
        // The system tables are built with BRQ_LOCK20, and the database is then attached twice,
        // once as the fixture's own and once as "second", to play two computers.
        t.db().Close(); // the reorganisation wants to be alone on the database
        {
            vamo::reorg::TReorg reorg;
            reorg.DatabaseName = t.path();
            reorg.MetaPfad = meta;
            reorg.DBUser = QStringLiteral("SYSDBA");
            reorg.DBPassword = QStringLiteral("x");
            reorg.MetaFiles = {QStringLiteral("brq_domaenen.meta"), QStringLiteral("brq_system.meta"),
                               QStringLiteral("BRQ_LOCK20.meta")};
            // Check must pass before RunTodo runs, and RunTodo must return 0, or SetUp stops
            // before any attachment is opened.
            ASSERT_TRUE(reorg.Check());
            ASSERT_EQ(reorg.RunTodo(), 0);
        }
        t.db().Open(t.path(), vamo::test::embeddedParams());
        second.Open(t.path(), vamo::test::embeddedParams());
        // Each shown message's key is recorded in order. Answers are taken from the front of the
        // queue, and an empty queue answers mrYes.
        setMessageSeam([this](const MessageRequest& r) {
            keys.append(r.key);
            return answers.isEmpty() ? int(mrYes) : answers.takeFirst();
        });
    }
    // Clears the seam so that no later message calls into this fixture's destroyed members.
    void TearDown() override { setMessageSeam({}); }

    // Returns REFERENZ and RECHNER of the LOCKING row with DATEI '$BEDIENER$' for the given
    // operator and program.
    QVariantList sessionRow(const char* bedProg)
    {
        return t.db().SelectRow(QStringLiteral("select REFERENZ, RECHNER from LOCKING where DATEI = '$BEDIENER$' "
                                               "and BEDIENER = :B"),
                                {{QStringLiteral("B"), QString::fromLatin1(bedProg)}});
    }

    vamo::test::TempDatabase t;
    TsDatabase second; // the other computer's attachment
    QStringList keys;
    QList<int> answers;
    // The two starts are 45 minutes apart, so each returned time shows whether the stored start or
    // the requested one came back.
    const QDateTime annaStart{QDate(2026, 3, 2), QTime(8, 15)};
    const QDateTime berndStart{QDate(2026, 3, 2), QTime(9, 0)};
};

TEST_F(SessionLockOnDatabase, TwoOperatorsHoldTheirOwnSessions)
{
    RecordSessionLock lock;
    // With no session held, Acquire returns the requested start.
    ASSERT_EQ(lock.Acquire(t.db(), request("ANNA", "pc1", annaStart)), annaStart);
    ASSERT_EQ(lock.Acquire(second, request("BERND", "pc2", berndStart)), berndStart);
    // Two different operators never trigger a question.
    EXPECT_TRUE(keys.isEmpty());
    // The session rows carry the operator and program as their reference, as their readers expect.
    EXPECT_EQ(sessionRow("ANNA_VAMO"), (QVariantList{QStringLiteral("ANNA_VAMO"), QStringLiteral("pc1")}));
    EXPECT_EQ(sessionRow("BERND_VAMO"), (QVariantList{QStringLiteral("BERND_VAMO"), QStringLiteral("pc2")}));
    // The same operator again on the same computer keeps the session's first start.
    EXPECT_EQ(lock.Acquire(t.db(), request("ANNA", "pc1", berndStart)), annaStart);
}

TEST_F(SessionLockOnDatabase, AnOperatorActiveElsewhereIsRefusedUnlessThrownOutTwice)
{
    RecordSessionLock lock;
    ASSERT_TRUE(lock.Acquire(t.db(), request("ANNA", "pc1", annaStart)));

    // A No to the first question refuses the second computer after that single message.
    answers = {mrNo};
    EXPECT_FALSE(lock.Acquire(second, request("ANNA", "pc2", berndStart)));
    EXPECT_EQ(keys, QStringList{QStringLiteral("STABLE_2723")});
    // A Yes to the first question and a No to the second also refuse, and the row stays with pc1.
    answers = {mrYes, mrNo};
    EXPECT_FALSE(lock.Acquire(second, request("ANNA", "pc2", berndStart)));
    EXPECT_EQ(sessionRow("ANNA_VAMO").value(1), QStringLiteral("pc1"));

    // Clears the keys so the check after the third attempt sees only that attempt's messages.
    keys.clear();
    answers = {mrYes, mrYes};
    // Two Yes answers move the session to pc2, and the new request's start is returned, not ANNA's
    // first one.
    EXPECT_EQ(lock.Acquire(second, request("ANNA", "pc2", berndStart)), berndStart);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("STABLE_2723"), QStringLiteral("STABLE_2726")}));
    EXPECT_EQ(sessionRow("ANNA_VAMO").value(1), QStringLiteral("pc2"));
}

TEST_F(SessionLockOnDatabase, NoPermissionEndsTheProgramThroughTheSeam)
{
    RecordSessionLock lock;
    int ended = 0;
    // The hook counts the calls instead of ending the process.
    lock.endProgram = [&] { ++ended; };
    SessionLockRequest withoutProgram = request("ANNA", "pc1", annaStart);
    withoutProgram.bediener.clear(); // no operator and program: the procedure refuses
    EXPECT_FALSE(lock.Acquire(t.db(), withoutProgram));
    // The refusal calls the hook exactly once, after a single message.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(keys, QStringList{QStringLiteral("STABLE_2738")});
}

} // namespace
