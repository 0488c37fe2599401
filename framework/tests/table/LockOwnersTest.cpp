// Whose LOCKING rows are whose: a program's logout ends only its own rows, a cancel in one window leaves another
// window's lock alone, a program notices when its logon row is gone, rows of a program that ended without logging
// off (its attachment gone) are free to the next one who meets them, and a delete leaves no write transaction open.
#include "TableWriteSupport.h"

#include "framework/table/Locking.h"
#include "tests/KillRunner.h"
#include "tests/OpenTransactions.h"

#include <QElapsedTimer>
#include <QThread>

using namespace vamo::test;
using vamo::table::LockIdentity;
using vamo::table::LockResult;
using vamo::table::callLockProcedure;
using vamo::table::sessionDatei;

namespace {

// ANNA's program that started elsewhere after throwing out the one on PC1.
const LockIdentity annaOnPc9{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("PC9"),
                                 QDateTime(QDate(2024, 3, 2), QTime(7, 0))};

class LockOwners : public KstDatabase {
protected:
    void SetUp() override
    {
        KstDatabase::SetUp();
        for (const char* name : {"Bedname", "BED_PROG", "RechnerName", "STARTDATUM", "SITZUNG"})
            saved_.emplace_back(QString::fromLatin1(name), BasisDefs().GetValue(QString::fromLatin1(name)));
        t.db().ExecuteImmediate(QStringLiteral(
            "insert into USERTABLE (PROGRAMM, BEDIENERNR, BEDIENERNAME, GRUPPE) values ('VAMO', 'ANNA', 'Anna', 'G')"));
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            BasisDefs().SetValue(name, value);
        KstDatabase::TearDown();
    }
    int locks(const QString& where = QStringLiteral("1=1"))
    {
        return count(QStringLiteral("select count(*) from LOCKING where ") + where);
    }
    void edit(TsTable& table, int row, const QString& text)
    {
        ASSERT_TRUE(table.Locate(QStringLiteral("KSTNR"), row));
        table.Edit();
        table.FieldByName("BEZEICH1").SetAsString(text);
    }
    std::vector<std::pair<QString, QString>> saved_;
};

// Two programs of one operator on two computers (the second threw the first out): the end of the first removes
// its own record locks, never the second's logon row and locks.
TEST_F(LockOwners, AProgramsLogoutEndsOnlyTheRowsOfItsComputer)
{
    ScriptedAnswers messages;
    ASSERT_EQ(callLockProcedure(t.db(), QStringLiteral("KST"), QStringLiteral("100"), anna, true).errCode, 0);
    ASSERT_EQ(callLockProcedure(other, sessionDatei, QStringLiteral("ANNA"), annaOnPc9, true).errCode, 0);
    ASSERT_EQ(callLockProcedure(other, QStringLiteral("KST"), QStringLiteral("200"), annaOnPc9, true).errCode, 0);

    BasisDefs().SetValue(QStringLiteral("Bedname"), QStringLiteral("ANNA"));
    BasisDefs().SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ANNA_VAMO"));
    BasisDefs().SetValue(QStringLiteral("RechnerName"), QStringLiteral("PC1"));
    vamo::table::releaseOperatorSession(t.db());

    EXPECT_EQ(locks(QStringLiteral("RECHNER = 'PC1'")), 0);
    EXPECT_EQ(locks(QStringLiteral("RECHNER = 'PC9' and DATEI = '$BEDIENER$'")), 1);
    EXPECT_EQ(locks(QStringLiteral("RECHNER = 'PC9' and DATEI = 'KST' and REFERENZ = '200'")), 1);
}

// Two windows of one operator edit the same row: what one window does with its edit decides the other's save.
TEST_F(LockOwners, ACancelInOneWindowKeepsTheOtherWindowsLock)
{
    struct Case {
        const char* name;
        bool secondSaves;   // the second window saves (true) or cancels its edit
        bool firstIsStored; // the first window's save goes through
    };
    const Case cases[] = {
        {"the second window only cancels", false, true},
        {"the second window saves the row", true, false},
    };
    int row = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAnswers messages;
        TsTable first, second; // two windows of one program: one attachment
        openKst(first, t.db(), anna);
        openKst(second, t.db(), anna);
        edit(first, row, QStringLiteral("erstes Fenster"));
        edit(second, row, QStringLiteral("zweites Fenster"));
        EXPECT_EQ(locks(), 1);
        if (c.secondSaves)
            second.Post();
        else
            second.Cancel();
        if (c.firstIsStored) {
            EXPECT_EQ(locks(), 1);
            first.Post();
            EXPECT_EQ(kst(row, "BEZEICH1").value(0).toString(), "erstes Fenster");
            EXPECT_TRUE(messages.shown().empty());
        } else {
            EXPECT_THROW(first.Post(), EAbort);
            EXPECT_EQ(kst(row, "BEZEICH1").value(0).toString(), "zweites Fenster");
            EXPECT_EQ(messages.keys(), QStringList{QStringLiteral("STABLE_2779")});
        }
        EXPECT_EQ(locks(), 0);
        row += 10;
    }
}

