// The backup program beside vamo: backup and restore of the client database (shell/backup).
#include "shell/backup/BackupProgram.h"
#include "shell/backup/RestoreWatch.h"
#include "framework/core/FileVersion.h"
#include "framework/core/ProgramStart.h"

#include <QApplication>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

VAMO_VERSION_BLOCK("Backup", "Datensicherung BRQ-Kostenrechnung")

int main(int argc, char** argv)
{
    if (vamo::programs::asksForHelp(argc, argv))
        return vamo::programs::printUsage(vamo::shell::backup::kBackupUsage);
    // Whatever the starting program left open is closed first. A program on the embedded engine may hold its lock
    // files (the lock passes on with the descriptor): kept here, a watcher whose restore was killed would hold the
    // engine's start-up lock for good and wait for it itself, and every embedded program on the computer with it.
    ::close_range(3, ~0U, 0);
    // Archives, safety copies and work files hold the whole client: never readable by other users of the
    // computer, not even while they are being written.
    ::umask(S_IRWXO);
    QApplication app(argc, argv);
    // Started by a restore as its watcher: reads its standard input itself, to the end.
    if (app.arguments().value(1) == QLatin1String(vamo::shell::backup::kWatchRestore))
        return vamo::shell::backup::runRestoreWatch();
    // The parameter block (with the database password) comes on standard input; a terminal gives none.
    QByteArray block;
    if (!::isatty(STDIN_FILENO)) {
        QFile in;
        if (in.open(stdin, QIODevice::ReadOnly))
            block = in.read(64 * 1024);
    }
    return vamo::shell::backup::runBackupProgram(app.arguments().mid(1), block);
}
