#pragma once
// Backup and restore of a client database through the server's service manager. A restore is refused while
// operators are logged on (session rows "$BEDIENER$" in LOCKING) or while any other program is attached to the
// database (the server's list of attachments). It shuts the database down, takes a safety backup, restores the
// archive into a work file beside the database, checks that this opens as a client database and only then puts it
// in the database's place with a rename: a failure or a kill at any moment leaves the database as it was (or,
// after the rename, the restored one whole). For a database on another computer the archive is a file on this
// computer: the server streams it here and reads it back from here; the safety copy stays beside the database on
// the server, and there the archive is restored over the database itself (this computer cannot rename the
// server's files), the safety copy put back when that fails.
#include "admin/restore/RestoreMark.h"
#include "framework/db/TsService.h"
#include "shell/backup/BackupRequest.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TsDatabase;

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
    // The backup program: a restore starts it as a watcher that brings the database back online and removes the
    // unfinished files should this process die before the restore has ended (RestoreWatch). Empty: no watcher.
    QString WatchProgram;

    BackupOutcome backup(const QString& archive);
    BackupOutcome restore(const QString& archive);

    // The operators with a session row ("<operator> an Rechner <computer>"); raises EDatabaseError when the
    // database cannot be read.
    // Attaches the database with the request's login.
    void openDatabase(TsDatabase& db) const;
    QStringList loggedOnOperators() const;

    // The other attachments to the database (OtherAttachments); raises EDatabaseError when it cannot be read.
    QStringList otherAttachments() const;

private:
    // The restore once this program holds the database's mark (none for a database on another computer).
    BackupOutcome restoreMarked(const QString& archive);
    // Names this restore's files in the mark.
    void recordFiles() const;
    // Brings the database online at the end of a restore; a failure goes into the outcome.
    void finishOnline(BackupOutcome& outcome);
    // Shuts the database down so that no attachment is let in, before it is replaced; the refusal when another
    // program is in it (the safety copy then removed). Nothing: held, or a database that cannot be opened at all
    // (`safety` empty) that nobody can be in.
    std::optional<BackupOutcome> shutDownFully(const QString& safety);
    // Deletes the logon rows and record locks of a restored database (its attachment numbers start anew); the
    // failure's text, empty when done.
    QString clearSessionRows(const QString& database) const;
    // Whether the files the server writes (safety copies, the work file) are this computer's files.
    bool filesReachableHere() const;
    void attach(TsService& service) const;
    // The connection name of a database file beside the database, on the same server.
    QString connectionName(const QString& path) const;
    // Restores the archive into `target` (a path on the database's server). The archive is a file on the
    // database's server (embedded: this computer) or, for a database on another computer, a file here that the
    // server reads through the service connection.
    void restoreArchive(TsService& service, const QString& archive, const QString& target) const;
    // The safety backup and the restore of a database shut down for it.
    BackupOutcome backUpAndReplace(const QString& archive);
    // The restore when the database cannot be read or backed up (`reason`): asked first, a local database file
    // kept aside.
    BackupOutcome restoreWithoutSafetyCopy(const QString& archive, const QString& reason);
    // The restore once it is decided; `safety` empty: without a safety copy.
    BackupOutcome replaceDatabase(const QString& archive, const QString& safety);
    // The restore into the work file, its check and the rename into the database's place.
    BackupOutcome replaceThroughWorkFile(const QString& archive, const QString& safety);
    // The restore straight over the database, the safety copy put back on failure (files not reachable here).
    BackupOutcome replaceInPlace(const QString& archive, const QString& safety);
    // Why the restored work file is no client database; empty when it opens and has its definitions table.
    QString checkRestored(const QString& work) const;
    // Removes the work files of restores that were interrupted.
    void removeLeftoverWorkFiles() const;
    // The failure of a restore that left the database as it was; names the safety copy when there is one.
    static BackupOutcome failedDatabaseKept(const QString& failure, const QString& safety);
    // Brings the database back online after a restore; the failure's text, empty when it is online.
    QString bringOnline() const;

    BackupRequest request_;
    DatabaseLocation location_;
    TsService::ProgressLine progress_;
    // The names of this restore's files, chosen when it starts.
    QString safety_;
    QString work_;
    // The mark this restore holds while it runs; whether it shut the database down, and left it so.
    vamo::restore::RestoreMark* mark_ = nullptr;
    bool shutDown_ = false;
    bool leftShutDown_ = false;
};

} // namespace vamo::shell::backup