// A program that watches its logon row notices at its next save that the row is gone: taken over from another
// computer or its operator deleted, it is told, logged off and stores nothing; gone otherwise, it registers again.
TEST_F(LockOwners, ASaveChecksThatTheLogonRowIsStillThisPrograms)
{
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        bool stored;
        QString message; // the key of what the operator is told
    };
    const std::vector<Case> cases = {
        {"the operator's other program on this computer logged on and off: this program's row stays",
         [this] {
             vamo::table::RecordLocker otherProgram(other, anna);
             ASSERT_TRUE(otherProgram.LockRecord(sessionDatei, QStringLiteral("ANNA")));
             EXPECT_EQ(locks(QStringLiteral("DATEI = '$BEDIENER$'")), 2);
             ASSERT_TRUE(otherProgram.UnlockRecord(sessionDatei, QStringLiteral("ANNA")));
             EXPECT_EQ(locks(QStringLiteral("DATEI = '$BEDIENER$'")), 1);
         },
         true, {}},
        {"the row went (removed by hand): it is taken again",
         [this] { other.ExecuteImmediate(QStringLiteral("delete from LOCKING where DATEI = '$BEDIENER$'")); }, true, {}},
        {"thrown out from another computer",
         [this] {
             vamo::table::deleteOperatorLocks(other, anna.bedProg);
             callLockProcedure(other, sessionDatei, QStringLiteral("ANNA"), annaOnPc9, true);
         },
         false, QStringLiteral("STABLE_2782")},
        {"the operator was deleted",
         [this] { other.ExecuteImmediate(QStringLiteral("delete from USERTABLE where BEDIENERNR = 'ANNA'")); },
         false, QStringLiteral("STABLE_2781")},
    };
    int row = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.db().ExecuteImmediate(QStringLiteral("delete from LOCKING"));
        t.db().ExecuteImmediate(QStringLiteral("update or insert into USERTABLE (PROGRAMM, BEDIENERNR, BEDIENERNAME, "
                                               "GRUPPE) values ('VAMO', 'ANNA', 'Anna', 'G') matching (PROGRAMM, BEDIENERNR)"));
        LockIdentity watched = anna;
        watched.watchSession = true;
        ASSERT_EQ(callLockProcedure(t.db(), sessionDatei, QStringLiteral("ANNA"), watched, true).errCode, 0);
        ScriptedAnswers messages;
        TsTable window;
        openKst(window, t.db(), watched);
        int ended = 0;
        window.OnEndProgram = [&] { ++ended; };
        edit(window, row, QStringLiteral("gespeichert?"));
        c.meanwhile();

        if (c.stored) {
            window.Post();
            EXPECT_EQ(kst(row, "BEZEICH1").value(0).toString(), "gespeichert?");
            EXPECT_EQ(locks(QStringLiteral("DATEI = '$BEDIENER$' and RECHNER = 'PC1'")), 1); // registered again
            EXPECT_TRUE(messages.shown().empty());
            EXPECT_EQ(ended, 0);
        } else {
            EXPECT_THROW(window.Post(), EAbort);
            EXPECT_EQ(kst(row, "BEZEICH1").value(0).toString(), QStringLiteral("Stelle %1").arg(row));
            EXPECT_EQ(window.State(), dsBrowse);
            EXPECT_EQ(messages.keys(), QStringList{c.message});
            EXPECT_EQ(ended, 1);
            // Logged off: nothing more is stored, and no lock is taken.
            EXPECT_THROW(window.Edit(), EAbort);
            EXPECT_EQ(locks(QStringLiteral("RECHNER = 'PC1'")), 0);
        }
        row += 10;
    }
}

