/*
 * Builds what is needed to start the backup program for a backup or restore, and runs it.
 * findBackupProgram locates the executable, backupArguments gives its command line and
 * backupParameterBlock the bytes for its standard input. Each builder reads its settings from the
 * TBasisDefs passed in, so they share no state. WaitingProcessRunner starts the program through
 * ExecuteAndCopyData, waits for its end and keeps the text it sent back as its reply.
 */
#include "shell/main/BackupStart.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/ipc/AppCopyData.h"
#include "shell/main/ExecuteAndCopyData.h"

#include <QFileInfo>

namespace vamo::shell {

std::optional<QString> findBackupProgram(const QString& programFolder)
{
    // "Backup" is tried before "Backup.exe". A folder or a non-executable file under the first
    // name falls through to the second.
    for (const char* name : {"Backup", "Backup.exe"}) {
        const auto file = vamo::paths::findNoCase(programFolder, QString::fromLatin1(name));
        if (file && QFileInfo(*file).isFile() && QFileInfo(*file).isExecutable())
            return file;
    }
    return std::nullopt;
}

QStringList backupArguments(BackupKind kind, TBasisDefs& defs, const QString& skinFile)
{
    // Each value follows its "=" directly inside one list entry, so a setting containing spaces
    // still stays a single argument.
    QStringList args{kind == BackupKind::Backup ? QStringLiteral("START_BACKUP") : QStringLiteral("START_RESTORE"),
                     QStringLiteral("Sprache=") + defs.GetValue(QStringLiteral("Sprache")),
                     QStringLiteral("Zoom=") + defs.GetValue(QStringLiteral("Zoom"))};
    // An empty skin file adds no Design argument at all, rather than "Design=" with nothing after
    // it.
    if (!skinFile.isEmpty())
        args << QStringLiteral("Design=") + skinFile;
    return args;
}

QByteArray backupParameterBlock(BackupKind kind, TBasisDefs& defs, const ConnectionInfo& connection)
{
    const QStringList lines{
        kind == BackupKind::Backup ? QStringLiteral("Start=Backup") : QStringLiteral("Start=Restore"),
        QStringLiteral("Bedname=") + defs.GetValue(QStringLiteral("BEDNAME")),
        QStringLiteral("ProgTitle=") + defs.GetValue(QStringLiteral("ProgTitle")),
        QStringLiteral("ProgName=VAMO"),
        QStringLiteral("Backup_Name=") + defs.GetValue(QStringLiteral("Backup_Name")),
        QStringLiteral("DatabaseName=") + connection.databaseName,
        QStringLiteral("DBUserName=") + connection.userName,
        QStringLiteral("DBPassword=") + connection.password,
        QStringLiteral("DBUNCPfad=") + defs.GetValue(QStringLiteral("DBUNCPfad")),
    };
    QByteArray block;
    for (const QString& line : lines)
        block += vamo::codec::toWin1252(line) + "\r\n";
    return block;
}

bool WaitingProcessRunner::runAndWait(const QString& program, const QStringList& arguments,
                                      const QString& workingFolder, const QByteArray& standardInput)
{
    // The exchange point lives while the program runs: it takes the program's result text.
    vamo::ipc::TAppCopyData exchange;
    bool started = false;
    // With wait set, this blocks until the program ends. The exit code is dropped and only the
    // start counts. reply_ is overwritten after a successful start and kept as before when the
    // start fails.
    ExecuteAndCopyData(exchange, program, arguments, workingFolder, standardInput, true, reply_, &started);
    return started;
}

} // namespace vamo::shell
