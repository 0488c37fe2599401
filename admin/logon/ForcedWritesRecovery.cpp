/*
 * Keeps and acts on a mark file in a client folder that names a database whose forced writes are
 * off. MarkWithoutForcedWrites writes the mark through a save file. RestoreForcedWritesOf reads
 * its DatabaseName line back, switches forced writes on and only then removes the mark.
 * RestoreForcedWrites does that for every folder below a Mandanten folder and collects one report
 * line for each mark.
 */
#include "admin/logon/ForcedWritesRecovery.h"

#include "admin/logon/ClientFile.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Paths.h"
#include "framework/db/ForcedWrites.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace vamo::logon {

namespace {

const QString databaseKey = QStringLiteral("DatabaseName=");

QString markPath(const QString& clientFolder) { return paths::join(clientFolder, ForcedWritesMarkName); }

QString markedDatabase(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The text is split at line feeds only, and trimming drops the carriage return. The key is
    // matched without regard to case, and the first matching line wins.
    for (const QString& line : codec::fromWin1252(file.readAll()).split(QLatin1Char('\n'))) {
        const QString l = line.trimmed();
        if (l.startsWith(databaseKey, Qt::CaseInsensitive))
            return l.mid(databaseKey.size()).trimmed();
    }
    return {};
}

} // namespace

void MarkWithoutForcedWrites(const QString& clientFolder, const QString& database)
{
    QSaveFile file(markPath(clientFolder));
    // QSaveFile replaces the mark only on commit, so a failed write leaves no half-written mark
    // behind.
    if (!file.open(QIODevice::WriteOnly) || file.write(codec::toWin1252(databaseKey + database + QStringLiteral("\r\n"))) < 0
        || !file.commit())
        throw EFileError(file.fileName() + QStringLiteral(": ") + file.errorString());
}

void ClearWithoutForcedWritesMark(const QString& clientFolder) { QFile::remove(markPath(clientFolder)); }

QString RestoreForcedWritesOf(const QString& clientFolder, const TsConnectParams& credentials)
{
    const QString mark = markPath(clientFolder);
    if (!QFile::exists(mark))
        return {};
    const QString database = markedDatabase(mark);
    // A mark without a database name is reported but kept, since there is nothing to switch on.
    if (database.isEmpty())
        return QStringLiteral("Forced Writes: Markierung ohne Datenbank: ") + mark;
    TsConnectParams params = credentials;
    // Credentials passed in win. The client file is read only when no user is given, and an
    // unreadable file leaves the empty login in place.
    if (params.user.isEmpty()) {
        if (const auto client = MandantFile::Load(paths::join(clientFolder, ClientFileName))) {
            params.user = client->databaseUser();
            params.password = client->databasePassword();
        }
    }
    try {
        SetForcedWrites(database, params, true);
        // The mark is removed only after SetForcedWrites has returned, so any exception leaves it
        // for the next attempt.
        QFile::remove(mark);
        return QStringLiteral("Forced Writes wieder eingeschaltet: ") + database;
    } catch (const std::exception& e) {
        // EVamo carries its own text; other standard exceptions fall back to what().
        const auto* v = dynamic_cast<const EVamo*>(&e);
        return QStringLiteral("Forced Writes nicht wieder eingeschaltet: ") + database + QStringLiteral(": ")
               + (v ? v->text() : QString::fromLocal8Bit(e.what()));
    }
}

QStringList RestoreForcedWrites(const QString& mandantenDir, const TsConnectParams& credentials)
{
    QStringList lines;
    const QDir dir(mandantenDir);
    // An empty or missing folder gives an empty list.
    if (mandantenDir.isEmpty() || !dir.exists())
        return lines;
    for (const QString& folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString line = RestoreForcedWritesOf(dir.filePath(folder), credentials);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace vamo::logon
