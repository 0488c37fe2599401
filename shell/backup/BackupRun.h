#pragma once
// Backup and restore of a client database through the server's service manager. A restore is refused while
// operators are logged on (session rows "$BEDIENER$" in LOCKING), takes a safety backup first and puts it back
// when the restore fails, so that a damaged archive leaves the database as it was. For a database on another
// computer the archive is a file on this computer: the server streams it here and reads it back from here; the
// safety copy stays beside the database on the server.
#include "framework/db/TsService.h"
#include "shell/backup/BackupRequest.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vamo::shell::backup {

struct BackupOutcome {
    bool ok = false;
    QString message;
};

class BackupRun {
public:
    // The connection values of the request (database name, user, password).
    BackupRun(const BackupRequest& request, TsService::ProgressLine progress = {});

    // Asked when the database cannot be opened or backed up before a restore: whether to restore without a
    // safety copy (a local database file is then copied aside first). Without it the restore is refused.
    std::function<bool(const QString& question)> ConfirmWithoutSafetyCopy;

    BackupOutcome backup(const QString& archive);
    BackupOutcome restore(const QString& archive);

    // The operators with a session row ("<operator> an Rechner <computer>"); raises EDatabaseError when the
    // database cannot be read.
    QStringList loggedOnOperators() const;

private:
    // Whether the files the server writes (safety copies) are this computer's files.
    bool filesReachableHere() const;
    void attach(TsService& service) const;
    // The archive is a file on the database's server (embedded: this computer) or, for a database on another
    // computer, a file here that the server reads through the service connection.
    void restoreArchive(TsService& service, const QString& archive) const;
    // The safety backup and the restore of a database shut down for it.
    BackupOutcome backUpAndReplace(const QString& archive);
    // The restore when the database cannot be read or backed up (`reason`): asked first, a local database file
    // kept aside.
    BackupOutcome restoreWithoutSafetyCopy(const QString& archive, const QString& reason);
    // The restore once it is decided; `safety` empty: without a safety copy.
    BackupOutcome replaceDatabase(const QString& archive, const QString& safety);
    // Brings the database back online after a restore; the failure's text, empty when it is online.
    QString bringOnline() const;

    BackupRequest request_;
    DatabaseLocation location_;
    TsService::ProgressLine progress_;
};

} // namespace vamo::shell::backup
