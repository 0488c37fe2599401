/*
 * Runs the helper program copydata_child through ExecuteAndCopyData and checks the result code,
 * the started flag and the reply buffer in four cases. The cases are waiting with a listening
 * exchange, not waiting, a program that cannot start, and an exchange under a different name. Most
 * tests start the reply as "alt", so they can tell whether the call wrote, cleared or left it.
 */
#include "shell/main/ExecuteAndCopyData.h"

#include "framework/ipc/AppCopyData.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// The path rests on VAMO_BUILD_DIR; when that is unset the path starts at "/tests" and the child
// cannot be found.
QString childProgram() { return qEnvironmentVariable("VAMO_BUILD_DIR") + QStringLiteral("/tests/copydata/copydata_child"); }

TEST(ExecuteAndCopyData, ReplyIsTheChildsLastText)
{
    vamo::ipc::TAppCopyData exchange;
    ASSERT_TRUE(exchange.listening());
    QByteArray reply = "alt";
    bool started = false;
    const int code = ExecuteAndCopyData(exchange, childProgram(), {}, {}, "Start=Backup\r\n", true, reply, &started);
    EXPECT_TRUE(started);
    EXPECT_EQ(code, 0); // both texts were confirmed
    EXPECT_EQ(reply, QByteArray("zwei:Start=Backup\r\n"));
}

TEST(ExecuteAndCopyData, WithoutWaitingOnlyTheStartCounts)
{
    vamo::ipc::TAppCopyData exchange;
    QByteArray reply = "alt";
    bool started = false;
    // Without waiting, the result is 0 as soon as the child has started, and the old reply is
    // cleared rather than kept.
    EXPECT_EQ(ExecuteAndCopyData(exchange, childProgram(), {}, {}, "x", false, reply, &started), 0);
    EXPECT_TRUE(started);
    EXPECT_TRUE(reply.isEmpty()); // nothing has arrived yet
}

TEST(ExecuteAndCopyData, StartFailureLeavesTheReply)
{
    vamo::ipc::TAppCopyData exchange;
    QByteArray reply = "alt";
    bool started = true;
    // A program that does not exist gives -1, sets started to false and leaves the reply as it
    // was.
    EXPECT_EQ(ExecuteAndCopyData(exchange, QStringLiteral("/nicht/da/Backup"), {}, {}, {}, true, reply, &started), -1);
    EXPECT_FALSE(started);
    EXPECT_EQ(reply, QByteArray("alt"));
}

TEST(ExecuteAndCopyData, WithoutAnExchangePointTheChildStillRuns)
{
    // No point of this process: the child's texts are not confirmed, it ends with its own code.
    QByteArray reply;
    {
        vamo::ipc::TAppCopyData other(QStringLiteral("AppCopyDataFremd"));
        EXPECT_EQ(ExecuteAndCopyData(other, childProgram(), {}, {}, {}, true, reply), 3);
    }
    EXPECT_TRUE(reply.isEmpty());
}

} // namespace
