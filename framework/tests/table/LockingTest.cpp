/*
 * Checks record and session locking, through callLockProcedure and RecordLocker, on a temporary
 * database that holds the locking schema. The fixture opens a second attachment, `other`, that
 * acts as another operator's connection, and rows() counts what is left in LOCKING.
 * ScriptedMessages replaces the message seam: it records each request and answers from a script.
 * The tests cover reply codes, the session rows of operators and programs, refusal texts, taking
 * over a session after two Yes answers, logout, a missing permission, and two threads locking the
 * same rows at once.
 */
#include "framework/table/Locking.h"

#include "LockingSchema.h"
#include "framework/core/MessageDialog.h"
#include "tests/DbFixture.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace vamo::table;
using vamo::test::TempDatabase;

namespace {

// Fixed start times let tests compare a reply's since exactly with the holder's start.
const QDateTime annaStart(QDate(2024, 3, 1), QTime(8, 15, 30));
const QDateTime berndStart(QDate(2024, 3, 1), QTime(9, 0, 0));
const LockIdentity anna{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("PC1"), annaStart};
const LockIdentity bernd{QStringLiteral("BERND_VAMO"), QStringLiteral("BERND"), QStringLiteral("PC2"), berndStart};
// The same operator and program on another computer.
const LockIdentity annaElsewhere{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("PC9"),
                                 QDateTime(QDate(2024, 3, 2), QTime(7, 0))};

// Records the messages and answers them from a script (Yes when the script is used up).
struct ScriptedMessages {
    // An empty script answers Yes to every message.
    explicit ScriptedMessages(std::vector<int> answers = {}) : answers_(std::move(answers))
    {
        // The lambda captures this, so the destructor must clear the seam before the object goes
        // away; instances are therefore used one after another, as in the scoped blocks below.
        setMessageSeam([this](const MessageRequest& r) {
            shown.push_back(r);
            // Answers are used in order, one per message shown.
            if (next_ < answers_.size())
                return answers_[next_++];
            return int(mrYes);
        });
    }
    ~ScriptedMessages() { setMessageSeam({}); }
    std::vector<MessageRequest> shown;

private:
    std::vector<int> answers_;
    size_t next_ = 0;
};

class Locking : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The schema is created through t before `other` opens the same file, so the second
        // attachment finds LOCKING; locks taken through `other` belong to a connection of their
        // own.
        vamo::test::createLockingSchema(t.db());
        other.Open(t.path(), vamo::test::embeddedParams());
    }

    // The default "1=1" counts all rows; where is appended to the query as SQL text.
    int rows(const QString& where = QStringLiteral("1=1"))
    {
        return t.db().SelectRow(QStringLiteral("select count(*) from LOCKING where ") + where).value(0).toInt();
    }

    TempDatabase t;
    TsDatabase other; // the second operator's attachment
};

