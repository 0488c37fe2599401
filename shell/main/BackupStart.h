#pragma once
// Starting the backup program for a data backup or restore: the program beside the executable, its command
// line and the parameter block it reads from its standard input (the database user and password travel there,
// never on the command line).
#include "shell/dispatch/Placeholders.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class TBasisDefs;

namespace vamo::shell {

enum class BackupKind { Backup, Restore };

// The backup program in the program folder: "Backup" or "Backup.exe", found without regard to case; it must be
// an executable file.
std::optional<QString> findBackupProgram(const QString& programFolder);

// "START_BACKUP" or "START_RESTORE", then "Sprache=<Sprache>", "Zoom=<Zoom>" and, while a skin is active,
// "Design=<skin file>" (each one argument, so no quoting is needed).
QStringList backupArguments(BackupKind kind, TBasisDefs& defs, const QString& skinFile);

// The parameter block, lines ended by CR LF, windows-1252: Start, Bedname, ProgTitle, ProgName, Backup_Name,
// DatabaseName, DBUserName, DBPassword (plain), DBUNCPfad.
QByteArray backupParameterBlock(BackupKind kind, TBasisDefs& defs, const ConnectionInfo& connection);

// Runs a program and waits for its end; the bytes are its standard input.
class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // False when the program could not be started.
    virtual bool runAndWait(const QString& program, const QStringList& arguments, const QString& workingFolder,
                            const QByteArray& standardInput) = 0;
};

// Runs it through ExecuteAndCopyData; the program's windows keep painting while it waits, the caller disables
// its own input meanwhile. The last text the program sent back is kept as its reply.
class WaitingProcessRunner : public ProgramRunner {
public:
    bool runAndWait(const QString& program, const QStringList& arguments, const QString& workingFolder,
                    const QByteArray& standardInput) override;
    const QByteArray& reply() const { return reply_; }

private:
    QByteArray reply_;
};

} // namespace vamo::shell
