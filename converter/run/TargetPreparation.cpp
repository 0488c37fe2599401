#include "converter/run/TargetPreparation.h"

#include "admin/logon/ClientFile.h"
#include "admin/logon/PasswordHash.h"
#include "admin/logon/ServerUserRule.h"
#include "admin/logon/UnfinishedConversion.h"
#include "admin/newclient/NewClientProcess.h"
#include "admin/reorg/Reorg.h"
#include "converter/wizard/ConverterRules.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/db/ConnectionName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vamo::converter {

namespace {

const QString listMandant = QStringLiteral("Mandant");
const QString databaseFile = QStringLiteral("BRQ.GDB");

void setMandantValue(const QString& key, const QString& value) { BasisDefs().SetListValue(listMandant, key, value); }

} // namespace

TargetPreparation::TargetPreparation()
    : DataRoot(paths::dataRoot()), Environment(ConnectEnvironment::fromSettings())
{
}

void TargetPreparation::log(const QString& text, int level) const
{
    if (Log)
        Log(text, level);
}

bool TargetPreparation::Prepare(bool dryRun, const TargetFields& f)
{
    DbUser = f.dbUser.isEmpty() ? QStringLiteral("SYSDBA") : f.dbUser;
    DbPassword = f.dbPassword.isEmpty() ? Environment.defaultPassword : f.dbPassword;
    // Only the command line's own database makes a command-line run: the client list's entry names the database of
    // the last run too, and a later run of the pages goes to the folder chosen there.
    if (!CommandLineDatabase.isEmpty()) {
        NewDatabase = false;
        ClientFolder = CommandLineFolder;
        TargetDatabase = CommandLineDatabase;
        return true;
    }
    // An empty name would make the Mandanten folder itself the client folder.
    if (CleanFolderName(f.folder).isEmpty())
        throw EVamo(QStringLiteral("Bitte einen Ordnernamen für den Mandanten angeben."));
    setMandantValue(QStringLiteral("Mandname"), f.folder.trimmed());
    ClientFolder = paths::join(paths::join(DataRoot, QStringLiteral("Mandanten")), CleanFolderName(f.folder));
    if (dryRun) {
        TargetDatabase = paths::join(ClientFolder, databaseFile);
        return true;
    }
    const QString existing = paths::join(ClientFolder, databaseFile);
    // An existing client whose client file names another database than the folder's own: converted there.
    QString named;
    if (QFileInfo::exists(ClientFolder)) {
        named = ClientDatabaseOf(ClientFolder, paths::join(DataRoot, QStringLiteral("Mandanten")));
        if (NamesFile(named, existing))
            named.clear();
        else
            takeClientLogin(f, named); // refused before anything is asked
    }
    if (QFileInfo::exists(ClientFolder)) {
        if (ConfirmExisting && !ConfirmExisting(ClientFolder))
            return false;
    } else if (!QDir().mkpath(QFileInfo(ClientFolder).absolutePath())) {
        throw EVamo(QStringLiteral("Verzeichnis konnte nicht angelegt werden."));
    }
    setMandantValue(QStringLiteral("Databasename"), ClientFolder);
    BasisDefs().SetValue(QStringLiteral("Progname"), QStringLiteral("VAMO"));
    if (!named.isEmpty()) {
        const db::SplitName split = db::SplitDatabaseName(named);
        if (split.host.isEmpty() && !QFileInfo::exists(named))
            throw EVamo(QStringLiteral("Die Mandantendatei nennt die Datenbank \"%1\", die nicht vorhanden ist. Es "
                                       "wurde nichts konvertiert.")
                            .arg(named));
        NewDatabase = false;
        TargetDatabase = named;
        log(QStringLiteral("Datenbank des Mandanten: ") + named);
        reorganiseClientDatabase(f);
        log(QStringLiteral("Datenbank erfolgreich reorganisiert."));
        setMandantValue(QStringLiteral("Databasename"), TargetDatabase);
        return true;
    }
    const bool placed = finishInterruptedPlacing(existing);
    if (QFileInfo::exists(existing)) {
        NewDatabase = false;
        TargetDatabase = existing;
        reorganiseClientDatabase(f);
        log(QStringLiteral("Datenbank erfolgreich reorganisiert."));
        // A client that a broken run created has never been converted whole: it is converted as a new one.
        if (placed || createdByBrokenRun()) {
            NewDatabase = true;
            log(resumedCreationLine());
        }
        // A client put in place database first whose client file was not written yet.
        if (!paths::findNoCase(ClientFolder, logon::ClientFileName)
            && !newclient::WriteMandantTxt(paths::join(ClientFolder, logon::ClientFileName), existing, {}, DbUser,
                                           DbPassword, f.number.trimmed() + QLatin1Char('_') + f.name1.trimmed(), true,
                                           Caption))
            throw EVamo(QStringLiteral("Die Mandantendatei konnte nicht geschrieben werden."));
    } else {
        NewDatabase = true;
        createClientDatabase(f);
    }
    if (!QFileInfo::exists(existing))
        throw EVamo(QStringLiteral("Datenbank konnte nicht gefunden werden."));
    TargetDatabase = existing;
    // The client's list entry names its database, as the main program's logon reads it from Mandant.txt.
    setMandantValue(QStringLiteral("Databasename"), TargetDatabase);
    return true;
}