TEST_F(Locking, ProcedureAnswersByTheContract)
{
    struct Step {
        TsDatabase* db;
        LockIdentity who;
        QString datei;
        QString ref;
        bool lock;
        int code;
        QString holder; // expected ABediener for code 3
    };
    TsDatabase& a = t.db();
    // Trace of the rows: step 0 adds KST/100 for anna, step 2 adds none, and steps 3 and 4 add
    // bernd's KST/101 and KTR/100, making 3. Step 6 removes anna's row, leaving 2, and step 8
    // gives KST/100 to bernd, making 3. Steps 9 and 10 (empty identity, empty table name) get code
    // 2 and add nothing.
    const std::vector<Step> steps = {
        {&a, anna, QStringLiteral("KST"), QStringLiteral("100"), true, 0, {}},
        {&other, bernd, QStringLiteral("KST"), QStringLiteral("100"), true, 3, QStringLiteral("ANNA_VAMO")},
        {&a, anna, QStringLiteral("kst"), QStringLiteral("100"), true, 0, {}}, // again, table name in any case
        {&other, bernd, QStringLiteral("KST"), QStringLiteral("101"), true, 0, {}}, // another row is free
        {&other, bernd, QStringLiteral("KTR"), QStringLiteral("100"), true, 0, {}}, // same reference, other table
        {&other, bernd, QStringLiteral("KST"), QStringLiteral("100"), false, 4, {}}, // not his to remove
        {&a, anna, QStringLiteral("KST"), QStringLiteral("100"), false, 0, {}},
        {&a, anna, QStringLiteral("KST"), QStringLiteral("100"), false, 4, {}},
        {&other, bernd, QStringLiteral("KST"), QStringLiteral("100"), true, 0, {}},
        {&a, LockIdentity{}, QStringLiteral("KST"), QStringLiteral("100"), true, 2, {}},
        {&a, anna, QString(), QStringLiteral("100"), true, 2, {}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        // Each step runs on the attachment of its own operator; "step i" in the failure output
        // names the failing row of the table.
        const LockReply r = callLockProcedure(*s.db, s.datei, s.ref, s.who, s.lock);
        EXPECT_EQ(r.errCode, s.code) << "step " << i;
        // Holder details are checked only for code 3; step 1 is the only such step, and its holder
        // is anna, hence PC1 and annaStart.
        if (s.code == 3) {
            EXPECT_EQ(r.holder, s.holder) << "step " << i;
            EXPECT_EQ(r.computer, QStringLiteral("PC1"));
            EXPECT_EQ(r.since, annaStart);
        }
    }
    // The trace at the table gives KST/101, KTR/100 and bernd's KST/100.
    EXPECT_EQ(rows(), 3);
}

TEST_F(Locking, SessionRowCarriesOperatorAndProgramAndItsStart)
{
    LockReply r = callLockProcedure(t.db(), sessionDatei, QStringLiteral("ANNA"), anna, true);
    ASSERT_EQ(r.errCode, 0);
    EXPECT_EQ(r.since, annaStart);
    // The session row is expected under DATEI '$BEDIENER$', with REFERENZ and BEDIENER both the
    // program identity, not the short name "ANNA" passed as the reference.
    const QVariantList row = t.db().SelectRow(
        QStringLiteral("select REFERENZ, BEDIENER, RECHNER, DATUM from LOCKING where DATEI = '$BEDIENER$'"));
    ASSERT_EQ(row.size(), 4);
    EXPECT_EQ(row[0].toString(), QStringLiteral("ANNA_VAMO"));
    EXPECT_EQ(row[1].toString(), QStringLiteral("ANNA_VAMO"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("PC1"));
    // The unique index keeps a second row of the same session of one program out, whoever writes it.
    EXPECT_THROW(t.db().ExecuteImmediate(QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, VERBINDUNG) "
                                                        "values ('$BEDIENER$', 'ANNA_VAMO', 'X', current_connection)")),
                 EDatabaseError);

    // The same operator on another computer is told where the session runs.
    r = callLockProcedure(other, sessionDatei, QStringLiteral("ANNA"), annaElsewhere, true);
    // The same operator and program on another computer gets code 1, with the computer and start
    // of the running session.
    EXPECT_EQ(r.errCode, 1);
    EXPECT_EQ(r.computer, QStringLiteral("PC1"));
    EXPECT_EQ(r.since, annaStart);

    // A second program of the operator on the same computer has a logon row of its own, with its own start.
    LockIdentity later = anna;
    // A later start on the same computer counts as another program, so a second row for ANNA_VAMO
    // on PC1 is accepted.
    later.startDatum = annaStart.addSecs(3600);
    r = callLockProcedure(other, sessionDatei, QStringLiteral("ANNA"), later, true);
    EXPECT_EQ(r.errCode, 0);
    EXPECT_EQ(r.since, later.startDatum);
    EXPECT_EQ(rows(QStringLiteral("DATEI = '$BEDIENER$' and REFERENZ = 'ANNA_VAMO' and RECHNER = 'PC1'")), 2);

    // Another operator has a session of his own.
    EXPECT_EQ(callLockProcedure(other, sessionDatei, QStringLiteral("BERND"), bernd, true).errCode, 0);
    // Three session rows: anna's two programs and bernd's.
    EXPECT_EQ(rows(QStringLiteral("DATEI = '$BEDIENER$'")), 3);
}

