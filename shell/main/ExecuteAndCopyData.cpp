/*
 * Starts a program with a text on its standard input and collects its reply from an exchange
 * point. ExecuteAndCopyData clears the received text, then either starts the program detached or
 * runs it as a QProcess and waits in WaitForProcessWithMessages. Finally it reads back whatever
 * text arrived at the exchange.
 */
#include "shell/main/ExecuteAndCopyData.h"

#include "framework/ipc/AppCopyData.h"
#include "shell/dispatch/SystemServices.h"

#include <QEventLoop>
#include <QProcess>

namespace vamo::shell {

void WaitForProcessWithMessages(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // An error ends the wait only when it leaves the process not running; an error while the
    // program still runs keeps waiting.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError) {
        if (process.state() == QProcess::NotRunning)
            loop.quit();
    });
    // Checked again after connecting, so a process that ended in between does not leave the loop
    // waiting for a finished signal already sent.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

int ExecuteAndCopyData(vamo::ipc::TAppCopyData& exchange, const QString& program, const QStringList& arguments,
                       const QString& workingFolder, const QByteArray& text, bool wait, QByteArray& reply,
                       bool* started)
{
    if (started)
        *started = false;
    // Cleared first so that a reply left from an earlier run is not taken for this one's.
    exchange.clearReceivedText();
    if (!wait) {
        DetachedProcessStarter starter;
        if (!starter.startDetached(program, arguments, workingFolder, text))
            return -1;
        if (started)
            *started = true;
        // Read right after the start, so it holds only what arrived by then.
        reply = exchange.receivedText();
        return 0;
    }
    QProcess process;
    SetUpProcess(process, program, arguments, workingFolder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted())
        return -1;
    if (started)
        *started = true;
    // The whole text is written and the channel closed, so the program sees the end of its input
    // after the block.
    process.write(text);
    process.closeWriteChannel();
    WaitForProcessWithMessages(process);
    reply = exchange.receivedText();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace vamo::shell
