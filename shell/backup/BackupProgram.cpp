/*
 * Runs the backup program from its command line and the parameter block read from standard input.
 * The request is parsed first; a request that cannot be parsed, or has no DatabaseName, prints the
 * usage and ends with 64. With --no-dialog a BackupRun works at once and writes its progress to
 * standard output. Otherwise the BackupWindow proposes an archive, drawing on the last successful
 * archive kept in per-program settings, and performs the run. Either way the outcome text goes to
 * the parent through TAppCopyData before the exit code is returned.
 */
#include "shell/backup/BackupProgram.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/ipc/AppCopyData.h"
#include "shell/backup/BackupWindow.h"
#include "shell/design/SkinFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QWidget>
#include <cstdio>

namespace vamo::shell::backup {

namespace {

// Settings key under which a successful run's archive is kept, read back to propose the next one.
QString lastArchiveKey() { return QStringLiteral("Backup/LastArchive"); }

} // namespace

QByteArray outcomeText(bool ok, const QString& archive, const QString& message)
{
    QString text = message;
    // Line breaks become the two characters backslash and n, so the message stays on its single
    // Text= line; "a", a line break, "b" is sent as "Text=a\nb" with a literal backslash.
    text.replace(u'\n', QLatin1String("\\n"));
    return codec::toWin1252(QStringLiteral("Ergebnis=%1\r\nArchiv=%2\r\nText=%3\r\n")
                                .arg(ok ? QStringLiteral("OK") : QStringLiteral("Fehler"), archive, text));
}

void loadBackupLanguage(const BackupRequest& request, const QString& dataRoot)
{
    // Without Sprache= nothing is loaded and the built-in texts stay.
    if (request.language.isEmpty())
        return;
    // With ProgName empty and Sprache=EN the file is "VAMO.EN.TXT"; a name isSafeFileName rejects
    // leaves the language untouched.
    const QString progName = request.progName.isEmpty() ? QStringLiteral("VAMO") : request.progName;
    const QString name = progName + QLatin1Char('.') + request.language + QStringLiteral(".TXT");
    if (!vamo::paths::isSafeFileName(name))
        return;
    BasisDefs().SetValue(QStringLiteral("Sprache"), request.language);
    BasisDefs().SetLanguageFile(vamo::paths::join(vamo::paths::join(dataRoot, QStringLiteral("Sprachen")), name));
}

void applyBackupLook(QWidget& window, const BackupRequest& request, const QString& dataRoot)
{
    // Zoom scales the window's font point size: at Zoom=150 a 10 pt font becomes 15 pt.
    if (request.zoom != 100) {
        QFont font = window.font();
        font.setPointSizeF(font.pointSizeF() * request.zoom / 100.0);
        window.setFont(font);
    }
    const QString skinPath = resolveSkinFile(request.skinFile, dataRoot);
    // An empty skin path or an unreadable skin file leaves the window unstyled.
    if (skinPath.isEmpty())
        return;
    const auto skin = vamo::design::readSkinFile(skinPath);
    if (!skin)
        return;
    window.setStyleSheet(vamo::design::effectiveStyleSheet(*skin));
    // Only widgets that exist at this call are skinned, so it runs after the window is built and
    // before exec.
    for (QWidget* child : window.findChildren<QWidget*>())
        vamo::design::SK_DesignSkinControl(child, *skin);
}

const char* const kBackupUsage =
    "usage: Backup START_BACKUP|START_RESTORE [--archive FILE] [--no-dialog] [Sprache=<language>] [Zoom=<percent>]\n"
    "              [Design=\"<skin file>\"] < parameter block\n"
    "Backs up or restores the client database; the cost-accounting program starts it (Datensicherung,\n"
    "Datenrücksicherung). The parameter block on standard input gives the database and its login as Name=Value\n"
    "lines (DatabaseName, DBUserName, DBPassword, Bedname, ProgName, ProgTitle, Backup_Name, DBUNCPfad).\n"
    "  --archive FILE  the archive to write or to restore from\n"
    "  --no-dialog     runs at once without its window and prints its progress\n"
    "Exit code: 0 done, 1 failed, 2 cancelled, 64 wrong call.\n";

int runBackupProgram(const QStringList& arguments, const QByteArray& parameterBlock)
{
    const auto request = parseBackupRequest(arguments, parameterBlock);
    if (!request || request->databaseName.isEmpty()) {
        std::fputs(kBackupUsage, stderr);
        return 64;
    }
    const QString dataRoot = vamo::paths::dataRoot();
    loadBackupLanguage(*request, dataRoot);
    vamo::ipc::TAppCopyData exchange;
    QString archive;
    BackupOutcome outcome;
    if (request->noDialog) {
        // Without a window no remembered archive is consulted, so a restore without --archive gets
        // an empty archive name.
        archive = request->archive.isEmpty() ? proposedArchive(*request, {}, QDateTime::currentDateTime())
                                             : request->archive;
        // Each progress line is flushed at once so a caller reading standard output sees it as it
        // happens.
        BackupRun run(*request, [](const QString& line) {
            std::fprintf(stdout, "%s\n", qPrintable(line));
            std::fflush(stdout);
        });
        // The run is given this program's own executable path as WatchProgram.
        run.WatchProgram = QCoreApplication::applicationFilePath();
        outcome = request->kind == BackupKind::Restore ? run.restore(archive) : run.backup(archive);
    } else {
        // Settings are kept per ProgName (default VAMO) under "BRQ", in INI format in the user's
        // scope.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("BRQ"),
                           request->progName.isEmpty() ? QStringLiteral("VAMO") : request->progName);
        const QString proposal = request->archive.isEmpty()
            ? proposedArchive(*request, settings.value(lastArchiveKey()).toString(), QDateTime::currentDateTime())
            : request->archive;
        BackupWindow window(*request, proposal);
        window.setWatchProgram(QCoreApplication::applicationFilePath());
        applyBackupLook(window, *request, dataRoot);
        window.exec();
        // Closing the window without starting sends a failure with no archive and ends with 2, not
        // 1.
        if (!window.started()) {
            exchange.SendToParent(outcomeText(false, {}, QStringLiteral("Abgebrochen")));
            return 2;
        }
        archive = window.archive();
        outcome = window.outcome();
        // Only a successful run replaces the remembered archive.
        if (outcome.ok)
            settings.setValue(lastArchiveKey(), archive);
    }
    // Without a window a failure is also printed to standard error, besides the outcome sent to
    // the parent.
    if (request->noDialog && !outcome.ok)
        std::fprintf(stderr, "%s\n", qPrintable(outcome.message));
    exchange.SendToParent(outcomeText(outcome.ok, archive, outcome.message));
    return outcome.ok ? 0 : 1;
}

} // namespace vamo::shell::backup