TEST_F(Locking, LockRefusedWithTheHoldersDetailsAndCancelReleases)
{
    // Both lockers share one ScriptedMessages that answers Yes, so only refusals show up in
    // messages.shown.
    RecordLocker first(t.db(), anna);
    RecordLocker second(other, bernd);
    ScriptedMessages messages;

    ASSERT_TRUE(first.LockRecord(QStringLiteral("KST"), QStringLiteral("100")));
    EXPECT_EQ(first.lockReference(), QStringLiteral("100"));
    // A refused lock leaves lockReference empty and shows exactly one message with the holder, the
    // computer and lockTimeText of the start.
    EXPECT_FALSE(second.LockRecord(QStringLiteral("KST"), QStringLiteral("100")));
    EXPECT_TRUE(second.lockReference().isEmpty());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].key, QStringLiteral("STABLE_2734"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Datensatz von Bediener ANNA_VAMO \r\nauf Rechner PC1 \r\nseit ") +
                                          lockTimeText(annaStart) + QStringLiteral(" gesperrt"));

    // Cancelling the edit releases the lock: the other operator gets it, the first is refused now.
    ASSERT_TRUE(first.UnlockRecord(QStringLiteral("KST"), QStringLiteral("100")));
    EXPECT_TRUE(first.lockReference().isEmpty());
    // After the release, bernd wins the row; anna is refused until bernd unlocks it.
    EXPECT_TRUE(second.LockRecord(QStringLiteral("KST"), QStringLiteral("100")));
    EXPECT_FALSE(first.LockRecord(QStringLiteral("KST"), QStringLiteral("100")));
    EXPECT_TRUE(second.UnlockRecord(QStringLiteral("KST"), QStringLiteral("100")));
    EXPECT_TRUE(first.LockRecord(QStringLiteral("KST"), QStringLiteral("100")));

    // An empty reference needs no lock; a lock that is gone is told.
    EXPECT_TRUE(second.LockRecord(QStringLiteral("KST"), QString()));
    // Cleared so that only the message of the next unlock is counted.
    messages.shown.clear();
    // Unlocking a reference that was never locked returns false and shows its own message.
    EXPECT_FALSE(second.UnlockRecord(QStringLiteral("KST"), QStringLiteral("999")));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].key, QStringLiteral("STABLE_2778"));
}

TEST_F(Locking, OperatorActiveElsewhereIsThrownOutOnlyAfterTwoYes)
{
    // Anna's session and a record lock are taken directly on t, so LOCKING holds 2 rows before the
    // other computer tries.
    ASSERT_EQ(callLockProcedure(t.db(), sessionDatei, QStringLiteral("ANNA"), anna, true).errCode, 0);
    ASSERT_EQ(callLockProcedure(t.db(), QStringLiteral("KST"), QStringLiteral("100"), anna, true).errCode, 0);
    RecordLocker elsewhere(other, annaElsewhere);
    {
        // A first No ends the attempt after one message, which carries the caption LOGIN and the
        // holder's computer and start.
        ScriptedMessages no({mrNo});
        EXPECT_FALSE(elsewhere.LockRecord(sessionDatei, QStringLiteral("ANNA")));
        ASSERT_EQ(no.shown.size(), 1u);
        EXPECT_EQ(no.shown[0].key, QStringLiteral("STABLE_2723"));
        EXPECT_EQ(no.shown[0].caption, QStringLiteral("LOGIN"));
        EXPECT_TRUE(no.shown[0].text.startsWith(QStringLiteral("Bediener ANNA seit ") + lockTimeText(annaStart) +
                                                QStringLiteral(" auf dem Rechner PC1 aktiv.")));
    }
    {
        // Yes then No: a second question is asked, the attempt is still refused, and both of
        // anna's rows stay.
        ScriptedMessages yesNo({mrYes, mrNo});
        EXPECT_FALSE(elsewhere.LockRecord(sessionDatei, QStringLiteral("ANNA")));
        ASSERT_EQ(yesNo.shown.size(), 2u);
        EXPECT_EQ(yesNo.shown[1].key, QStringLiteral("STABLE_2726"));
        EXPECT_EQ(rows(), 2);
    }
    // Two Yes answers take over the session; the locker keeps annaElsewhere's start. LOCKING then
    // holds only the new session row from PC9, because the old session row and the KST lock are
    // removed.
    ScriptedMessages yesYes({mrYes, mrYes});
    EXPECT_TRUE(elsewhere.LockRecord(sessionDatei, QStringLiteral("ANNA")));
    EXPECT_EQ(elsewhere.identity().startDatum, annaElsewhere.startDatum);
    // The old session and its record lock are gone; the new session row is from the new computer.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(rows(QStringLiteral("RECHNER = 'PC9' and DATEI = '$BEDIENER$'")), 1);
}

