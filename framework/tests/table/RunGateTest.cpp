// The gate of a run that must have the client to itself, on two attachments of one database: while a run holds it,
// another program's logon is refused and told which run holds it and whose it is; a run sees a program that got
// past the gate; a gate or a logon row that no live attachment holds is free and goes when met.
#include "TableWriteSupport.h"

#include "framework/table/Locking.h"
#include "framework/table/RunGate.h"

using namespace vamo::test;
using vamo::table::LockIdentity;
using vamo::table::RecordLocker;
using vamo::table::RunGate;
using vamo::table::callLockProcedure;
using vamo::table::gateHeldByOther;
using vamo::table::loggedOnPrograms;
using vamo::table::runGateDatei;
using vamo::table::sessionDatei;

namespace {

const QString kRun = QStringLiteral("Monatsabschluss 03.2026");

class RunGateTest : public KstDatabase {
protected:
    int rows(const QString& where)
    {
        return count(QStringLiteral("select count(*) from LOCKING where ") + where);
    }
    // BERND logs on to `db` as the logon does; whether it was let in.
    bool logOn(TsDatabase& db)
    {
        RecordLocker locker(db, bernd);
        locker.endProgram = [] {};
        return locker.LockRecord(sessionDatei, bernd.bedname);
    }
};

TEST_F(RunGateTest, ALogonIsRefusedWhileAnotherProgramsRunHoldsTheGate)
{
    ScriptedAnswers messages;
    RunGate gate(t.db(), kRun, anna);
    ASSERT_TRUE(gate.take());
    EXPECT_EQ(rows(QStringLiteral("DATEI = '$ABSCHLUSS$'")), 1);

    EXPECT_FALSE(logOn(other));
    ASSERT_EQ(messages.shown().size(), 1u);
    const QString text = messages.shown()[0].text;
    for (const QString& part : {kRun, anna.bedProg, anna.rechner})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
    EXPECT_EQ(rows(QStringLiteral("DATEI = '$BEDIENER$'")), 0) << "the refused program keeps no logon row";

    // A second run is kept out as well, and holds nothing afterwards.
    RunGate second(other, QStringLiteral("Jahresabschluss 2026"), bernd);
    EXPECT_FALSE(second.take());
    ASSERT_TRUE(second.holder());
    EXPECT_EQ(second.holder()->run, kRun);
    EXPECT_EQ(rows(QStringLiteral("DATEI = '$ABSCHLUSS$'")), 1);

    // The run's own program is not kept out by its own gate.
    EXPECT_FALSE(gateHeldByOther(t.db()));
    EXPECT_TRUE(gate.lostBecause().isEmpty());

    gate.release();
    EXPECT_TRUE(logOn(other));
    EXPECT_EQ(rows(QStringLiteral("DATEI = '$BEDIENER$'")), 1);
}

TEST_F(RunGateTest, TheRunSeesAProgramThatGotPastTheGateAndAGateThatWasRemoved)
{
    ScriptedAnswers messages;
    RunGate gate(t.db(), kRun, anna);
    ASSERT_TRUE(gate.take());
    // A logon whose first look came just before the gate was taken: its row stands beside the gate.
    ASSERT_EQ(callLockProcedure(other, sessionDatei, bernd.bedname, bernd, true).errCode, 0);
    const QString why = gate.lostBecause();
    EXPECT_TRUE(why.contains(QStringLiteral("BERND_VAMO an Rechner PC2"))) << why.toStdString();

    // Any further logon is refused; once that program is gone again the run is alone as it was.
    EXPECT_FALSE(logOn(other));
    callLockProcedure(other, sessionDatei, bernd.bedname, bernd, false);
    EXPECT_EQ(rows(QStringLiteral("DATEI = '$BEDIENER$'")), 0);
    EXPECT_TRUE(gate.lostBecause().isEmpty());

    // A gate taken away is no gate.
    other.ExecuteImmediate(QStringLiteral("delete from LOCKING where DATEI = '$ABSCHLUSS$'"));
    EXPECT_FALSE(gate.lostBecause().isEmpty());
}

TEST_F(RunGateTest, TheGateOfAnEndedRunIsFree)
{
    ScriptedAnswers messages;
    {
        TsDatabase killed;
        killed.Open(t.path(), embeddedParams());
        RunGate gate(killed, kRun, anna);
        ASSERT_TRUE(gate.take());
        // The run's attachment ends without letting go of the gate, as a killed program's does.
        killed.Close();
    }
    EXPECT_EQ(rows(QStringLiteral("DATEI = '$ABSCHLUSS$'")), 1);
    EXPECT_FALSE(gateHeldByOther(other));
    EXPECT_TRUE(logOn(other));
    EXPECT_TRUE(messages.shown().empty());
    // The next run takes the gate and tidies the ended one away.
    RunGate next(t.db(), kRun, anna);
    EXPECT_TRUE(next.take());
    EXPECT_EQ(rows(QStringLiteral("DATEI = '$ABSCHLUSS$'")), 1);
}

// Rows stored before rows named their attachment: nothing ties them to a running program.
TEST_F(RunGateTest, RowsWithoutAnAttachmentAreStaleAndGoWhenMet)
{
    ScriptedAnswers messages;
    const QString insert = QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER) values ('%1', '%2', "
                                          "'%3', '%4')");
    t.db().ExecuteImmediate(insert.arg(sessionDatei, QStringLiteral("HUBER_VAMO"), QStringLiteral("HUBER_VAMO"),
                                       QStringLiteral("PC3")));
    t.db().ExecuteImmediate(insert.arg(sessionDatei, bernd.bedProg, bernd.bedProg, QStringLiteral("PC7")));
    t.db().ExecuteImmediate(insert.arg(QStringLiteral("KST"), QStringLiteral("100"), QStringLiteral("HUBER_VAMO"),
                                       QStringLiteral("PC3")));
    EXPECT_TRUE(loggedOnPrograms(t.db()).empty());

    // BERND logs on at PC2 though an old row names him on PC7; the lock of KST 100 is free.
    EXPECT_TRUE(logOn(other));
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(callLockProcedure(other, QStringLiteral("KST"), QStringLiteral("100"), bernd, true).errCode, 0);
    ASSERT_EQ(loggedOnPrograms(t.db()).size(), 1u);
    EXPECT_EQ(loggedOnPrograms(t.db())[0].rechner, QStringLiteral("PC2"));

    // The tidying of stale rows removes the rest.
    vamo::table::clearStaleLocks(t.db());
    EXPECT_EQ(rows(QStringLiteral("VERBINDUNG is null")), 0);
    EXPECT_EQ(rows(QStringLiteral("1 = 1")), 2);
}

} // namespace
