// The sole-operator test of the closings on the test server, with one operator's two programs on one computer: the
// end of one (logged off or killed) leaves the other logged on, and another operator's closing is refused until the
// other program ends too.
#include "postings/closing/SoleOperator.h"

#include "framework/table/Locking.h"
#include "tests/LogonChild.h"
#include "tests/client/ClientDb.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace vamo::test;
using vamo::postings::closing::otherSessionLines;
using vamo::table::LockIdentity;
using vamo::table::RecordLocker;
using vamo::table::callLockProcedure;
using vamo::table::sessionDatei;

namespace {

// Both programs of the operator under test log on with neuOnWs9, so the server sees one operator
// on one computer twice; meierOnWs2 is the operator on another computer whose closing asks about
// the others.
const LockIdentity neuOnWs9{QStringLiteral("NEU_VAMO"), QStringLiteral("NEU"), QStringLiteral("ws9"),
                            QDateTime(QDate(2026, 3, 2), QTime(8, 0))};
const LockIdentity meierOnWs2{QStringLiteral("MEIER_VAMO"), QStringLiteral("MEIER"), QStringLiteral("ws2"),
                              QDateTime(QDate(2026, 3, 2), QTime(7, 30))};

// Counts the database's user connections, leaving out the server's own (MON$SYSTEM_FLAG = 0), so
// that the end of the killed child's connection can be seen from another connection.
int userAttachments(TsDatabase& db)
{
    return db.SelectRow(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0")).value(0).toInt();
}

} // namespace

// Child process body: LoggedOnChild starts the test binary with this test's name, and the child
// keeps its logon until the parent kills it.
TEST(SoleOperatorServerChild, HoldsALogonUntilKilled)
{
    holdLogonUntilKilled();
}

TEST(SoleOperatorServer, AnotherOperatorsClosingIsRefusedWhileTheOperatorsOtherProgramRuns)
{
    const auto server = testServer();
    if (!server)
        GTEST_SKIP() << noServerReason();
    // The first pass ends the first program by unlocking its logon row, the second by killing its
    // process; each pass works on a fresh copy of the client template in its own temporary folder.
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "NEU's first program is killed" : "NEU's first program logs off");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("BRQ.GDB"));
        ASSERT_TRUE(QFile::copy(clientTemplatePath(), path));
        // The connection name is the server followed by the file path, so every connection in the
        // pass opens the same copied database on the server.
        const QString name = server->server + u':' + path;
        TsDatabase meier;
        meier.Open(name, server->params());
        // meierOnWs2 logs on first; its logon row stands for the operator whose closing asks about
        // everyone else.
        ASSERT_EQ(callLockProcedure(meier, sessionDatei, QStringLiteral("MEIER"), meierOnWs2, true).errCode, 0);
        const QString key = QStringLiteral("kmonatab_81");
        // otherSessionLines gives one such line per logon row of another operator, which is why
        // the expectations below are built as sums of this line.
        const QStringList neuLine{QStringLiteral("\"NEU_VAMO\"\t seit 02.03.2026 08:00:00 an Rechner \"ws9\"\r\n")};

        // NEU's first program, then the second on the same computer.
        std::unique_ptr<LoggedOnChild> firstChild;
        TsDatabase first;
        std::unique_ptr<RecordLocker> firstLocker;
        // When killed, the first program runs in a child process that holds its logon; otherwise
        // it is a second connection in this process, which can log off cleanly.
        if (killed) {
            firstChild = std::make_unique<LoggedOnChild>(
                QStringLiteral("SoleOperatorServerChild.HoldsALogonUntilKilled"), name, neuOnWs9);
            ASSERT_TRUE(firstChild->loggedOn()) << firstChild->output().toStdString();
        } else {
            first.Open(name, server->params());
            firstLocker = std::make_unique<RecordLocker>(first, neuOnWs9);
            ASSERT_TRUE(firstLocker->LockRecord(sessionDatei, QStringLiteral("NEU")));
        }
        TsDatabase second;
        second.Open(name, server->params());
        RecordLocker secondLocker(second, neuOnWs9);
        ASSERT_TRUE(secondLocker.LockRecord(sessionDatei, QStringLiteral("NEU")));
        // Both programs hold a logon row of their own, so the list shows the same line twice, not
        // once per operator.
        EXPECT_EQ(otherSessionLines(meier, meierOnWs2.bedProg, key), neuLine + neuLine);

        // Firma › Ende in the first program, or its death (once the server has noticed it).
        if (killed) {
            // The count is taken before the kill, so the wait below can look for exactly one
            // connection fewer.
            const int before = userAttachments(meier);
            firstChild->kill();
            // The server drops the killed child's connection only once it notices it, and the
            // check afterwards means something only after that; pollUntil waits for the drop.
            ASSERT_TRUE(pollUntil([&] { return userAttachments(meier) == before - 1; }));
        } else {
            ASSERT_TRUE(firstLocker->UnlockRecord(sessionDatei, QStringLiteral("NEU")));
        }
        EXPECT_EQ(otherSessionLines(meier, meierOnWs2.bedProg, key), neuLine)
            << "MEIER's closing is refused while NEU's second program runs";
        // Reads on the second program's own connection (current_connection) that its logon row
        // under '$BEDIENER$' survived the end of the first.
        EXPECT_EQ(second.SelectRow(QStringLiteral("select count(*) from LOCKING where DATEI = '$BEDIENER$' and "
                                                  "VERBINDUNG = current_connection"))
                      .value(0)
                      .toInt(),
                  1)
            << "the running program keeps its logon row";

        // Once the second program logs off too, no row of the operator under test is left and the
        // list comes back empty.
        ASSERT_TRUE(secondLocker.UnlockRecord(sessionDatei, QStringLiteral("NEU")));
        EXPECT_TRUE(otherSessionLines(meier, meierOnWs2.bedProg, key).isEmpty());
    }
}