TEST_F(Locking, LogoutRemovesTheOperatorsRowsOfThisComputerOnly)
{
    RecordLocker session(t.db(), anna);
    ScriptedMessages messages;
    // The default script would answer Yes, and the check at the end expects no message at all.
    ASSERT_TRUE(session.LockRecord(sessionDatei, QStringLiteral("ANNA")));
    ASSERT_EQ(callLockProcedure(t.db(), QStringLiteral("KST"), QStringLiteral("100"), anna, true).errCode, 0);
    ASSERT_EQ(callLockProcedure(t.db(), QStringLiteral("KTR"), QStringLiteral("7"), anna, true).errCode, 0);
    ASSERT_EQ(callLockProcedure(other, sessionDatei, QStringLiteral("BERND"), bernd, true).errCode, 0);
    ASSERT_EQ(callLockProcedure(other, QStringLiteral("KST"), QStringLiteral("200"), bernd, true).errCode, 0);

    // Releasing the session removes all three of anna's rows (session, KST/100, KTR/7), all from
    // PC1, while bernd's session and KST/200 stay.
    EXPECT_TRUE(session.UnlockRecord(sessionDatei, QStringLiteral("ANNA")));
    EXPECT_EQ(rows(QStringLiteral("BEDIENER = 'ANNA_VAMO'")), 0);
    EXPECT_EQ(rows(QStringLiteral("BEDIENER = 'BERND_VAMO'")), 2);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Locking, NoPermissionEndsTheProgramThroughTheSeam)
{
    // An empty identity is refused with code 2 (see the first test). The locker shows a message
    // and calls endProgram, replaced here so that the process keeps running; lock and unlock each
    // do this once, hence 2.
    RecordLocker locker(t.db(), LockIdentity{});
    int ended = 0;
    locker.endProgram = [&] { ++ended; };
    ScriptedMessages messages;
    EXPECT_FALSE(locker.LockRecord(QStringLiteral("KST"), QStringLiteral("1")));
    EXPECT_FALSE(locker.UnlockRecord(QStringLiteral("KST"), QStringLiteral("1")));
    EXPECT_EQ(ended, 2);
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_EQ(messages.shown[0].key, QStringLiteral("STABLE_2738"));
    EXPECT_EQ(messages.shown[1].key, QStringLiteral("STABLE_2780"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Keine Berechtigung. Programm wird beendet"));
}

// Two attachments in two threads lock the same rows at the same time: each row is granted exactly once and
// the refused caller learns who holds it.
TEST_F(Locking, ConcurrentCallersNeverShareALock)
{
    // Rows 0 to 39 are record locks; index count is the session row both sides ask for last.
    constexpr int count = 40;
    // replies[side][i] is that side's answer for row i, so both vectors line up by index.
    std::vector<LockReply> replies[2];
    std::latch start(2);
    std::latch done(2); // both attachments live until both are done: a row of an ended attachment would be free
    auto run = [&](int side) {
        // Each thread opens its own attachment, because the locks of one attachment are not
        // refused to itself.
        TsDatabase db;
        db.Open(t.path(), vamo::test::embeddedParams());
        const LockIdentity& who = side == 0 ? anna : bernd;
        // Both threads start their loops together, so their requests overlap.
        start.arrive_and_wait();
        for (int i = 0; i < count; ++i)
            replies[side].push_back(callLockProcedure(db, QStringLiteral("KST"), QString::number(i), who, true));
        // Side 0 asks as anna and side 1 as annaElsewhere, so the loser of the session row gets
        // code 1 rather than 3.
        replies[side].push_back(callLockProcedure(db, sessionDatei, QStringLiteral("ANNA"),
                                                  side == 0 ? anna : annaElsewhere, true));
        done.arrive_and_wait();
    };
    std::thread a(run, 0);
    std::thread b(run, 1);
    a.join();
    b.join();

    // The loop runs to count inclusive, so the session row is checked too.
    for (int i = 0; i <= count; ++i) {
        const LockReply& x = replies[0][size_t(i)];
        const LockReply& y = replies[1][size_t(i)];
        // Exactly one side must win each row; the loser gets 3 for a record and 1 for the session.
        const int refusal = i == count ? 1 : 3;
        ASSERT_TRUE((x.errCode == 0 && y.errCode == refusal) || (x.errCode == refusal && y.errCode == 0))
            << "row " << i << ": " << x.errCode << " " << y.errCode;
        const LockReply& refused = x.errCode == 0 ? y : x;
        // Side 0 is always anna; if side 1 won, its identity is annaElsewhere for the session row
        // and bernd otherwise.
        const LockIdentity& winner = x.errCode == 0 ? anna : (i == count ? annaElsewhere : bernd);
        EXPECT_EQ(refused.holder, winner.bedProg) << "row " << i;
        EXPECT_EQ(refused.computer, winner.rechner) << "row " << i;
        EXPECT_EQ(refused.since, winner.startDatum) << "row " << i;
    }
    // 40 record rows plus one session row, each granted once.
    EXPECT_EQ(rows(), count + 1);
}

} // namespace