void TargetPreparation::takeClientLogin(const TargetFields& f, const QString& database)
{
    // Typed by the administrator under "Datenbank Zugangsdaten": asked for, and used for this run only.
    if (!f.dbUser.trimmed().isEmpty()) {
        DbUser = f.dbUser.trimmed();
        DbPassword = f.dbPassword;
        return;
    }
    const auto path = paths::findNoCase(ClientFolder, logon::ClientFileName);
    const auto file = path ? logon::MandantFile::Load(*path) : std::nullopt;
    const QString user = file ? file->databaseUser().trimmed() : QString();
    if (!db::SplitDatabaseName(database).host.isEmpty()) {
        // The client's own user on the server: never SYSDBA unasked, whose password opens every database there.
        const QString why = QStringLiteral("Die Datenbank des Mandanten liegt auf einem Server (%1), und die "
                                           "Mandantendatei nennt %2: damit meldet sich der Konverter nicht an. Bitte "
                                           "den Datenbank-Benutzer des Mandanten und sein Passwort unter \"Datenbank "
                                           "Zugangsdaten\" angeben. Es wurde nichts konvertiert.");
        switch (logon::RefusedServerUser(user)) {
        case logon::ServerUserRefusal::NoUser:
            throw EVamo(why.arg(database, QStringLiteral("keinen Datenbank-Benutzer")));
        case logon::ServerUserRefusal::Sysdba:
            throw EVamo(why.arg(database, QStringLiteral("SYSDBA als Datenbank-Benutzer")));
        case logon::ServerUserRefusal::None:
            break;
        }
    }
    if (!user.isEmpty()) {
        DbUser = user;
        DbPassword = file->databasePassword();
    }
}

bool TargetPreparation::createdByBrokenRun() const
{
    QFile work(paths::join(ClientFolder, logon::ConversionWorkProtocolName));
    if (!work.open(QIODevice::ReadOnly))
        return false;
    for (const QString& line : codec::fromWin1252(work.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed == createdLine() || trimmed == resumedCreationLine())
            return true;
    }
    return false;
}

bool TargetPreparation::finishInterruptedPlacing(const QString& existing)
{
    // A creation stopped while it put its client in place, database first: the database in the client folder is
    // the complete one of the work folder, which no conversion has touched yet. The rest of the work folder follows
    // it, and the client is converted as a new one.
    const QString work = CreationFolder(ClientFolder);
    if (!QFileInfo::exists(work) || QFileInfo::exists(paths::join(work, databaseFile)) || !QFileInfo::exists(existing))
        return false;
    moveIntoPlace(work);
    log(QStringLiteral("Die abgebrochene Neuanlage des Mandanten wird abgeschlossen."));
    return true;
}

void TargetPreparation::hook(const QString& point) const
{
    if (Hook)
        Hook(point);
}

