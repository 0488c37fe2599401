/*
 * Reads, edits and writes a client file as a list of name-value lines, and builds the client list
 * from the folders below a Mandanten folder. MandantFile reads and writes every key through
 * LineValue and SetLineValue, so unknown lines survive a load, edit and save. The database login
 * is stored scrambled and read back descrambled. ListClients fills one ClientEntry for each
 * readable client file, with the caption from ClientCaption.
 */
#include "admin/logon/ClientFile.h"

#include "admin/logon/NameValueFile.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace vamo::logon {

std::optional<MandantFile> MandantFile::Load(const QString& path)
{
    // ReadLinesFile gives no value when the file cannot be read, and that becomes nothing here
    // rather than an empty file.
    auto lines = ReadLinesFile(path);
    if (!lines)
        return std::nullopt;
    return MandantFile(std::move(*lines));
}

QString MandantFile::value(const QString& key) const
{
    return LineValue(lines_, key);
}

void MandantFile::setValue(const QString& key, const QString& value)
{
    SetLineValue(lines_, key, value);
}

namespace {

QString unscrambled(const QString& text)
{
    // A stored value that sUnscramble rejects with EVamo comes back empty, so a damaged credential
    // reads as none instead of raising.
    try {
        return sUnscramble(text);
    } catch (const EVamo&) {
        return {};
    }
}

} // namespace

QString MandantFile::databaseUser() const
{
    return unscrambled(value(mandant_key::DbUserName));
}

QString MandantFile::databasePassword() const
{
    return unscrambled(value(mandant_key::DbPassword));
}

void MandantFile::setDatabaseCredentials(const QString& user, const QString& password)
{
    setValue(mandant_key::DbUserName, sScramble(user));
    setValue(mandant_key::DbPassword, sScramble(password));
}

bool MandantFile::Save(const QString& path) const
{
    return WriteLinesFileIfChanged(path, lines_, ClientFilePermissions);
}

QString ClientCaption(const QString& folder, const QString& databaseName)
{
    // A name with either kind of slash already says where it lies and is shown as it is. Otherwise
    // the folder goes in front, e.g. folder "7_A" and name "db.fdb" give "7_A\db.fdb".
    if (databaseName.contains(QLatin1Char('/')) || databaseName.contains(QLatin1Char('\\')))
        return databaseName;
    return folder + QLatin1Char('\\') + databaseName;
}

QList<ClientEntry> ListClients(const QString& mandantenDir)
{
    QList<ClientEntry> clients;
    const QDir dir(mandantenDir);
    // Hidden folders are listed too. Those whose names begin with a dot are then skipped by hand
    // below.
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString& folder : folders) {
        if (folder.startsWith(QLatin1Char('.')))
            continue;
        const auto file = paths::findNoCase(dir.filePath(folder), ClientFileName);
        if (!file || !QFileInfo(*file).isFile())
            continue;
        const auto mandant = MandantFile::Load(*file);
        if (!mandant)
            continue;
        ClientEntry e;
        e.MandPfad = folder;
        e.MandName = mandant->value(mandant_key::Mandname);
        e.Mandanttxt = *file;
        e.Databasename = mandant->value(mandant_key::DatabaseName);
        e.Caption = ClientCaption(folder, e.Databasename);
        clients.append(e);
    }
    return clients;
}

ResolvedDatabaseName ResolveClientDatabaseName(const QString& written, const QString& mandantenDir,
                                               const QString& clientDir)
{
    // The prefix "..\" or "../" is three characters long. The rest goes through paths::fromStored
    // and is joined below the Mandanten folder.
    if (written.startsWith(QLatin1String("..\\")) || written.startsWith(QLatin1String("../")))
        return {paths::join(mandantenDir, paths::fromStored(written.mid(3))), true};
    // A colon falls through to the unchanged case, like a slash or a backslash. Only a bare file
    // name lies in the client folder.
    if (!written.contains(QLatin1Char('/')) && !written.contains(QLatin1Char('\\')) &&
        !written.contains(QLatin1Char(':')))
        return {paths::join(clientDir, written), true};
    return {written, false};
}

} // namespace vamo::logon
