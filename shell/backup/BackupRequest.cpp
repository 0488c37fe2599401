/*
 * Turns the backup program's command line and its windows-1252 parameter block into a
 * BackupRequest, and derives the names that backup and restore use. The archive proposal builds on
 * locateDatabase and proposedArchiveName. safetyArchive, restoreWorkFile and restoreWorkFilter
 * give the files a restore places beside the database, each with a millisecond timestamp.
 * resolveSkinFile finds the Design= skin under the data root.
 */
#include "shell/backup/BackupRequest.h"

#include "framework/core/Codec.h"
#include "framework/core/Paths.h"
#include "framework/db/ConnectionName.h"

#include <QDir>
#include <QFileInfo>

namespace vamo::shell::backup {

std::optional<BackupRequest> parseBackupRequest(const QStringList& arguments, const QByteArray& parameterBlock)
{
    // The first argument must be the action; an empty list or any other word gives no request.
    if (arguments.isEmpty())
        return std::nullopt;
    BackupRequest r;
    if (arguments[0] == QLatin1String("START_BACKUP"))
        r.kind = BackupKind::Backup;
    else if (arguments[0] == QLatin1String("START_RESTORE"))
        r.kind = BackupKind::Restore;
    else
        return std::nullopt;
    // Unknown arguments are skipped, and a repeated one overrides the earlier.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--no-dialog")) {
            r.noDialog = true;
        } else if (a == QLatin1String("--archive")) {
            // --archive as the last argument, or followed by an empty one, rejects the whole
            // request rather than being ignored.
            if (++i >= arguments.size() || arguments[i].isEmpty())
                return std::nullopt;
            r.archive = arguments[i];
        } else if (a.startsWith(QLatin1String("Sprache="))) {
            r.language = a.mid(8).trimmed();
        } else if (a.startsWith(QLatin1String("Zoom="))) {
            const int zoom = a.mid(5).trimmed().toInt();
            // Zoom=abc gives 0 from toInt and so 100, as does Zoom=40; 50 and 400 are kept.
            r.zoom = zoom >= 50 && zoom <= 400 ? zoom : 100;
        } else if (a.startsWith(QLatin1String("Design="))) {
            QString file = a.mid(7).trimmed();
            // Design="a b.skin" becomes a b.skin; a lone quote is shorter than two characters and
            // stays.
            if (file.size() >= 2 && file.startsWith(u'"') && file.endsWith(u'"'))
                file = file.mid(1, file.size() - 2);
            r.skinFile = file;
        }
    }
    // Each parameter name maps to the member its value fills, so one loop serves all eight.
    const std::pair<const char*, QString BackupRequest::*> names[] = {
        {"Bedname", &BackupRequest::bedname},           {"ProgTitle", &BackupRequest::progTitle},
        {"ProgName", &BackupRequest::progName},         {"Backup_Name", &BackupRequest::backupName},
        {"DatabaseName", &BackupRequest::databaseName}, {"DBUserName", &BackupRequest::dbUserName},
        {"DBPassword", &BackupRequest::dbPassword},     {"DBUNCPfad", &BackupRequest::dbUncPath}};
    // Lines are split on CR LF only; an LF on its own stays inside a value.
    for (const QString& line : codec::fromWin1252(parameterBlock).split(QStringLiteral("\r\n"))) {
        const qsizetype eq = line.indexOf(u'=');
        // Lines without '=', or with an empty name before it, are skipped.
        if (eq <= 0)
            continue;
        // Names match case-sensitively; the value is everything after the first '=', untrimmed, so
        // "DBPassword=a=b" gives "a=b", and a later line for the same name wins.
        for (const auto& [name, member] : names)
            if (line.left(eq) == QLatin1String(name))
                r.*member = line.mid(eq + 1);
    }
    return r;
}

QString resolveSkinFile(const QString& skinFile, const QString& dataRoot)
{
    if (skinFile.isEmpty())
        return {};
    const QString stored = vamo::paths::fromStored(skinFile);
    // An absolute path is returned without checking that it exists; a relative one must pass
    // isSafeFileName and be found, ignoring case, in Design/Skin, or the result is empty.
    if (QFileInfo(stored).isAbsolute())
        return stored;
    if (!vamo::paths::isSafeFileName(stored))
        return {};
    const auto folder = vamo::paths::findNoCase(dataRoot, QStringLiteral("Design/Skin"));
    if (!folder)
        return {};
    return vamo::paths::findNoCase(*folder, stored).value_or(QString());
}

QString proposedArchiveName(const QString& backupName, const QDateTime& when)
{
    const QString base = vamo::paths::isSafeFileName(backupName) ? backupName : QStringLiteral("VAARCHIV");
    // The name has minute precision: two backups in the same minute are proposed the same name.
    return base + u'_' + when.toString(QStringLiteral("yyyyMMdd_HHmm")) + QStringLiteral(".fbk");
}

DatabaseLocation locateDatabase(const QString& databaseName)
{
    const vamo::db::SplitName split = vamo::db::SplitDatabaseName(databaseName);
    DatabaseLocation location;
    if (!split.host.isEmpty())
        location.server = split.port.isEmpty() ? split.host : split.host + u'/' + split.port;
    location.path = split.filePath;
    return location;
}

QString proposedArchive(const BackupRequest& request, const QString& lastArchive, const QDateTime& now)
{
    // A restore proposes the last archive unchanged, empty when none was remembered.
    if (request.kind == BackupKind::Restore)
        return lastArchive;
    const DatabaseLocation location = locateDatabase(request.databaseName);
    QString folder;
    // Only a database on this computer has a folder this program can use; a remote one falls back
    // to the last archive's folder, and with neither the bare name is returned.
    if (location.server.isEmpty() && !location.path.isEmpty())
        folder = QFileInfo(location.path).absolutePath();
    else if (!lastArchive.isEmpty())
        folder = QFileInfo(lastArchive).absolutePath();
    const QString name = proposedArchiveName(request.backupName, now);
    return folder.isEmpty() ? name : vamo::paths::join(folder, name);
}

QString safetyArchive(const QString& databasePath, const QString& chosenArchive, const QDateTime& when,
                      const std::function<bool(const QString&)>& taken)
{
    const QString base = databasePath + QStringLiteral(".vor_ruecksicherung_") + when.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
    const auto same = [&](const QString& a) {
        return QDir::cleanPath(a).compare(QDir::cleanPath(chosenArchive), Qt::CaseInsensitive) == 0;
    };
    // Tries base.fbk, then base_1.fbk, base_2.fbk and so on, skipping a name equal to the chosen
    // archive after cleanPath, compared ignoring case, and any name taken reports; without taken
    // only the chosen archive is avoided.
    for (int n = 0;; ++n) {
        const QString name = base + (n == 0 ? QString() : QStringLiteral("_%1").arg(n)) + QStringLiteral(".fbk");
        if (!same(name) && !(taken && taken(name)))
            return name;
    }
}

QString restoreWorkFile(const QString& databasePath, const QDateTime& when)
{
    return databasePath + QStringLiteral(".ruecksicherung_") + when.toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"))
           + QStringLiteral(".neu");
}

QString restoreWorkFilter(const QString& databasePath)
{
    // Only the file name is kept, since the filter is matched within the database's folder; the *
    // covers any timestamp a work file carries.
    return QFileInfo(databasePath).fileName() + QStringLiteral(".ruecksicherung_*.neu");
}

} // namespace vamo::shell::backup
