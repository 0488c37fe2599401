// Two programs of one operator on one computer, on the test server: each has its own logon row and its own hold on
// a record lock; the logout or death (SIGKILL) of either leaves the other's row and hold, another operator still
// finds the record locked and the operator logged on, and who is logged on never counts a killed program.
#include "LockingSchema.h"
#include "framework/core/MessageDialog.h"
#include "framework/table/Locking.h"
#include "tests/LogonChild.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vamo::test;
using vamo::table::LockIdentity;
using vamo::table::LockResult;
using vamo::table::RecordLocker;
using vamo::table::callLockProcedure;
using vamo::table::loggedOnPrograms;
using vamo::table::sessionDatei;

namespace {

const LockIdentity neuOnWs9{QStringLiteral("NEU_VAMO"), QStringLiteral("NEU"), QStringLiteral("ws9"),
                            QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
const LockIdentity meierOnWs2{QStringLiteral("MEIER_VAMO"), QStringLiteral("MEIER"), QStringLiteral("ws2"),
                              QDateTime(QDate(2026, 3, 2), QTime(7, 30))};
const QString childTest = QStringLiteral("ProgramLogonRowsChild.HoldsALogonUntilKilled");

struct NoMessages {
    NoMessages()
    {
        setMessageSeam([this](const MessageRequest& r) {
            shown << r.key;
            return int(mrOk);
        });
    }
    ~NoMessages() { setMessageSeam({}); }
    QStringList shown;
};

// One of the operator's programs: its own connection in this process, or a child process.
struct Program {
    std::unique_ptr<TsDatabase> db;
    std::unique_ptr<RecordLocker> locker;
    std::unique_ptr<LoggedOnChild> child;

    void start(const TestServer& server, const QString& database, bool inChild)
    {
        if (inChild) {
            child = std::make_unique<LoggedOnChild>(childTest, database, neuOnWs9, QStringList{QStringLiteral("KST/100")});
            ASSERT_TRUE(child->loggedOn()) << child->output().toStdString();
            return;
        }
        db = std::make_unique<TsDatabase>();
        db->Open(database, server.params());
        locker = std::make_unique<RecordLocker>(*db, neuOnWs9);
        ASSERT_TRUE(locker->LockRecord(sessionDatei, QStringLiteral("NEU")));
        ASSERT_TRUE(locker->LockRecord(QStringLiteral("KST"), QStringLiteral("100")));
    }
    // Firma › Ende, or killed.
    void end()
    {
        if (child) {
            child->kill();
            return;
        }
        ASSERT_TRUE(locker->UnlockRecord(sessionDatei, QStringLiteral("NEU")));
        locker.reset();
        db.reset();
    }
};

} // namespace

TEST(ProgramLogonRowsChild, HoldsALogonUntilKilled)
{
    holdLogonUntilKilled();
}

TEST(ProgramLogonRows, EitherProgramsEndLeavesTheOthersLogonRowAndRecordLock)
{
    const auto server = testServer();
    if (!server)
        GTEST_SKIP() << noServerReason();
    struct Case {
        const char* name;
        bool firstInChild;  // the program that logs on first runs in a child process
        bool secondInChild; // the one that logs on second
        bool firstEnds;     // which of the two ends
    };
    const Case cases[] = {
        {"the first logs off", false, false, true},
        {"the second logs off", false, false, false},
        {"the first is killed", true, false, true},
        {"the second is killed", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoMessages messages;
        ServerDatabase sdb(*server);
        createLockingSchema(sdb.db());
        sdb.db().ExecuteImmediate(QStringLiteral(
            "insert into USERTABLE (PROGRAMM, BEDIENERNR, BEDIENERNAME, GRUPPE) values ('VAMO', 'NEU', 'Neu', 'G')"));
        TsDatabase meier; // another operator on another computer
        meier.Open(sdb.name(), server->params());
        ASSERT_EQ(callLockProcedure(meier, sessionDatei, QStringLiteral("MEIER"), meierOnWs2, true).errCode, 0);
        auto neuRows = [&](const char* datei) {
            return sdb.db()
                .SelectRow(QStringLiteral("select count(*) from LOCKING where BEDIENER = 'NEU_VAMO' and RECHNER = 'ws9' "
                                          "and DATEI = '%1'")
                               .arg(QLatin1String(datei)))
                .value(0)
                .toInt();
        };
        auto neuLoggedOn = [&] {
            int n = 0;
            for (const auto& p : loggedOnPrograms(meier))
                n += p.session == QLatin1String("NEU_VAMO") && p.rechner == QLatin1String("ws9");
            return n;
        };

        Program first, second;
        first.start(*server, sdb.name(), c.firstInChild);
        if (HasFatalFailure())
            return;
        second.start(*server, sdb.name(), c.secondInChild);
        if (HasFatalFailure())
            return;
        // Each program is counted and recorded: a logon row and a hold on the record lock of its own.
        EXPECT_EQ(neuRows("$BEDIENER$"), 2);
        EXPECT_EQ(neuRows("KST"), 2);
        EXPECT_EQ(neuLoggedOn(), 2);

        Program& ending = c.firstEnds ? first : second;
        Program& staying = c.firstEnds ? second : first;
        ending.end();
        if (ending.child) {
            EXPECT_TRUE(pollUntil([&] { return neuLoggedOn() == 1; })) << "a killed program is never logged on";
        }
        EXPECT_EQ(neuLoggedOn(), 1);

        // Another operator tidies away what killed programs left and meets the record: the running program keeps both.
        vamo::table::clearStaleLocks(meier);
        const vamo::table::LockReply refused = callLockProcedure(meier, QStringLiteral("KST"), QStringLiteral("100"),
                                                                 meierOnWs2, true);
        EXPECT_EQ(refused.errCode, int(LockResult::LockedByOther));
        EXPECT_EQ(refused.holder, QStringLiteral("NEU_VAMO"));
        EXPECT_EQ(neuRows("$BEDIENER$"), 1);
        EXPECT_EQ(neuRows("KST"), 1);
        EXPECT_EQ(neuLoggedOn(), 1);
        ASSERT_TRUE(staying.locker);
        EXPECT_TRUE(staying.locker->ConfirmLockHeld()) << "the running program may still save its row";
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(u' ').toStdString();

        // Its own end leaves nobody of the operator.
        staying.end();
        EXPECT_EQ(neuRows("$BEDIENER$") + neuRows("KST"), 0);
        EXPECT_EQ(neuLoggedOn(), 0);
    }
}

// Who is logged on, as the restore and the live update ask: a killed program is not, once the server has noticed;
// the asking connection's own row is left out, a second program of its operator counts.
TEST(ProgramLogonRows, WhoIsLoggedOnNeverCountsAKilledProgram)
{
    const auto server = testServer();
    if (!server)
        GTEST_SKIP() << noServerReason();
    ServerDatabase sdb(*server);
    createLockingSchema(sdb.db());
    TsDatabase meier;
    meier.Open(sdb.name(), server->params());
    ASSERT_EQ(callLockProcedure(meier, sessionDatei, QStringLiteral("MEIER"), meierOnWs2, true).errCode, 0);
    auto sessions = [&](TsDatabase& db) {
        QStringList out;
        for (const auto& p : loggedOnPrograms(db))
            out << p.session + u'@' + p.rechner;
        out.sort();
        return out;
    };
    EXPECT_TRUE(sessions(meier).isEmpty());

    LoggedOnChild neu(childTest, sdb.name(), neuOnWs9);
    ASSERT_TRUE(neu.loggedOn()) << neu.output().toStdString();
    TsDatabase meiersSecond;
    meiersSecond.Open(sdb.name(), server->params());
    ASSERT_EQ(callLockProcedure(meiersSecond, sessionDatei, QStringLiteral("MEIER"), meierOnWs2, true).errCode, 0);
    EXPECT_EQ(sessions(meier), (QStringList{QStringLiteral("MEIER_VAMO@ws2"), QStringLiteral("NEU_VAMO@ws9")}));
    EXPECT_EQ(sessions(sdb.db()).size(), 3); // a connection without a logon row (the restore's) sees all three

    neu.kill();
    EXPECT_TRUE(pollUntil([&] { return sessions(meier) == QStringList{QStringLiteral("MEIER_VAMO@ws2")}; }))
        << sessions(meier).join(u' ').toStdString();
    // Nothing was removed for that: the row of the killed program is still stored until someone tidies up.
    EXPECT_EQ(sdb.db().SelectRow(QStringLiteral("select count(*) from LOCKING where BEDIENER = 'NEU_VAMO'")).value(0).toInt(),
              1);
}