// A program that ended without logging off leaves its logon row and record locks; once its attachment is gone they
// are free to the next operator who meets them, and the clearing of an operator's rows takes only ended ones.
TEST_F(LockOwners, RowsOfAnEndedAttachmentAreFree)
{
    ScriptedAnswers messages;
    {
        TsDatabase gone;
        gone.Open(t.path(), embeddedParams());
        ASSERT_EQ(callLockProcedure(gone, sessionDatei, QStringLiteral("BERND"), bernd, true).errCode, 0);
        ASSERT_EQ(callLockProcedure(gone, QStringLiteral("KST"), QStringLiteral("100"), bernd, true).errCode, 0);
        ASSERT_EQ(callLockProcedure(gone, QStringLiteral("KST"), QStringLiteral("110"), bernd, true).errCode, 0);
    } // closed without logout: the rows stay
    ASSERT_EQ(locks(QStringLiteral("BEDIENER = 'BERND_VAMO'")), 3);

    // The next operator to meet one of them takes the row; the ended program's other rows go with it.
    TsTable window;
    openKst(window, t.db(), anna);
    edit(window, 100, QStringLiteral("frei"));
    window.Post();
    EXPECT_EQ(kst(100, "BEZEICH1").value(0).toString(), "frei");
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(locks(QStringLiteral("BEDIENER = 'BERND_VAMO'")), 0);

    // Rows of a live attachment stay; an operator's ended rows are cleared on their own.
    ASSERT_EQ(callLockProcedure(other, QStringLiteral("KST"), QStringLiteral("120"), bernd, true).errCode, 0);
    {
        TsDatabase gone;
        gone.Open(t.path(), embeddedParams());
        ASSERT_EQ(callLockProcedure(gone, QStringLiteral("KST"), QStringLiteral("130"), anna, true).errCode, 0);
        ASSERT_EQ(callLockProcedure(gone, QStringLiteral("KST"), QStringLiteral("140"), bernd, true).errCode, 0);
    }
    vamo::table::clearStaleLocks(t.db(), QStringLiteral("BERND_VAMO"));
    EXPECT_EQ(locks(QStringLiteral("REFERENZ = '120'")), 1);
    EXPECT_EQ(locks(QStringLiteral("REFERENZ = '130'")), 1);
    EXPECT_EQ(locks(QStringLiteral("REFERENZ = '140'")), 0);
    vamo::table::clearStaleLocks(t.db());
    EXPECT_EQ(locks(), 1);

    // A program started again on the computer of an ended one continues its session and owns the row from now on.
    {
        TsDatabase gone;
        gone.Open(t.path(), embeddedParams());
        ASSERT_EQ(callLockProcedure(gone, sessionDatei, QStringLiteral("ANNA"), anna, true).errCode, 0);
    }
    ASSERT_EQ(callLockProcedure(t.db(), sessionDatei, QStringLiteral("ANNA"), anna, true).errCode, 0);
    vamo::table::clearStaleLocks(other);
    EXPECT_EQ(locks(QStringLiteral("DATEI = '$BEDIENER$' and BEDIENER = 'ANNA_VAMO'")), 1);
}

// After a delete the table's attachment holds no write transaction: the oldest active transaction of the database
// moves on past it.
TEST_F(LockOwners, ADeleteLeavesNoWriteTransactionOpen)
{
    TsTable window;
    openKst(window, t.db(), anna);
    ASSERT_TRUE(window.Locate(QStringLiteral("KSTNR"), 150));
    window.Delete();
    EXPECT_EQ(kst(150, "count(*)").value(0).toInt(), 0);
    const qint64 att = attachmentId(t.db());
    EXPECT_EQ(openWriteTransactions(other, att), 0);
    const qint64 next = other.SelectRow(QStringLiteral("select mon$next_transaction from mon$database")).value(0).toLongLong();
    for (int i = 0; i < 3; ++i)
        other.ExecuteImmediate(QStringLiteral("update KST set BEZEICH2 = 'x' where KSTNR = 100"));
    const qint64 oldestActive =
        other.SelectRow(QStringLiteral("select mon$oldest_active from mon$database")).value(0).toLongLong();
    EXPECT_GE(oldestActive, next);
    window.Close();
}

// --- a killed program

// In the child: takes a logon row and a record lock on the server database and waits to be killed.
TEST(LockOwnersChild, HoldsALockUntilKilled)
{
    if (killDatabase().isEmpty())
        GTEST_SKIP() << "runs as the child of LockOwnersServer";
    auto server = testServer();
    ASSERT_TRUE(server);
    TsDatabase db;
    db.Open(killDatabase(), server->params());
    ASSERT_EQ(callLockProcedure(db, sessionDatei, QStringLiteral("BERND"), bernd, true).errCode, 0);
    ASSERT_EQ(callLockProcedure(db, QStringLiteral("KST"), QStringLiteral("100"), bernd, true).errCode, 0);
    stopHere(QStringLiteral("locked"));
}

// A program killed while it holds a lock: the next operator who meets the row gets it, and the logon row goes too.
TEST(LockOwnersServer, AKilledProgramsLockIsFreedByTheNextWhoMeetsIt)
{
    auto server = testServer();
    if (!server)
        GTEST_SKIP() << noServerReason();
    ServerDatabase sdb(*server);
    createLockingSchema(sdb.db());
    const KilledChild child =
        killChildWhen(QStringLiteral("LockOwnersChild.HoldsALockUntilKilled"),
                      {{QString::fromLatin1(kKillDatabase), sdb.name()}, {QString::fromLatin1(kKillPoint), "locked"}},
                      [](const QByteArray& out) { return out.contains("stopped\n"); });
    ASSERT_TRUE(child.reached) << child.output.toStdString();
    ASSERT_FALSE(child.endedByItself);
    auto rows = [&] { return sdb.db().SelectRow(QStringLiteral("select count(*) from LOCKING")).value(0).toInt(); };
    EXPECT_EQ(rows(), 2);

    // The server notices the lost connection at once or after a moment; until then the holder is named.
    int code = -1;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
        const vamo::table::LockReply r = callLockProcedure(sdb.db(), QStringLiteral("KST"), QStringLiteral("100"), anna, true);
        code = r.errCode;
        if (code != int(LockResult::LockedByOther))
            break;
        EXPECT_EQ(r.holder, QStringLiteral("BERND_VAMO"));
        QThread::msleep(200);
    }
    EXPECT_EQ(code, int(LockResult::Done));
    EXPECT_EQ(rows(), 1); // ANNA's lock; the killed program's logon row went with its lock
}

} // namespace
