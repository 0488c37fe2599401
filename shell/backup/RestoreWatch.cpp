#include "shell/backup/RestoreWatch.h"

#include "framework/core/Codec.h"
#include "framework/db/TsService.h"
#include "admin/restore/RestoreMark.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>

namespace vamo::shell::backup {

namespace {

const QByteArray kEnded = QByteArrayLiteral("Ende\r\n");
const QString kFileKey = QStringLiteral("Datei=");

} // namespace

RestoreWatch::RestoreWatch(QString program) : program_(std::move(program)) {}

RestoreWatch::~RestoreWatch()
{
    finish();
}

bool RestoreWatch::start(const BackupRequest& request, const QStringList& unfinishedFiles)
{
    process_ = std::make_unique<QProcess>();
    // The watcher outlives a killed backup program: it writes nowhere that program would have read.
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->start(program_, {QString::fromLatin1(kWatchRestore)});
    if (!process_->waitForStarted()) {
        process_.reset();
        return false;
    }
    QStringList lines{QStringLiteral("Start=Restore"), QStringLiteral("DatabaseName=") + request.databaseName,
                      QStringLiteral("DBUserName=") + request.dbUserName,
                      QStringLiteral("DBPassword=") + request.dbPassword};
    for (const QString& file : unfinishedFiles)
        lines << kFileKey + file;
    QByteArray block;
    for (const QString& line : lines)
        block += codec::toWin1252(line) + "\r\n";
    process_->write(block);
    process_->waitForBytesWritten();
    return true;
}

void RestoreWatch::finish()
{
    if (!process_)
        return;
    process_->write(kEnded);
    process_->waitForBytesWritten();
    process_->closeWriteChannel();
    process_->waitForFinished(30000);
    process_.reset();
}

int runRestoreWatch()
{
    // Standard input ends when the backup program closes it or dies.
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    QByteArray block;
    for (;;) {
        const QByteArray piece = in.read(4096);
        if (piece.isEmpty())
            break;
        block += piece;
    }
    if (block.endsWith(kEnded))
        return 0;
    const auto request = parseBackupRequest({QStringLiteral("START_RESTORE")}, block);
    if (!request || request->databaseName.isEmpty())
        return 1;
    // The engine may still hold the database for the program that died (its files, a service of the server
    // finishing): tried again for a while.
    QElapsedTimer waited;
    waited.start();
    // A database on this computer: the restore's mark names its files, and goes once the database is back.
    const QString here = vamo::restore::databaseFileHere(request->databaseName);
    if (!here.isEmpty() && QFile::exists(vamo::restore::restoreMarkFile(here))) {
        for (;;) {
            const vamo::restore::RestoreRecovery recovery =
                vamo::restore::recoverInterruptedRestore(request->databaseName, request->dbUserName, request->dbPassword);
            if ((!recovery.running && !recovery.failed) || waited.elapsed() > 60000)
                return 0;
            QThread::msleep(200);
        }
    }
    const DatabaseLocation location = locateDatabase(request->databaseName);
    for (;;) {
        try {
            TsService service;
            service.Attach(location.server, request->dbUserName, request->dbPassword);
            service.BringOnline(location.path);
            break;
        } catch (const std::exception&) {
            if (waited.elapsed() > 60000)
                break;
            QThread::msleep(200);
        }
    }
    for (const QString& line : codec::fromWin1252(block).split(QStringLiteral("\r\n")))
        if (line.startsWith(kFileKey))
            QFile::remove(line.mid(kFileKey.size()));
    return 0;
}

} // namespace vamo::shell::backup
