#include "shell/backup/BackupProgram.h"

#include "framework/core/Codec.h"
#include "framework/ipc/AppCopyData.h"
#include "shell/backup/BackupWindow.h"

#include <QDateTime>
#include <QSettings>
#include <cstdio>

namespace vamo::shell::backup {

namespace {

QString lastArchiveKey() { return QStringLiteral("Backup/LastArchive"); }

} // namespace

QByteArray outcomeText(bool ok, const QString& archive, const QString& message)
{
    QString text = message;
    text.replace(u'\n', QLatin1String("\\n"));
    return codec::toWin1252(QStringLiteral("Ergebnis=%1\r\nArchiv=%2\r\nText=%3\r\n")
                                .arg(ok ? QStringLiteral("OK") : QStringLiteral("Fehler"), archive, text));
}

int runBackupProgram(const QStringList& arguments, const QByteArray& parameterBlock)
{
    const auto request = parseBackupRequest(arguments, parameterBlock);
    if (!request || request->databaseName.isEmpty()) {
        std::fputs("Backup START_BACKUP|START_RESTORE [--archive FILE] [--no-dialog] < Parameterblock\n", stderr);
        return 64;
    }
    vamo::ipc::TAppCopyData exchange;
    QString archive;
    BackupOutcome outcome;
    if (request->noDialog) {
        archive = request->archive.isEmpty() ? proposedArchive(*request, {}, QDateTime::currentDateTime())
                                             : request->archive;
        BackupRun run(*request, [](const QString& line) { std::fprintf(stdout, "%s\n", qPrintable(line)); });
        outcome = request->kind == BackupKind::Restore ? run.restore(archive) : run.backup(archive);
    } else {
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("BRQ"),
                           request->progName.isEmpty() ? QStringLiteral("VAMO") : request->progName);
        const QString proposal = request->archive.isEmpty()
            ? proposedArchive(*request, settings.value(lastArchiveKey()).toString(), QDateTime::currentDateTime())
            : request->archive;
        BackupWindow window(*request, proposal);
        window.exec();
        if (!window.started()) {
            exchange.SendToParent(outcomeText(false, {}, QStringLiteral("Abgebrochen")));
            return 2;
        }
        archive = window.archive();
        outcome = window.outcome();
        if (outcome.ok)
            settings.setValue(lastArchiveKey(), archive);
    }
    if (request->noDialog && !outcome.ok)
        std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
    exchange.SendToParent(outcomeText(outcome.ok, archive, outcome.message));
    return outcome.ok ? 0 : 1;
}

} // namespace vamo::shell::backup
