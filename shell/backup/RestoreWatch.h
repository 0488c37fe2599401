#pragma once
// A restore shuts the database down while it works. Should the backup program die before it has finished (killed,
// crashed), a watcher process it started for the restore brings the database back online and removes the files
// the restore left unfinished, so that the client opens again with the state it has (the old one, or the restored
// one once that had taken its place).
#include "shell/backup/BackupRequest.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace vamo::shell::backup {

class RestoreWatch {
public:
    // `program`: the backup program, started as "<program> WATCH_RESTORE".
    explicit RestoreWatch(QString program);
    ~RestoreWatch();
    RestoreWatch(const RestoreWatch&) = delete;
    RestoreWatch& operator=(const RestoreWatch&) = delete;

    // Starts the watcher with the connection values of the request and the files to remove (paths on this
    // computer); false when it does not start.
    bool start(const BackupRequest& request, const QStringList& unfinishedFiles);
    // The restore has ended by itself: the watcher ends without doing anything.
    void finish();

private:
    QString program_;
    std::unique_ptr<QProcess> process_;
};

// The first argument that starts the backup program as a watcher.
inline constexpr const char* kWatchRestore = "WATCH_RESTORE";

// The watcher: reads its standard input to the end; unless the restore said it ended, brings the database online
// and removes the files. Returns the exit code.
int runRestoreWatch();

} // namespace vamo::shell::backup
