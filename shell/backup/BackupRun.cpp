#include "shell/backup/BackupRun.h"

#include "framework/core/ErrorText.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"

#include <QFile>
#include <QSaveFile>
#include <exception>

namespace vamo::shell::backup {

BackupRun::BackupRun(const BackupRequest& request, TsService::ProgressLine progress)
    : request_(request), location_(locateDatabase(request.databaseName)), progress_(std::move(progress))
{
}

void BackupRun::attach(TsService& service) const
{
    service.Attach(location_.server, request_.dbUserName, request_.dbPassword);
}

QStringList BackupRun::loggedOnOperators() const
{
    TsDatabase db;
    TsConnectParams params;
    params.user = request_.dbUserName;
    params.password = request_.dbPassword;
    db.Open(request_.databaseName, params);
    QStringList out;
    TsTransaction tr(db);
    TsStatement st(db, QStringLiteral("select BEDIENER, RECHNER from LOCKING where DATEI = :DATEI order by BEDIENER"));
    st.SetParam(QStringLiteral("DATEI"), QStringLiteral("$BEDIENER$"));
    st.Execute(tr);
    while (st.Next())
        out << QStringLiteral("%1 an Rechner %2").arg(st.Value(0).toString().trimmed(), st.Value(1).toString().trimmed());
    return out;
}

BackupOutcome BackupRun::backup(const QString& archive)
{
    try {
        TsService service;
        attach(service);
        if (location_.server.isEmpty()) {
            service.Backup(location_.path, archive, progress_);
        } else {
            // The database lies on another computer: its server sends the archive here, and the file appears
            // only once it is complete.
            QSaveFile file(archive);
            if (!file.open(QIODevice::WriteOnly))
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

void BackupRun::restoreArchive(TsService& service, const QString& archive) const
{
    if (location_.server.isEmpty()) {
        service.Restore(archive, location_.path, progress_);
        return;
    }
    // The archive lies on this computer; the database's server reads it through the service connection.
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(sTranslate(QStringLiteral("Die Archivdatei %1 kann nicht gelesen werden: %2"), QStringLiteral("backup_114"))
                                 .arg(archive, file.errorString()));
    service.RestoreFromDevice(file, location_.path, progress_);
}

BackupOutcome BackupRun::restore(const QString& archive)
{
    QStringList operators;
    try {
        operators = loggedOnOperators();
    } catch (const std::exception& e) {
        return {false, sTranslate(QStringLiteral("Die angemeldeten Bediener können nicht gelesen werden:\n%1"), QStringLiteral("backup_115")).arg(errorText(e))};
    }
    if (!operators.isEmpty())
        return {false, sTranslate(QStringLiteral("Die Rücksicherung ist nur möglich, wenn kein Bediener angemeldet ist.\n\n"
                                      "Angemeldete Bediener:\n%1"), QStringLiteral("backup_116"))
                           .arg(operators.join(u'\n'))};
    if (!QFile::exists(archive))
        return {false, sTranslate(QStringLiteral("Die Archivdatei %1 wurde nicht gefunden."), QStringLiteral("backup_117")).arg(archive)};

    const QString safety = safetyArchive(location_.path);
    TsService service;
    try {
        attach(service);
        service.Backup(location_.path, safety, progress_);
    } catch (const std::exception& e) {
        return {false, sTranslate(QStringLiteral("Die Sicherheitskopie vor der Rücksicherung ist fehlgeschlagen; die Datenbank "
                                      "bleibt unverändert:\n%1"), QStringLiteral("backup_118"))
                           .arg(errorText(e))};
    }
    try {
        restoreArchive(service, archive);
    } catch (const std::exception& e) {
        const QString failure = errorText(e);
        try {
            TsService again;
            attach(again);
            again.Restore(safety, location_.path, progress_);
        } catch (const std::exception& e2) {
            return {false, sTranslate(QStringLiteral("Die Rücksicherung ist fehlgeschlagen:\n%1\n\nDie Sicherheitskopie %2 "
                                          "konnte nicht zurückgespielt werden:\n%3"), QStringLiteral("backup_119"))
                               .arg(failure, safety, errorText(e2))};
        }
        if (location_.server.isEmpty())
            QFile::remove(safety);
        return {false, sTranslate(QStringLiteral("Die Rücksicherung ist fehlgeschlagen; der vorherige Stand der Datenbank wurde "
                                      "wiederhergestellt:\n%1"), QStringLiteral("backup_120"))
                           .arg(failure)};
    }
    if (location_.server.isEmpty())
        QFile::remove(safety);
    return {true, sTranslate(QStringLiteral("Die Rücksicherung aus %1 ist abgeschlossen."), QStringLiteral("backup_121")).arg(archive)};
}

} // namespace vamo::shell::backup
