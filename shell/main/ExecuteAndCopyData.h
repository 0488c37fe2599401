#pragma once
// Starting a program of the system with a text on its standard input and taking the last text it sent back
// through the exchange point of this process.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

namespace vamo::ipc {
class TAppCopyData;
}

namespace vamo::shell {

// Waits until the process has ended; meanwhile the program's windows keep painting and texts of other processes
// arrive, but no input is processed.
void WaitForProcessWithMessages(QProcess& process);

// Starts the program directly (no shell) in `workingFolder` with `text` on its standard input. With `wait` it waits
// for the end and returns the exit code (-1 when it cannot be read); without, it returns 0 once started. -1 and
// `reply` unchanged when the start fails (`started` tells the two -1 apart). Otherwise `reply` is the last text the
// program sent to `exchange` while it ran (empty when none).
int ExecuteAndCopyData(vamo::ipc::TAppCopyData& exchange, const QString& program, const QStringList& arguments,
                       const QString& workingFolder, const QByteArray& text, bool wait, QByteArray& reply,
                       bool* started = nullptr);

} // namespace vamo::shell
