#pragma once
// What the backup program is asked to do: its command line and the parameter block the main program writes to its
// standard input (shell/main/BackupStart), and the archive name it proposes.
#include "shell/main/BackupStart.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vamo::shell::backup {

struct BackupRequest {
    BackupKind kind = BackupKind::Backup;
    QString bedname;
    QString progTitle;
    QString progName;
    QString backupName;
    QString databaseName; // as the main program connects: a path, or "host[/port]:path"
    QString dbUserName;
    QString dbPassword;
    QString dbUncPath;
    QString archive;       // --archive FILE: the archive without asking
    bool noDialog = false; // --no-dialog: run at once, without a window
    QString language;      // Sprache=: the language of the window's texts (empty: German)
    int zoom = 100;        // Zoom=: the window's zoom in percent (missing, 0 or beyond 50..400: 100)
    QString skinFile;      // Design=: the active skin file of the main program (quotes removed)
};

// Nothing when the first argument is neither START_BACKUP nor START_RESTORE, or --archive lacks its file.
std::optional<BackupRequest> parseBackupRequest(const QStringList& arguments, const QByteArray& parameterBlock);

// "<Backup_Name>_<yyyymmdd_hhmm>.fbk"; a Backup_Name that is no plain file name gives "VAARCHIV".
QString proposedArchiveName(const QString& backupName, const QDateTime& when);

// The server ("host[/port]", empty for this computer's embedded engine) and the database path as that server sees it.
struct DatabaseLocation {
    QString server;
    QString path;
};
DatabaseLocation locateDatabase(const QString& databaseName);

// The archive the window proposes: a backup gets a new name in the database's folder (on this computer) or in the
// folder of the last archive; a restore proposes the last archive used.
QString proposedArchive(const BackupRequest& request, const QString& lastArchive, const QDateTime& now);

// The skin file a Design= argument names: a plain file name lies in <data root>/Design/Skin, a path is taken as it
// stands; empty when none is named.
QString resolveSkinFile(const QString& skinFile, const QString& dataRoot);

// The safety copy that a restore takes first, beside the database (a path on the database's server): a name of
// its own per attempt ("<database>.vor_ruecksicherung_<yyyyMMdd_HHmmss_zzz>[_<n>].fbk"), never the chosen
// archive and never a file `taken` reports as existing, so no attempt overwrites an earlier copy.
QString safetyArchive(const QString& databasePath, const QString& chosenArchive, const QDateTime& when,
                      const std::function<bool(const QString&)>& taken = {});

// The file a restore builds the database in before it takes the database's place, beside the database (a path on
// the database's server): "<database>.ruecksicherung_<yyyyMMdd_HHmmss_zzz>.neu".
QString restoreWorkFile(const QString& databasePath, const QDateTime& when);
// The name filter of such files (left by a restore that was interrupted) in the database's folder.
QString restoreWorkFilter(const QString& databasePath);

} // namespace vamo::shell::backup