void TargetPreparation::createClientDatabase(const TargetFields& f)
{
    // The base records of a new database hold ADMIN's password: one must be given.
    if (f.adminPassword.isEmpty())
        throw EVamo(QStringLiteral("Bitte ein Passwort für den Bediener ADMIN angeben."));
    // What an earlier run left of its creation is not a client: built again from the start.
    const QString work = CreationFolder(ClientFolder);
    if (QFileInfo::exists(work) && !QDir(work).removeRecursively())
        throw EVamo(QStringLiteral("Verzeichnis \"%1\" konnte nicht gelöscht werden.").arg(work));
    if (!QDir().mkpath(work))
        throw EVamo(QStringLiteral("Verzeichnis konnte nicht angelegt werden."));
    const QString path = paths::join(work, databaseFile);
    const QString finalPath = paths::join(ClientFolder, databaseFile);
    TsDatabase db;
    const QString created = CreateDatabase(&db, path, DbUser, DbPassword, false, Environment);
    db.Close();
    if (created.isEmpty()) {
        QDir(work).removeRecursively();
        sMessageDlg(QStringLiteral("!"), Caption, QStringLiteral("Datenbank \"%s\" kann nicht angelegt werden !!!"),
                    QStringLiteral("vamokonvert_3584"), {finalPath});
        log(QStringLiteral("Datenbank Neuanlage fehlgeschlagen: \"%1\"").arg(finalPath));
        return;
    }
    hook(QStringLiteral("database created"));
    try {
        TargetDatabase = created;
        reorganiseClientDatabase(f);
        hook(QStringLiteral("reorganised"));
        // The client file names the database where it will be once the client is in place.
        const QString finalName = created.endsWith(path) ? created.left(created.size() - path.size()) + finalPath
                                                         : finalPath;
        if (!newclient::WriteMandantTxt(paths::join(work, logon::ClientFileName), finalName, {}, DbUser, DbPassword,
                                        f.number.trimmed() + QLatin1Char('_') + f.name1.trimmed(), true, Caption))
            throw EVamo(QStringLiteral("Die Mandantendatei konnte nicht geschrieben werden."));
        hook(QStringLiteral("client file written"));
        // Said before the client is put in place, so that the mark below names the run as the one that created it.
        log(createdLine());
        // The mark of a running conversion goes with the client, ahead of it: no moment leaves a client in place
        // that is neither marked nor converted.
        if (BeforePlacing)
            BeforePlacing(work);
        moveIntoPlace(work);
        TargetDatabase = finalName;
    } catch (...) {
        QDir(work).removeRecursively();
        throw;
    }
    hook(QStringLiteral("in place"));
}

void TargetPreparation::moveIntoPlace(const QString& work)
{
    const auto refused = [](const QString& what) {
        return EVamo(QStringLiteral("\"%1\" konnte nicht an seinen Platz gebracht werden.").arg(what));
    };
    if (!QFileInfo::exists(ClientFolder)) {
        if (!QDir().rename(work, ClientFolder))
            throw refused(ClientFolder);
        return;
    }
    // The folder was there already (confirmed): the database first, then the subfolders it lacks, the client
    // file last, so that the folder names no database before it holds a complete one.
    const QDir from(work);
    QStringList entries = from.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const auto last = [&](const QString& name) {
        const qsizetype i = entries.indexOf(name);
        if (i >= 0)
            entries.move(i, entries.size() - 1);
    };
    last(logon::ClientFileName);
    // (The database may be there already: the rest of a placing that was stopped.)
    if (entries.removeAll(databaseFile) > 0)
        entries.prepend(databaseFile);
    // The mark of a running conversion before all.
    if (entries.removeAll(logon::ConversionWorkProtocolName) > 0)
        entries.prepend(logon::ConversionWorkProtocolName);
    for (const QString& name : entries) {
        const QString target = paths::join(ClientFolder, name);
        if (QFileInfo(target).isDir())
            continue; // a subfolder the client has already
        if (QFileInfo::exists(target) && !QFile::remove(target))
            throw refused(target);
        if (!QDir().rename(from.filePath(name), target))
            throw refused(target);
        hook(QStringLiteral("placed ") + name);
    }
    QDir(work).removeRecursively();
}

