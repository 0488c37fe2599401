#pragma once
// A restore replaces a client database while it is shut down. While it runs it holds a mark beside the database
// ("<database>.ruecksicherung.lock", locked with flock by the restoring process and naming the files the restore
// makes), so that anyone can tell a running restore from one that died: the lock ends with its process. A mark
// nobody holds is what a restore left that was killed together with its watcher, or cut off by a power failure;
// the next logon to that client, or the next restore, brings the database back online and removes the restore's
// unfinished files. Only databases whose files lie on this computer carry a mark.
#include "framework/db/TsDatabase.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::restore {

// The database file of a connection name when it lies on this computer (a plain path, or a server on this
// computer); empty for a database on another computer.
QString databaseFileHere(const QString& databaseName);

// The mark's file beside the database file.
QString restoreMarkFile(const QString& databasePath);

class RestoreMark {
public:
    // Takes the mark of the database file: nothing when a live restore holds it. Raises EFileError when the mark
    // cannot be made.
    static std::optional<RestoreMark> take(const QString& databasePath);
    RestoreMark(RestoreMark&& other) noexcept;
    RestoreMark& operator=(RestoreMark&& other) noexcept;
    RestoreMark(const RestoreMark&) = delete;
    ~RestoreMark();

    // The files a restore left behind as the mark names them (the work file, the safety copy).
    QStringList files() const;
    // Names the files this restore makes; raises EFileError when the mark cannot be written.
    void record(const QStringList& files);
    // The restore has ended with the database online: the mark goes.
    void remove();

private:
    RestoreMark(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    QString path_;
};

struct RestoreRecovery {
    // A live restore holds the database: nobody may log on.
    bool running = false;
    // What was done for a restore left behind; empty when there was none (or nothing to do).
    QString message;
    // The database is still shut down: the recovery failed (message says why).
    bool failed = false;
};

// Looks for a mark that no live restore holds beside the database of `databaseName`: brings the database back
// online, removes the unfinished work file, and the safety copy once the database opens again (never the only
// good copy), then the mark. With a live restore's mark: running.
RestoreRecovery recoverInterruptedRestore(const QString& databaseName, const QString& user, const QString& password);

// Deletes every logon row and record lock (tables LOCKING and LOCKING_NAME, where there) of a database made from
// an archive: its attachment numbers start anew, so a row of the archive would stand for a live attachment of
// someone else. Raises EDatabaseError.
void clearSessionRows(TsDatabase& db);

// The text of a logon refused while a restore runs.
QString restoreRunningText();

} // namespace vamo::restore
