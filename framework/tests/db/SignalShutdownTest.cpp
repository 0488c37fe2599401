#include "framework/db/SignalShutdown.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <ibase.h>
#include <unistd.h>

namespace {

TEST(SignalShutdown, OnlyASignalIsRefusedAndReported)
{
    struct Case {
        int reason;
        int answer;
    };
    for (const Case c : {Case{fb_shutrsn_signal, 1}, Case{fb_shutrsn_app_stopped, 0}, Case{fb_shutrsn_exit_called, 0},
                         Case{fb_shutrsn_emergency, 0}}) {
        int called = 0;
        EXPECT_EQ(vamo::db::detail::signalShutdownAnswer(c.reason, [&] { ++called; }), c.answer) << c.reason;
        EXPECT_EQ(called, c.answer) << c.reason;
    }
}

// SIGTERM no longer takes the connections away unasked: the program hears of it and goes on running. Run in a
// child process of its own, since the signal goes to the whole process.
TEST(SignalShutdown, TermSignalReachesTheProgramInsteadOfEndingTheClientLibrary)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            vamo::test::TempDatabase attached; // the client library answers signals once it has attachments
            std::atomic<bool> heard{false};
            InstallSignalShutdown([&heard] { heard = true; });
            ::raise(SIGTERM);
            QDeadlineTimer deadline(20000);
            while (!heard && !deadline.hasExpired())
                QThread::msleep(10);
            const bool alive = attached.db().SelectRow(QStringLiteral("select 1 from rdb$database")).value(0).toInt() == 1;
            ::_exit(heard && alive ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
}

} // namespace
