#pragma once
// The kill tests of the importers and the jobs: a child process of the test binary runs one of its tests (the
// child side), prints how many records it has sent, and is killed (SIGKILL) once it has passed a mark.
#include "tests/KillRunner.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace vamo::exchange::test {

// The child side: prints "sent <n>" each time the records sent pass another thousand (`n` may be sampled: it
// need not pass every number).
class SentReporter {
public:
    void report(int n)
    {
        if (n < reported_ + 1000)
            return;
        reported_ = n / 1000 * 1000;
        std::printf("sent %d\n", n);
        std::fflush(stdout);
    }

private:
    int reported_ = 0;
};

// The child side at its end: a child that was not killed says so.
inline void childDone()
{
    std::fputs("done\n", stdout);
    std::fflush(stdout);
}

// Whether the output holds a line "sent <n>" with n at least `mark`.
inline bool sentAtLeast(const QByteArray& out, int mark)
{
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("sent ") && line.mid(5).toInt() >= mark)
            return true;
    return false;
}

// Runs the test `filter` of this binary as a child with the environment values, waits (four minutes at most)
// until it has printed "sent <n>" for n of at least `mark` and kills it. Fails when the mark never came or the
// child ended by itself.
inline void killChildAfter(const char* filter, const std::vector<std::pair<const char*, QString>>& environment, int mark)
{
    std::vector<std::pair<QString, QString>> values;
    for (const auto& [name, value] : environment)
        values.emplace_back(QString::fromLatin1(name), value);
    const vamo::test::KilledChild run = vamo::test::killChildWhen(
        QString::fromLatin1(filter), values, [mark](const QByteArray& out) { return sentAtLeast(out, mark); }, 240000);
    ASSERT_TRUE(run.reached) << run.output.toStdString();
    ASSERT_FALSE(run.endedByItself);
    EXPECT_FALSE(run.output.contains("done\n"));
}

} // namespace vamo::exchange::test
