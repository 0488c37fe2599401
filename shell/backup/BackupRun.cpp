#include "shell/backup/BackupRun.h"

#include "framework/table/Locking.h"

#include "admin/logon/ClientFile.h"
#include "admin/restore/RestoreMark.h"

#include "shell/backup/OtherAttachments.h"
#include "shell/backup/RestoreWatch.h"

#include "framework/core/ErrorText.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QSaveFile>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

namespace vamo::shell::backup {

BackupRun::BackupRun(const BackupRequest& request, TsService::ProgressLine progress)
    : request_(request), location_(locateDatabase(request.databaseName)), progress_(std::move(progress))
{
}

void BackupRun::attach(TsService& service) const
{
    service.Attach(location_.server, request_.dbUserName, request_.dbPassword);
}

void BackupRun::openDatabase(TsDatabase& db) const
{
    TsConnectParams params;
    params.user = request_.dbUserName;
    params.password = request_.dbPassword;
    db.Open(request_.databaseName, params);
}

QStringList BackupRun::loggedOnOperators() const
{
    TsDatabase db;
    openDatabase(db);
    // The programs still running: the row of one that was killed does not refuse the restore.
    QStringList out;
    for (const vamo::table::LoggedOnProgram& p : vamo::table::loggedOnPrograms(db))
        out << QStringLiteral("%1 an Rechner %2").arg(p.bediener.trimmed(), p.rechner.trimmed());
    out.sort();
    return out;
}

QStringList BackupRun::otherAttachments() const
{
    TsDatabase db;
    openDatabase(db);
    return backup::otherAttachments(db);
}

QString BackupRun::connectionName(const QString& path) const
{
    return location_.server.isEmpty() ? path : location_.server + u':' + path;
}

BackupOutcome BackupRun::backup(const QString& archive)
{
    try {
        TsService service;
        attach(service);
        if (location_.server.isEmpty()) {
            // The engine writes beside the archive; the archive appears only once it is complete, and a failed run
            // leaves neither a partial archive nor a lost earlier file of that name.
            const QString partial = archive + QStringLiteral(".unvollstaendig");
            QFile::remove(partial);
            try {
                service.Backup(location_.path, partial, progress_);
            } catch (...) {
                QFile::remove(partial);
                throw;
            }
            // The archive holds the whole client, the operators' password hashes included.
            if (!QFile::setPermissions(partial, vamo::logon::ClientFilePermissions)) {
                QFile::remove(partial);
                return {false, sTranslate(QStringLiteral("Die Archivdatei %1 kann nicht geschrieben werden:\n%2"), QStringLiteral("backup_111"))
                                   .arg(archive, QStringLiteral("chmod"))};
            }
            if ((QFile::exists(archive) && !QFile::remove(archive)) || !QFile::rename(partial, archive)) {
                QFile::remove(partial);
                return {false, sTranslate(QStringLiteral("Die Archivdatei %1 kann nicht geschrieben werden:\n%2"), QStringLiteral("backup_111"))
                                   .arg(archive, QStringLiteral("rename"))};
            }
        } else {
            // The database lies on another computer: its server sends the archive here, and the file appears
            // only once it is complete.
            QSaveFile file(archive);
            if (!file.open(QIODevice::WriteOnly))
                return {false, sTranslate(QStringLiteral("Die Archivdatei %1 kann nicht angelegt werden:\n%2"), QStringLiteral("backup_110"))
                                   .arg(archive, file.errorString())};
            if (!file.setPermissions(vamo::logon::ClientFilePermissions))
                return {false, sTranslate(QStringLiteral("Die Archivdatei %1 kann nicht angelegt werden:\n%2"), QStringLiteral("backup_110"))
                                   .arg(archive, file.errorString())};
            service.BackupToDevice(location_.path, file, progress_);
            if (!file.commit())
                return {false, sTranslate(QStringLiteral("Die Archivdatei %1 kann nicht geschrieben werden:\n%2"), QStringLiteral("backup_111"))
                                   .arg(archive, file.errorString())};
        }
        return {true, sTranslate(QStringLiteral("Die Datensicherung nach %1 ist abgeschlossen."), QStringLiteral("backup_112")).arg(archive)};
    } catch (const std::exception& e) {
        return {false, sTranslate(QStringLiteral("Die Datensicherung ist fehlgeschlagen:\n%1"), QStringLiteral("backup_113")).arg(errorText(e))};
    }
}

void BackupRun::restoreArchive(TsService& service, const QString& archive, const QString& target) const
{
    if (location_.server.isEmpty()) {
        service.Restore(archive, target, progress_);
        return;
    }
    // The archive lies on this computer; the database's server reads it through the service connection.
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(sTranslate(QStringLiteral("Die Archivdatei %1 kann nicht gelesen werden: %2"), QStringLiteral("backup_114"))
                                 .arg(archive, file.errorString()));
    service.RestoreFromDevice(file, target, progress_);
}

namespace {

BackupOutcome refusedWhileAttached(const QStringList& others)
{
    return {false, sTranslate(QStringLiteral("Die Rücksicherung ist nur möglich, wenn kein anderes Programm mit der "
                                             "Datenbank verbunden ist.\n\nVerbunden:\n%1"),
                              QStringLiteral("backup_130"))
                       .arg(others.join(u'\n'))};
}

BackupOutcome refusedInUse(const QString& why)
{
    return {false, sTranslate(QStringLiteral("Die Rücksicherung wurde nicht durchgeführt: ein anderes Programm hat sich "
                                             "während der Rücksicherung mit der Datenbank verbunden. Die Datenbank "
                                             "bleibt, wie sie war.\n%1"),
                              QStringLiteral("backup_147"))
                       .arg(why)};
}

} // namespace

BackupOutcome BackupRun::restore(const QString& archive)
{
    if (!QFile::exists(archive))
        return {false, sTranslate(QStringLiteral("Die Archivdatei %1 wurde nicht gefunden."), QStringLiteral("backup_117")).arg(archive)};
    // The mark beside the database tells a running restore from one that died: a restore left behind is cleared
    // up first, a running one refuses this one.
    QString recovered;
    std::optional<vamo::restore::RestoreMark> mark;
    if (filesReachableHere()) {
        const vamo::restore::RestoreRecovery recovery =
            vamo::restore::recoverInterruptedRestore(request_.databaseName, request_.dbUserName, request_.dbPassword);
        if (recovery.running)
            return {false, recovery.message};
        // A database that cannot be brought back is what this restore replaces: it goes on.
        recovered = recovery.message;
        if (!recovered.isEmpty() && progress_)
            progress_(recovered);
        try {
            mark = vamo::restore::RestoreMark::take(location_.path);
        } catch (const std::exception& e) {
            return {false, sTranslate(QStringLiteral("Die Rücksicherung kann nicht beginnen:\n%1"), QStringLiteral("backup_148"))
                               .arg(errorText(e))};
        }
        if (!mark)
            return {false, vamo::restore::restoreRunningText()};
    }
    mark_ = mark ? &*mark : nullptr;
    shutDown_ = false;
    leftShutDown_ = false;
    BackupOutcome outcome = restoreMarked(archive);
    mark_ = nullptr;
    // A database left shut down keeps the mark (unlocked once this program ends): the next logon or restore
    // brings it back.
    if (mark && !leftShutDown_)
        mark->remove();
    if (!recovered.isEmpty())
        outcome.message = recovered + QStringLiteral("\n\n") + outcome.message;
    return outcome;
}

void BackupRun::recordFiles() const
{
    if (!mark_)
        return;
    QStringList files;
    for (const QString& f : {work_, safety_})
        if (!f.isEmpty())
            files << f;
    mark_->record(files);
}

BackupOutcome BackupRun::restoreMarked(const QString& archive)
{
    QStringList operators;
    try {
        operators = loggedOnOperators();
    } catch (const std::exception& e) {
        BackupOutcome outcome = restoreWithoutSafetyCopy(archive, errorText(e));
        finishOnline(outcome);
        return outcome;
    }
    if (!operators.isEmpty())
        return {false, sTranslate(QStringLiteral("Die Rücksicherung ist nur möglich, wenn kein Bediener angemeldet ist.\n\n"
                                      "Angemeldete Bediener:\n%1"), QStringLiteral("backup_116"))
                           .arg(operators.join(u'\n'))};
    // A program attached without a logon row (or whose row is gone) would lose its work, or keep working on the
    // replaced file: the server's own list counts.
    try {
        if (const QStringList others = otherAttachments(); !others.isEmpty())
            return refusedWhileAttached(others);
    } catch (const std::exception& e) {
        return {false, sTranslate(QStringLiteral("Die Verbindungen zur Datenbank können nicht gelesen werden:\n%1"),
                                  QStringLiteral("backup_134"))
                           .arg(errorText(e))};
    }

    const QDateTime now = QDateTime::currentDateTime();
    safety_ = safetyArchive(location_.path, archive, now,
                            [this](const QString& n) { return filesReachableHere() && QFile::exists(n); });
    work_ = restoreWorkFile(location_.path, now);
    try {
        recordFiles();
    } catch (const std::exception& e) {
        return {false, sTranslate(QStringLiteral("Die Rücksicherung kann nicht beginnen:\n%1"), QStringLiteral("backup_148"))
                           .arg(errorText(e))};
    }
    // From the shutdown on, a death of this process must not leave the database shut down.
    std::optional<RestoreWatch> watch;
    if (!WatchProgram.isEmpty()) {
        watch.emplace(WatchProgram);
        watch->start(request_, filesReachableHere() ? QStringList{work_, safety_} : QStringList{});
    }
    // Nobody may log on between the check and the replace: the database is shut down to one attachment of the
    // owner, which the safety backup takes, and fully before the replace (replaceDatabase); brought back online
    // afterwards, whatever the outcome. Whoever attached since the check is not cut off: the restore is refused.
    try {
        TsService service;
        attach(service);
        service.ShutDown(location_.path, TsService::Shutdown::Single, TsService::Others::Refuse);
        shutDown_ = true;
    } catch (const std::exception& e) {
        try {
            if (const QStringList others = otherAttachments(); !others.isEmpty())
                return refusedWhileAttached(others);
        } catch (const std::exception&) {
        }
        return {false, sTranslate(QStringLiteral("Die Datenbank kann für die Rücksicherung nicht heruntergefahren werden:\n%1"),
                                  QStringLiteral("backup_128"))
                           .arg(errorText(e))};
    }
    BackupOutcome outcome = backUpAndReplace(archive);
    finishOnline(outcome);
    return outcome;
}

void BackupRun::finishOnline(BackupOutcome& outcome)
{
    if (!shutDown_)
        return;
    if (const QString failure = bringOnline(); !failure.isEmpty()) {
        leftShutDown_ = true;
        outcome.ok = false;
        outcome.message += QStringLiteral("\n\n") + failure;
    }
}

std::optional<BackupOutcome> BackupRun::shutDownFully(const QString& safety)
{
    try {
        TsService service;
        attach(service);
        service.ShutDown(location_.path, TsService::Shutdown::Full, TsService::Others::Refuse);
        shutDown_ = true;
        return std::nullopt;
    } catch (const EDatabaseError& e) {
        // A database that cannot be opened at all (the restore without a safety copy) has nobody in it.
        if (safety.isEmpty() && !TsService::RefusedWhileInUse(e))
            return std::nullopt;
        if (!safety.isEmpty() && filesReachableHere())
            QFile::remove(safety);
        return refusedInUse(errorText(e));
    }
}

BackupOutcome BackupRun::restoreWithoutSafetyCopy(const QString& archive, const QString& reason)
{
    // Only when the database itself is what cannot be read, and only when confirmed.
    const QString question =
        sTranslate(QStringLiteral("Die Datenbank kann nicht gesichert werden:\n%1\n\nSoll die Archivdatei %2 "
                                  "ohne Sicherheitskopie zurückgesichert werden?"),
                   QStringLiteral("backup_122"))
            .arg(reason, archive);
    if (!ConfirmWithoutSafetyCopy || !ConfirmWithoutSafetyCopy(question))
        return {false, sTranslate(QStringLiteral("Die Rücksicherung wurde nicht durchgeführt; die Datenbank "
                                                 "kann nicht gesichert werden:\n%1"),
                                  QStringLiteral("backup_123"))
                           .arg(reason)};
    // A database file on this computer is kept aside as it is before the restore replaces it.
    if (location_.server.isEmpty() && QFile::exists(location_.path)) {
        const QString aside = safetyArchive(location_.path, archive, QDateTime::currentDateTime(),
                                            [](const QString& n) { return QFile::exists(n); })
                                  .replace(QStringLiteral(".fbk"), QStringLiteral(".fdb"));
        if (!QFile::copy(location_.path, aside))
            return {false, sTranslate(QStringLiteral("Die Datenbankdatei %1 kann nicht nach %2 kopiert werden."),
                                      QStringLiteral("backup_124"))
                               .arg(location_.path, aside)};
    }
    return replaceDatabase(archive, {});
}

BackupOutcome BackupRun::backUpAndReplace(const QString& archive)
{
    const QString safety = safety_;
    try {
        TsService service;
        attach(service);
        service.Backup(location_.path, safety, progress_);
    } catch (const std::exception& e) {
        if (filesReachableHere())
            QFile::remove(safety);
        return restoreWithoutSafetyCopy(archive, errorText(e));
    }
    // The safety copy holds the whole client as the archive does (a server on another computer writes it there).
    if (filesReachableHere())
        QFile::setPermissions(safety, vamo::logon::ClientFilePermissions);
    return replaceDatabase(archive, safety);
}

QString BackupRun::bringOnline() const
{
    try {
        TsService service;
        attach(service);
        service.BringOnline(location_.path);
        return {};
    } catch (const std::exception& e) {
        // A database that a failed restore without safety copy left missing has nothing to bring online.
        if (location_.server.isEmpty() && !QFile::exists(location_.path))
            return {};
        return sTranslate(QStringLiteral("Die Datenbank konnte nicht wieder freigegeben werden:\n%1"), QStringLiteral("backup_129"))
            .arg(errorText(e));
    }
}

bool BackupRun::filesReachableHere() const
{
    if (location_.server.isEmpty())
        return true;
    // A server on this computer writes its files where this program sees them.
    const QString host = location_.server.section(u'/', 0, 0).section(u':', 0, 0).trimmed();
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || host == QStringLiteral("127.0.0.1")
           || host == QStringLiteral("::1") || host.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0;
}

BackupOutcome BackupRun::failedDatabaseKept(const QString& failure, const QString& safety)
{
    if (safety.isEmpty())
        return {false, sTranslate(QStringLiteral("Die Rücksicherung ist fehlgeschlagen:\n%1"), QStringLiteral("backup_125"))
                           .arg(failure)};
    // The safety copy stays: the restore of another attempt takes one of its own.
    return {false, sTranslate(QStringLiteral("Die Rücksicherung ist fehlgeschlagen; der vorherige Stand der Datenbank wurde "
                                  "wiederhergestellt (Sicherheitskopie %2):\n%1"), QStringLiteral("backup_120"))
                       .arg(failure, safety)};
}

BackupOutcome BackupRun::replaceDatabase(const QString& archive, const QString& safety)
{
    if (work_.isEmpty())
        work_ = restoreWorkFile(location_.path, QDateTime::currentDateTime());
    try {
        recordFiles();
    } catch (const std::exception& e) {
        return failedDatabaseKept(errorText(e), safety);
    }
    // From here to the replace nobody but this restore gets in: fully shut down, the database lets no attachment
    // in, the owner's neither (every workstation logs on as the owner). A program that got in since the check
    // refuses the restore: it never works on in a file that is replaced under it.
    if (auto refused = shutDownFully(safety))
        return *refused;
    return filesReachableHere() ? replaceThroughWorkFile(archive, safety) : replaceInPlace(archive, safety);
}

void BackupRun::removeLeftoverWorkFiles() const
{
    const QFileInfo database(location_.path);
    const QDir folder = database.dir();
    for (const QString& name : folder.entryList({restoreWorkFilter(location_.path)}, QDir::Files))
        QFile::remove(folder.filePath(name));
}

QString BackupRun::checkRestored(const QString& work) const
{
    try {
        TsDatabase db;
        TsConnectParams params;
        params.user = request_.dbUserName;
        params.password = request_.dbPassword;
        db.Open(connectionName(work), params);
        if (db.SelectRow(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'BRQDEF'"))
                .value(0)
                .toInt()
            != 1)
            return sTranslate(QStringLiteral("Keine BRQ-Datenbank (BRQDEF fehlt) !!!"), QStringLiteral("backup_135"));
        db.SelectRow(QStringLiteral("select count(*) from BRQDEF"));
        return {};
    } catch (const std::exception& e) {
        return errorText(e);
    }
}

QString BackupRun::clearSessionRows(const QString& database) const
{
    try {
        TsDatabase db;
        TsConnectParams params;
        params.user = request_.dbUserName;
        params.password = request_.dbPassword;
        db.Open(database, params);
        vamo::restore::clearSessionRows(db);
        return {};
    } catch (const std::exception& e) {
        return errorText(e);
    }
}

BackupOutcome BackupRun::replaceThroughWorkFile(const QString& archive, const QString& safety)
{
    removeLeftoverWorkFiles();
    const QString work = work_;
    const auto discard = [&](const QString& failure) {
        QFile::remove(work);
        return failedDatabaseKept(failure, safety);
    };
    if (progress_)
        progress_(sTranslate(QStringLiteral("Die Archivdatei wird in die Arbeitsdatei %1 zurückgesichert."),
                             QStringLiteral("backup_136"))
                      .arg(work));
    try {
        TsService service;
        attach(service);
        restoreArchive(service, archive, work);
    } catch (const std::exception& e) {
        return discard(errorText(e));
    }
    if (progress_)
        progress_(sTranslate(QStringLiteral("Die zurückgesicherte Datenbank wird geprüft."), QStringLiteral("backup_137")));
    if (const QString failure = checkRestored(work); !failure.isEmpty())
        return discard(failure);
    if (const QString failure = clearSessionRows(connectionName(work)); !failure.isEmpty())
        return discard(failure);
    if (progress_)
        progress_(sTranslate(QStringLiteral("Die zurückgesicherte Datenbank wird an die Stelle von %1 gesetzt."),
                             QStringLiteral("backup_138"))
                      .arg(location_.path));
    // One step of the file system: the database is the old one or the restored one, never a part of either.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(work).toStdString()),
                            std::filesystem::path(QFile::encodeName(location_.path).toStdString()), error);
    if (error)
        return discard(sTranslate(QStringLiteral("Die Datei %1 kann nicht in %2 umbenannt werden: %3"), QStringLiteral("backup_139"))
                           .arg(work, location_.path, QString::fromLocal8Bit(error.message())));
    if (progress_)
        progress_(sTranslate(QStringLiteral("Die zurückgesicherte Datenbank ist an die Stelle der bisherigen gesetzt."),
                             QStringLiteral("backup_140")));
    if (!safety.isEmpty())
        QFile::remove(safety);
    return {true, sTranslate(QStringLiteral("Die Rücksicherung aus %1 ist abgeschlossen."), QStringLiteral("backup_121")).arg(archive)};
}

BackupOutcome BackupRun::replaceInPlace(const QString& archive, const QString& safety)
{
    try {
        TsService service;
        attach(service);
        restoreArchive(service, archive, location_.path);
    } catch (const std::exception& e) {
        const QString failure = errorText(e);
        if (safety.isEmpty())
            return failedDatabaseKept(failure, {});
        try {
            TsService again;
            attach(again);
            again.Restore(safety, location_.path, progress_);
        } catch (const std::exception& e2) {
            return {false, sTranslate(QStringLiteral("Die Rücksicherung ist fehlgeschlagen:\n%1\n\nDie Sicherheitskopie %2 "
                                          "konnte nicht zurückgespielt werden:\n%3"), QStringLiteral("backup_119"))
                               .arg(failure, safety, errorText(e2))};
        }
        return failedDatabaseKept(failure, safety);
    }
    BackupOutcome done{true, sTranslate(QStringLiteral("Die Rücksicherung aus %1 ist abgeschlossen."), QStringLiteral("backup_121")).arg(archive)};
    // The restored database is online already: it is held with one attachment of this restore's own while the
    // archive's logon rows go.
    QString failure;
    try {
        TsService service;
        attach(service);
        service.ShutDown(location_.path, TsService::Shutdown::Single, TsService::Others::Refuse);
        shutDown_ = true;
        failure = clearSessionRows(request_.databaseName);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!failure.isEmpty())
        done.message += QStringLiteral("\n\n") + sTranslate(QStringLiteral("Die Anmeldungen und Satzsperren aus der "
                                                                          "Archivdatei konnten nicht gelöscht werden:\n%1"),
                                                           QStringLiteral("backup_149"))
                                                    .arg(failure);
    return done;
}

} // namespace vamo::shell::backup