void TargetPreparation::reorganiseClientDatabase(const TargetFields& f)
{
    BasisDefs().SetValue(QStringLiteral("Bedname"), f.operatorName);
    log(QStringLiteral("Datenbankreorg gestartet"));
    const auto meta = paths::lookupFolder({DataRoot, paths::shippedDir()}, QStringLiteral("MetaDaten"),
                                          {QStringLiteral("*.meta")});
    if (!meta)
        throw EVamo(QStringLiteral("Keine Metadaten vorhanden!!!"));
    QString failure;
    bool ok = false;
    reorg::TReorg reorg;
    try {
        reorg.DatabaseName = TargetDatabase;
        reorg.MetaPfad = paths::withSlash(*meta);
        reorg.LoadMetaFileList();
        reorg.OnProtocol = [this, &failure](const QString& text, int level) {
            if (level == 10)
                failure = text;
            if (level < 0 || level == 4 || level == 5 || level == 9 || level == 10)
                log(text, level);
        };
        reorg.OnProgress = [this](int position, int maximum) {
            if (Progress)
                Progress(position, maximum);
        };
        reorg.DBUser = DbUser;
        reorg.DBPassword = DbPassword;
        reorg.Neuanlage = NewDatabase;
        if (reorg.Check()) {
            const int failed = reorg.RunTodo();
            reorg.ImportPfad = paths::withSlash(*meta);
            reorg.LoadXmlFileList();
            reorg.ImportDefaultData();
            log(QStringLiteral("Datenbankreorg beendet"));
            ok = failed == 0;
            if (!ok)
                failure = QStringLiteral("%1 fehlerhafte Anweisungen").arg(failed);
        } else if (failure.isEmpty()) {
            failure = QStringLiteral("Die Prüfung der Datenbank ist fehlgeschlagen (andere Benutzer angemeldet?).");
        }
    } catch (const EVamo& e) {
        failure = e.text();
    }
    if (NewDatabase) {
        if (!reorg.WriteBaseRecords(f.number, f.name1, f.name2, f.street, f.town,
                                    logon::HashOperatorPassword(f.adminPassword), sScramble(f.takeoverPassword), QString())
            && ok) {
            ok = false;
            failure = QStringLiteral("Die Grunddaten konnten nicht geschrieben werden.");
        }
    }
    if (!ok)
        throw EVamo(QStringLiteral("Datenbankreorganisation fehlgeschlagen: ") + failure);
}

QString TargetPreparation::createdLine() { return QStringLiteral("Datenbank erfolgreich angelegt."); }

QString TargetPreparation::resumedCreationLine()
{
    return QStringLiteral("Der Mandant wurde von einem abgebrochenen Lauf angelegt und wird wie ein neuer Mandant "
                          "konvertiert.");
}

QString ClientDatabaseOf(const QString& clientFolder, const QString& mandantenDir)
{
    const auto path = paths::findNoCase(clientFolder, logon::ClientFileName);
    const auto file = path ? logon::MandantFile::Load(*path) : std::nullopt;
    const QString written = file ? file->value(logon::mandant_key::DatabaseName).trimmed() : QString();
    if (written.isEmpty())
        return paths::join(clientFolder, databaseFile);
    return logon::ResolveClientDatabaseName(written, mandantenDir, clientFolder).name;
}

bool NamesFile(const QString& databaseName, const QString& path)
{
    // A client created through a server of this computer names its folder's file with that server's host.
    const db::SplitName split = db::SplitDatabaseName(databaseName);
    const QString file = split.filePath.isEmpty() ? databaseName : split.filePath;
    const QFileInfo a(file), b(path);
    if (a.exists() && b.exists())
        return a.canonicalFilePath() == b.canonicalFilePath();
    return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}

QString CreationFolder(const QString& clientFolder)
{
    const QFileInfo info(clientFolder);
    return paths::join(info.absolutePath(), QLatin1Char('.') + info.fileName() + QStringLiteral(".neu"));
}

QStringList UnfinishedCreations(const QString& mandantenDir)
{
    QStringList names;
    for (const QString& folder :
         QDir(mandantenDir).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (folder.size() > 5 && folder.startsWith(QLatin1Char('.')) && folder.endsWith(QStringLiteral(".neu")))
            names << folder.mid(1, folder.size() - 5);
    }
    return names;
}

} // namespace vamo::converter
