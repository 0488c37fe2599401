/*
 * Keeps two restores off one database file and cleans up after one that was cut off. A restore
 * takes a RestoreMark: an exclusive, non-blocking flock on "<database>.ruecksicherung.lock", into
 * which record writes the process id and the files the restore makes. remove deletes that file
 * while it is still locked. recoverInterruptedRestore handles a local database whose mark file is
 * left behind. When the mark is held elsewhere it reports a running restore. Otherwise it brings a
 * shut-down database online, tries to open it, deletes the recorded copies, removes the mark and
 * builds a message for the user.
 */
#include "admin/restore/RestoreMark.h"

#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/db/ConnectionName.h"
#include "framework/db/TsDatabase.h"
#include "framework/db/TsService.h"

#include <QFile>
#include <QHostInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vamo::restore {

namespace {

// The key of each recorded file line in the mark: "Datei=<path>".
const QString kFileKey = QStringLiteral("Datei=");

bool isThisComputer(const QString& host)
{
    // Localhost and the local host name are compared without case, and the loopback addresses
    // literally.
    return host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 || host == QStringLiteral("127.0.0.1")
           || host == QStringLiteral("::1") || host.compare(QHostInfo::localHostName(), Qt::CaseInsensitive) == 0;
}

// The file the descriptor has open is still the one of that name (a mark removed and made anew meanwhile is not).
bool stillNamed(int fd, const QByteArray& name)
{
    // The device and inode of the open descriptor must match those the name has now. A stat
    // failure, such as a removed name, gives false.
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

// The server for the service attach: "host", or "host/port" when a port is given. A name without
// host gives an empty string.
QString serverOf(const QString& databaseName)
{
    const db::SplitName split = db::SplitDatabaseName(databaseName);
    if (split.host.isEmpty())
        return {};
    return split.port.isEmpty() ? split.host : split.host + u'/' + split.port;
}

// The framework error's own text, else what() read in the local 8-bit encoding.
QString errorOf(const std::exception& e)
{
    if (const auto* v = dynamic_cast<const EVamo*>(&e))
        return v->text();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// The file path only when the database is on this computer (no host, or a host that is this one).
// A remote host, or a name without a path, gives an empty string.
QString databaseFileHere(const QString& databaseName)
{
    const db::SplitName split = db::SplitDatabaseName(databaseName);
    if (split.filePath.isEmpty() || (!split.host.isEmpty() && !isThisComputer(split.host)))
        return {};
    return split.filePath;
}

QString restoreMarkFile(const QString& databasePath)
{
    // Example: "/data/m.fdb" gives "/data/m.fdb.ruecksicherung.lock".
    return databasePath + QStringLiteral(".ruecksicherung.lock");
}

std::optional<RestoreMark> RestoreMark::take(const QString& databasePath)
{
    const QString path = restoreMarkFile(databasePath);
    const QByteArray name = QFile::encodeName(path);
    // Loops until it holds a lock on the file currently under that name, or finds the lock held
    // elsewhere.
    for (;;) {
        // O_CREAT lets the first taker make the file, and O_CLOEXEC keeps the descriptor, and so
        // the lock, out of programs executed later.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            throw EFileError(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            // EWOULDBLOCK means another descriptor holds the lock, that is, a restore is running.
            // Any other failure throws EFileError.
            if (error == EWOULDBLOCK)
                return std::nullopt;
            throw EFileError(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
        }
        // Whoever held it before may have removed it while this waited: then the lock is on a name that is gone.
        if (stillNamed(fd, name))
            return RestoreMark(fd, path);
        ::close(fd);
    }
}

RestoreMark::RestoreMark(RestoreMark&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_))
{
    // The moved-from object is left with -1, so only one object ever closes the descriptor and
    // releases the lock.
    other.fd_ = -1;
}

RestoreMark& RestoreMark::operator=(RestoreMark&& other) noexcept
{
    if (this != &other) {
        // The object's own descriptor is closed first, releasing its lock, before it takes over
        // the other's.
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

RestoreMark::~RestoreMark()
{
    // Closing releases the flock but leaves the file on disk, so a later recoverInterruptedRestore
    // finds it.
    if (fd_ >= 0)
        ::close(fd_);
}

QStringList RestoreMark::files() const
{
    QStringList out;
    QFile file(path_);
    // Reads by name, not through the descriptor. A file that cannot be opened gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Windows-1252 lines split on CRLF. Only "Datei=" lines with a non-empty path count.
    for (const QString& line : codec::fromWin1252(file.readAll()).split(QStringLiteral("\r\n")))
        if (line.startsWith(kFileKey) && line.size() > kFileKey.size())
            out << line.mid(kFileKey.size());
    return out;
}

void RestoreMark::record(const QStringList& files)
{
    // The content is replaced as a whole: "Prozess=<pid>", then one "Datei=" line per file, all
    // CRLF-terminated and Windows-1252.
    QByteArray text = codec::toWin1252(QStringLiteral("Prozess=%1\r\n").arg(::getpid()));
    for (const QString& f : files)
        text += codec::toWin1252(kFileKey + f) + "\r\n";
    // Truncates, writes at offset 0 and fsyncs, so the list is on disk before the restore goes on.
    // Any failing step throws EFileError.
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, text.constData(), size_t(text.size()), 0) != text.size()
        || ::fsync(fd_) != 0)
        throw EFileError(QStringLiteral("%1: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
}

void RestoreMark::remove()
{
    // Does nothing after an earlier remove or a move.
    if (fd_ < 0)
        return;
    // Removed while still locked: whoever waits for the lock sees that the name is gone.
    QFile::remove(path_);
    ::close(fd_);
    fd_ = -1;
}

void clearSessionRows(TsDatabase& db)
{
    // Both tables are emptied in one transaction that is committed at the end. A table that
    // RDB$RELATIONS does not list is skipped.
    TsTransaction tr(db);
    for (const QString& table : {QStringLiteral("LOCKING"), QStringLiteral("LOCKING_NAME")}) {
        TsStatement exists(db, QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :NAME"));
        exists.SetParam(QStringLiteral("NAME"), table);
        exists.Execute(tr);
        const bool there = exists.Next() && exists.Value(0).toInt() > 0;
        exists.Close();
        if (!there)
            continue;
        // The table names are the two fixed ones above.
        TsStatement del(db, QStringLiteral("delete from ") + table);
        del.Execute(tr);
        del.Close();
    }
    tr.Commit();
}

QString restoreRunningText()
{
    return sTranslate(QStringLiteral("Für diesen Mandanten läuft gerade eine Datenrücksicherung.\n"
                                     "Bitte melden Sie sich an, wenn sie beendet ist."),
                      QStringLiteral("backup_141"));
}

RestoreRecovery recoverInterruptedRestore(const QString& databaseName, const QString& user, const QString& password)
{
    RestoreRecovery out;
    // Only a local database file can carry a mark here, so a remote name or a missing mark file
    // returns at once.
    const QString path = databaseFileHere(databaseName);
    if (path.isEmpty() || !QFile::exists(restoreMarkFile(path)))
        return out;
    // The embedded engine checks no password; it still wants a user name.
    const QString login = user.isEmpty() ? QStringLiteral("SYSDBA") : user;
    std::optional<RestoreMark> mark;
    try {
        mark = RestoreMark::take(path);
    } catch (const EVamo& e) {
        // Opening or locking the mark file failed: the result is a failure with that text.
        out.failed = true;
        out.message = e.text();
        return out;
    }
    // No mark means another process holds the lock, so the restore is still running.
    if (!mark) {
        out.running = true;
        out.message = restoreRunningText();
        return out;
    }
    bool wasShutDown = false;
    try {
        TsService service;
        service.Attach(serverOf(databaseName), login, password);
        // Attach always runs. BringOnline is called only while the database file exists, and its
        // result alone sets wasShutDown.
        wasShutDown = QFile::exists(path) && service.BringOnline(path);
    } catch (const std::exception& e) {
        out.failed = true;
        out.message = sTranslate(QStringLiteral("Eine abgebrochene Datenrücksicherung hat die Datenbank %1 "
                                                "heruntergefahren hinterlassen; sie kann nicht wieder freigegeben "
                                                "werden:\n%2"),
                                 QStringLiteral("backup_142"))
                          .arg(databaseName, errorOf(e));
        // Returning here lets the mark go out of scope without being removed, so its file stays
        // for a later attempt.
        return out;
    }
    // The database is whole (the old one, or the restored one once that had taken its place): the copies the
    // restore made of it are no longer needed. A database that does not open keeps its safety copy.
    bool opens = false;
    try {
        TsDatabase db;
        TsConnectParams params;
        params.user = login;
        params.password = password;
        db.Open(databaseName, params);
        // A trial open only: any exception leaves opens false.
        opens = true;
    } catch (const std::exception&) {
    }
    QStringList removed;
    QStringList kept;
    // Files already gone are ignored. A ".neu" work file is deleted even when the database does
    // not open, any other only when it opens, and one whose deletion fails lands in kept.
    for (const QString& file : mark->files()) {
        if (!QFile::exists(file))
            continue;
        const bool workFile = file.endsWith(QStringLiteral(".neu"));
        if ((workFile || opens) && QFile::remove(file))
            removed << file;
        else
            kept << file;
    }
    // From here on the mark file is deleted and unlocked in every case.
    mark->remove();
    // Nothing to report when no shutdown was lifted and no recorded file existed: the message
    // stays empty.
    if (!wasShutDown && removed.isEmpty() && kept.isEmpty())
        return out;
    // The message starts with the abort line, and one paragraph is added for each of the three
    // cases that apply.
    out.message = sTranslate(QStringLiteral("Eine Datenrücksicherung wurde abgebrochen, bevor sie beendet war."),
                             QStringLiteral("backup_143"));
    if (wasShutDown)
        out.message += u'\n' + sTranslate(QStringLiteral("Die Datenbank %1 ist wieder freigegeben."), QStringLiteral("backup_144"))
                                   .arg(databaseName);
    if (!removed.isEmpty())
        out.message += u'\n' + sTranslate(QStringLiteral("Entfernt:\n%1"), QStringLiteral("backup_145")).arg(removed.join(u'\n'));
    if (!kept.isEmpty())
        out.message += u'\n' + sTranslate(QStringLiteral("Die Datenbank lässt sich nicht öffnen; erhalten bleibt:\n%1"),
                                          QStringLiteral("backup_146"))
                                   .arg(kept.join(u'\n'));
    return out;
}

} // namespace vamo::restore
