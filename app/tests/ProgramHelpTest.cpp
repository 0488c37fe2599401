// Every program answers --help with its usage on standard output and exit code 0, as a user starts it from a
// terminal: with a display and without one (no platform chosen, no DISPLAY, no WAYLAND_DISPLAY), where a program
// that created its windowing application first would abort.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace {

struct Program {
    const char* file;       // beside vamo in the build folder
    const char* usageNames; // what its usage line names
};

const Program kPrograms[] = {
    {"vamo", "usage: vamo"},
    {"vamokonv", "usage: vamokonv"},
    {"vamoclient", "usage: vamoclient"},
    {"Backup", "usage: Backup"},
};

struct HelpRun {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

HelpRun runHelp(const QString& program, bool withDisplay)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    if (withDisplay)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {QStringLiteral("--help")});
    HelpRun r;
    if (!p.waitForStarted() || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.crashed = true;
        return r;
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(ProgramHelp, EveryProgramPrintsItsUsageWithOrWithoutADisplay)
{
    const QString folder = qEnvironmentVariable("VAMO_BUILD_DIR") + QStringLiteral("/app/");
    for (const Program& program : kPrograms)
        for (const bool withDisplay : {false, true}) {
            const std::string where = std::string(program.file) + (withDisplay ? " (display)" : " (no display)");
            const HelpRun r = runHelp(folder + QString::fromLatin1(program.file), withDisplay);
            EXPECT_FALSE(r.crashed) << where << ": " << r.err.toStdString();
            EXPECT_EQ(r.exitCode, 0) << where << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(QString::fromLatin1(program.usageNames)))
                << where << ": " << r.out.toStdString();
        }
}

} // namespace
