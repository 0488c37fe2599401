#pragma once
// The server's service manager: reachability of a server, the location of its security database, its version,
// the databases attached to it, and backup and restore of a database.
#include "framework/db/DatabaseError.h"

#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace Firebird {
class IService;
}

class TsService {
public:
    TsService() = default;
    ~TsService();
    TsService(const TsService&) = delete;
    TsService& operator=(const TsService&) = delete;

    // Attaches the service manager: an empty server name is the embedded engine, else "host[/port]" over TCP.
    void Attach(const QString& serverName, const QString& user, const QString& password);
    void Detach();
    bool Active() const { return svc_ != nullptr; }

    // The full path of the security database the server uses.
    QString SecurityDatabase();
    QString ServerVersion();
    // The databases attached to the server right now.
    QStringList AttachedDatabases();

    // A progress line of a backup or restore.
    using ProgressLine = std::function<void(const QString&)>;
    // Backs the database (a path as the server sees it) up into the archive file (likewise on the server's
    // computer); raises EDatabaseError when the server reports a failure.
    void Backup(const QString& database, const QString& archive, const ProgressLine& progress = {});
    // Restores the archive into the database, replacing an existing file; raises EDatabaseError on failure (the
    // database may then be missing or incomplete: the caller puts a safety copy back).
    void Restore(const QString& archive, const QString& database, const ProgressLine& progress = {});

    // The same with the archive on this computer: the server sends the archive through the service connection
    // into `archive` (a backup), or reads it from there (a restore), so that a database on another computer is
    // saved to and restored from the workstation. A backup reports the bytes received as its progress lines.
    void BackupToDevice(const QString& database, QIODevice& archive, const ProgressLine& progress = {});
    // A restore from this computer replaces an existing database (the backup program puts a client's own
    // database back), or, with Existing::Refuse, fails when the file is there already and leaves it as it is.
    enum class Existing { Replace, Refuse };
    void RestoreFromDevice(QIODevice& archive, const QString& database, const ProgressLine& progress = {},
                           Existing existing = Existing::Replace);

    // Shuts the database (a path as the server sees it) down. Single: one attachment of SYSDBA or the owner is
    // still let in (a backup through this service); full: none (a restore that replaces the database still may).
    // Others::End ends the attachments of others at once; Others::Refuse leaves them and fails (EDatabaseError)
    // while there is any, so that nobody's work is cut off. Raises EDatabaseError on failure.
    enum class Shutdown { Single, Full };
    enum class Others { End, Refuse };
    void ShutDown(const QString& database, Shutdown mode, Others others = Others::End);
    // Brings a shut-down database back online; false when it was online already. Raises EDatabaseError on
    // failure.
    bool BringOnline(const QString& database);
    // Whether a shutdown failed because the database is in use: attachments that did not end, or the one
    // attachment a shut-down database lets in taken by another.
    static bool RefusedWhileInUse(const EDatabaseError& e);

private:
    QByteArray query(unsigned char item);
    // Starts an action and reads its verbose output; `finished` is the text of the line that ends a complete run
    // (nullptr: an action without output, failing only through the server's error).
    void runAction(const unsigned char* spb, unsigned length, const char* finished, const ProgressLine& progress);
    // Starts an action, waiting while the attachment's previous one is still ending.
    void startAction(const unsigned char* spb, unsigned length);
    void waitForAction();
    Firebird::IService* svc_ = nullptr;
};
