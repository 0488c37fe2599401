/*
 * Drives the new-client wizard over the shared logon state (`logon_`), the `folder` member and the
 * BasisDefs lists "Mandant", "Menue" and "Bediener". Start admits only ADMIN and sets Neuanlage.
 * AcceptNewClientPage checks the page and fills "Mandant". CreateClientDatabase then makes the
 * folder, the database and the client file and hands over to ReorgDatabase, which runs the
 * reorganisation, imports default data and writes base records. ChooseDatabase instead checks an
 * existing database and has AdoptDatabase register it. AfterRun and Finish make the client whose
 * row matches `folder` current.
 */
#include "admin/newclient/NewClientProcess.h"

#include "admin/logon/ClientFolder.h"
#include "admin/logon/NameValueFile.h"
#include "admin/logon/PasswordHash.h"
#include "admin/newclient/ServerUser.h"
#include "admin/reorg/Reorg.h"
#include "framework/controls/UserAction.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/db/Connect.h"
#include "framework/db/ConnectionName.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace vamo::newclient {

using logon::LogonResultCode;

namespace {

// Name of the BasisDefs list holding the client file's lines; WriteMandantTxt builds the file from
// it and writes the saved lines back.
const QString listMandant = QStringLiteral("Mandant");
// File name of the database made inside a new client's folder by CreateClientDatabase.
const QString databaseFile = QStringLiteral("BRQ.GDB");

// Program name from BasisDefs; it forms the menu file name "Design/<ProgName>_Menue.txt" looked up
// in ReorgDatabase.
QString progName()
{
    return BasisDefs().GetValue(QStringLiteral("ProgName"));
}

QString nowText()
{
    // Timestamp for the log lines that open and close a database creation.
    return QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

// A database name as a comparable file path: the path part of a connection name, made absolute.
QString comparablePath(const QString& name)
{
    const db::SplitName split = db::SplitDatabaseName(name);
    // A name without a separate file path part is taken whole as the path.
    const QString path = split.filePath.isEmpty() ? name : split.filePath;
    // cleanPath and absoluteFilePath make spellings such as "a/./b" and "a/b" compare equal in
    // AdoptDatabase.
    return QDir::cleanPath(QFileInfo(paths::fromStored(path)).absoluteFilePath());
}

// Whether the database opened under that connection name lies on a server (the embedded engine opens a path).
bool onServer(const QString& connectedName)
{
    // A non-empty host part in the connection name means a server; an embedded path has none.
    return !db::SplitDatabaseName(connectedName).host.isEmpty();
}

} // namespace

// Joins without cleaning, e.g. "1000" and "Muster" give "1000_Muster"; callers trim the number but
// not name 1.
QString TypedFolderName(const QString& number, const QString& name1)
{
    return number + QLatin1Char('_') + name1;
}

bool WriteMandantTxt(const QString& clientFile, const QString& databaseName, const QString& uncPath,
                     const QString& user, const QString& password, const QString& clientName, bool always,
                     const QString& caption)
{
    // A reference into the shared list, so keys already there (such as Mandname set by
    // AcceptNewClientPage) are kept in the file.
    QStringList& list = BasisDefs().List(listMandant);
    try {
        // Any EVamo from building, setting or saving the file is caught below, shown under
        // `caption`, and gives false.
        logon::MandantFile file(list);
        file.setValue(logon::mandant_key::DatabaseName, databaseName);
        if (!uncPath.isEmpty())
            file.setValue(logon::mandant_key::DbUncPfad, uncPath);
        file.setDatabaseCredentials(user, password);
        file.setValue(logon::mandant_key::Mandname, clientName);
        if (always)
            QFile::remove(clientFile); // a new client's file is written whole
        file.Save(clientFile);
        // The list takes the written lines only after Save succeeded; a throw leaves it as it was.
        list = file.lines();
    } catch (const EVamo& e) {
        vamo::controls::showActionError(e, QStringLiteral("!"), caption);
        return false;
    }
    // The subfolders go into the client file's own folder, and their creation decides the result.
    return logon::CreateClientSubfolders(QFileInfo(clientFile).absolutePath(), caption);
}

NewClientProcess::NewClientProcess(logon::LogonProcess& logon) : logon_(logon) {}

void NewClientProcess::log(const QString& text, int level)
{
    // Logging is a no-op while no handler is connected.
    if (onLog)
        onLog(text, level);
}

void NewClientProcess::message(const QString& text, const QString& key, const QVariantList& args,
                               const QString& title) const
{
    // An empty title falls back to the logon dialog's caption.
    sMessageDlg(QStringLiteral("!"), title.isEmpty() ? logon_.caption : title, text, key, args);
}

std::optional<QString> NewClientProcess::metaFolder() const
{
    const auto folder = logon_.lookupFolder(QStringLiteral("MetaDaten"), {QStringLiteral("*.meta")});
    if (!folder)
        return std::nullopt;
    // The trailing slash lets the reorganisation append metadata file names directly.
    return paths::withSlash(*folder);
}

bool NewClientProcess::Start(const QString& operatorName)
{
    if (operatorName.trimmed().compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) != 0) {
        sMessageDlg(QStringLiteral("O!"), logon_.caption,
                    QStringLiteral("Nur der \"ADMIN\" darf einen neuen Mandanten anlegen !"),
                    QStringLiteral("sanmeldung_348"), {});
        return false;
    }
    logon_.SetTyped(operatorName.trimmed().toUpper(), logon_.typedPassword());
    // Neuanlage is passed to the reorganisation, makes ReorgDatabase load the menu file, and is
    // reset by Finish.
    logon_.Neuanlage = true;
    // Cleared so a folder from an earlier pass is not reused.
    folder.clear();
    return true;
}

bool NewClientProcess::credentialsStorable(const QString& user, const QString& password) const
{
    try {
        // Scrambling is only a probe here; its results are discarded, and a value it cannot handle
        // throws EVamo.
        sScramble(user);
        sScramble(password);
    } catch (const EVamo& e) {
        message(e.text(), {}, {}, QStringLiteral("Neuanlage"));
        return false;
    }
    return true;
}

bool NewClientProcess::serverUserAccepted(const QString& user, const QString& title) const
{
    const ServerUserRefusal refusal = RefusedServerUser(user);
    // Any refusal other than None is shown with its text under `title`.
    if (refusal == ServerUserRefusal::None)
        return true;
    message(logon::ServerUserRefusalText(refusal), {}, {}, title);
    return false;
}

bool NewClientProcess::AcceptNewClientPage(const ClientData& data, const QString& dbUser, const QString& dbPassword,
                                           PageField* field)
{
    // Records the field to correct when the caller asked for it and returns false, so each refusal
    // is a single return.
    const auto refuse = [field](PageField f) {
        if (field)
            *field = f;
        return false;
    };
    QStringList& mandant = BasisDefs().List(listMandant);
    // Cleared on every call, so the list holds only what this attempt sets.
    mandant.clear();
    if (data.number.trimmed().isEmpty()) {
        message(QStringLiteral("Bitte Mandantennr eingeben."), QStringLiteral("sanmeldung_478"), {},
                QStringLiteral("Neuanlage"));
        return refuse(PageField::Number);
    }
    if (data.name1.trimmed().isEmpty()) {
        message(QStringLiteral("Bitte Name1 eingeben."), QStringLiteral("sanmeldung_483"), {},
                QStringLiteral("Neuanlage"));
        return refuse(PageField::Name1);
    }
    // Nullopt when number and name 1 give no usable folder name; that is refused like an existing
    // folder, with the typed text shown instead.
    const auto cleaned = logon::NewClientFolderName(data.number, data.name1);
    const QString typed = TypedFolderName(data.number.trimmed(), data.name1);
    logon::SetLineValue(mandant, logon::mandant_key::Mandname, typed);
    const QString path = cleaned ? paths::join(logon_.mandantenDir(), *cleaned) : QString();
    if (!cleaned || QFileInfo::exists(path)) {
        message(QStringLiteral("Verzeichnis '%s' existiert bereits."), QStringLiteral("sanmeldung_490"),
                {cleaned.value_or(typed)}, QStringLiteral("Neuanlage"));
        return refuse(PageField::Number);
    }
    // The client file keeps them scrambled: refused here, before anything is created.
    if (!credentialsStorable(dbUser, dbPassword))
        return refuse(PageField::DbUser);
    // Safe to dereference below: `cleaned` was checked above.
    logon::SetLineValue(mandant, QStringLiteral("Databasename"), path);
    // Remembered for AfterRun and Finish, which look the client's row up by it.
    folder = *cleaned;
    log(sTranslate(QStringLiteral("Zum Erstellen der neuen Datenbank Button \"Fertigstellen\" drücken"),
                   QStringLiteral("sAnmeldung_496")));
    log(QString());
    return true;
}

bool NewClientProcess::CreateClientDatabase(const ClientData& data, const QString& dbUser, const QString& dbPassword)
{
    // Checked first, so nothing is created when no metadata folder exists.
    const auto meta = metaFolder();
    if (!meta) {
        message(QStringLiteral("Keine Metadaten vorhanden!!!"), QStringLiteral("sanmeldung_720"));
        return false;
    }
    log(sTranslateFmt(QStringLiteral("<%s>  Datenbankneuanlage gestartet"), QStringLiteral("sAnmeldung_725"),
                      {nowText()}));
    const auto cleaned = logon::NewClientFolderName(data.number, data.name1);
    // The folder name is recomputed from the data; a nullopt returns false without a message.
    if (!cleaned || !credentialsStorable(dbUser, dbPassword))
        return false;
    folder = *cleaned;
    const QString dir = paths::join(logon_.mandantenDir(), folder);
    // Any existing folder is refused, including one left by an earlier failed creation.
    if (QFileInfo::exists(dir)) {
        message(QStringLiteral("Datenpfad \"%s\" bereits vorhanden !!!"), QStringLiteral("sanmeldung_727"), {dir});
        return false;
    }
    const auto& env = logon_.environment();
    const QString file = paths::join(dir, databaseFile);
    // Where the database goes decides the login the client file keeps: the embedded engine its local one, a
    // server the client's own user (asked for when none was typed), never SYSDBA. Found before anything is made.
    ConnectRequest route;
    route.databaseName = file;
    route.user = dbUser;
    route.password = dbPassword;
    try {
        // Used as a probe: only the fields ConnectDatabase fills into `route` are read; a failure
        // is ignored because the database does not exist yet.
        ConnectDatabase(nullptr, route, env.connect);
    } catch (const EVamo&) {
        // Nothing answered: the creation below tells so.
    }
    if (!route.server.isEmpty() && !serverUserAccepted(route.user, QStringLiteral("Neuanlage")))
        return false;
    // The credentials are taken from `route`, not from the typed ones, and checked again at 235
    // since they may differ.
    const QString user = route.user;
    const QString password = route.password;
    if (!credentialsStorable(user, password))
        return false;
    if (!QDir().mkpath(dir)) {
        message(QStringLiteral("Datenpfad \"%s\" kann nicht angelegt werden !!!"), QStringLiteral("sanmeldung_732"),
                {dir});
        return false;
    }
    // An empty result means failure; otherwise it is the connection name stored in the client file
    // and the logon.
    const QString name = CreateDatabase(env.db, file, user, password, true, env.connect);
    if (name.isEmpty()) {
        message(QStringLiteral("Datenbank \"%s\" kann nicht angelegt werden !!!"), QStringLiteral("sanmeldung_746"),
                {file});
        return false;
    }
    // ReorgDatabase opens this name; clearing UncPath and TakeoverPassword keeps a previous
    // client's values out, so an empty take-over password in `data` stores an empty one.
    logon_.FullDatabaseName = name;
    logon_.UncPath.clear();
    logon_.TakeoverPassword.clear();
    // Cleared so the new client file carries only the keys WriteMandantTxt sets.
    BasisDefs().List(listMandant).clear();
    if (!WriteMandantTxt(paths::join(dir, logon::ClientFileName), name, {}, user, password,
                         TypedFolderName(data.number.trimmed(), data.name1), true, logon_.caption))
        return false;
    log(sTranslateFmt(QStringLiteral("Datenbank: %s  angelegt "), QStringLiteral("sAnmeldung_757"), {file}));
    // The whole creation succeeds only if the reorganisation does; the end line is logged either
    // way.
    const bool ran = ReorgDatabase(data, user, password);
    log(sTranslateFmt(QStringLiteral("<%s>  Datenbankneuanlage beendet"), QStringLiteral("sAnmeldung_768"),
                      {nowText()}));
    return ran;
}

bool NewClientProcess::ReorgDatabase(const ClientData& data, const QString& dbUser, const QString& dbPassword)
{
    // Without a typed operator the reorganisation runs as ADMIN; the name goes to BasisDefs
    // "Bedname".
    const QString op = logon_.typedOperator().isEmpty() ? QStringLiteral("ADMIN") : logon_.typedOperator().toUpper();
    BasisDefs().SetValue(QStringLiteral("Bedname"), op);
    const auto meta = metaFolder();
    if (!meta) {
        message(QStringLiteral("Keine Metadaten vorhanden!!!"), QStringLiteral("sanmeldung_720"));
        return false;
    }
    log(sTranslate(QStringLiteral("Datenbankreorg gestartet"), QStringLiteral("sAnmeldung_785")));
    try {
        reorg::TReorg reorg;
        // Requires FullDatabaseName set before, by CreateClientDatabase or by the logon.
        reorg.DatabaseName = logon_.FullDatabaseName;
        reorg.MetaPfad = *meta;
        reorg.LoadMetaFileList();
        QString lastFailure;
        // Level-10 lines are remembered as the last failure for the base-record message; only
        // levels 4, 5, 9 and 10 reach the log. The reference stays valid because `reorg` is local
        // to this block.
        reorg.OnProtocol = [this, &lastFailure](const QString& text, int level) {
            if (level == 10)
                lastFailure = text;
            if (level == 4 || level == 5 || level == 9 || level == 10)
                log(text, level);
        };
        reorg.OnProgress = [this](int position, int value) {
            if (onProgress)
                onProgress(position, value);
        };
        reorg.DBUser = dbUser;
        reorg.DBPassword = dbPassword;
        reorg.Neuanlage = logon_.Neuanlage;
        // A refused check returns false without a message from this method.
        if (!reorg.Check())
            return false;
        // The count of failed statements is judged only after default data and base records are
        // written.
        const int failed = reorg.RunTodo();
        reorg.ImportPfad = *meta;
        reorg.LoadXmlFileList();
        reorg.ImportDefaultData();
        log(sTranslate(QStringLiteral("Datenbankreorg beendet"), QStringLiteral("sAnmeldung_801")));

        QStringList& menue = BasisDefs().List(QStringLiteral("Menue"));
        if (logon_.Neuanlage) {
            menue.clear();
            // A menu file that cannot be read leaves an empty menu; a missing one is reported but
            // the run goes on.
            const auto file = logon_.lookupFile(QStringLiteral("Design/") + progName() + QStringLiteral("_Menue.txt"));
            if (file)
                menue = logon::ReadLinesFile(*file).value_or(QStringList());
            else
                message(QStringLiteral("Kein Menü vorhanden !!!"), QStringLiteral("sanmeldung_810"));
        }
        // A take-over password left empty keeps the stored one.
        const QString takeover = data.takeoverPassword.isEmpty() ? logon_.TakeoverPassword : data.takeoverPassword;
        // Cleared so only a failure raised while writing base records is reported.
        lastFailure.clear();
        // The ADMIN password is stored as its hash, the take-over password scrambled, and the menu
        // lines joined with CRLF.
        if (!reorg.WriteBaseRecords(data.number, data.name1, data.name2, data.street, data.town,
                                    logon::HashOperatorPassword(data.adminPassword), sScramble(takeover),
                                    menue.join(QStringLiteral("\r\n")))) {
            message(lastFailure.isEmpty() ? QStringLiteral("Die Grunddaten konnten nicht geschrieben werden.")
                                          : lastFailure,
                    {});
            return false;
        }
        // Failed statements leave the structure behind the metadata (the program version is not advanced): the
        // run counts as failed, so that the run page and its log stay for a repetition.
        if (failed > 0) {
            const QString text =
                QStringLiteral("Die Reorganisation ist mit %1 fehlerhaften Anweisungen beendet worden; "
                               "siehe Protokoll.")
                    .arg(failed);
            log(text, 10);
            message(text, {});
            return false;
        }
    } catch (const EVamo& e) {
        // Any EVamo from the reorganisation steps is logged at level 10 and shown.
        log(e.text(), 10);
        message(e.text(), {});
        return false;
    }
    return true;
}

std::optional<LogonResultCode> NewClientProcess::ChooseDatabase(const QString& path)
{
    // The way to the database decides the login the client file keeps: the embedded engine its local one, a server
    // that holds the file the client's own user (the login dialog asks), never SYSDBA.
    ConnectRequest route;
    // Only the path is set; ConnectDatabase supplies user and password.
    route.databaseName = path;
    bool reached = false;
    try {
        // A throw counts the same as an unreached database.
        reached = ConnectDatabase(nullptr, route, logon_.environment().connect);
    } catch (const EVamo&) {
        reached = false;
    }
    if (!reached) {
        logon_.LogonResult(logon::lrNotReached, true);
        return std::nullopt;
    }
    // The server test uses the name actually connected, not the chosen path.
    if (onServer(route.connectedName) && !serverUserAccepted(route.user, QStringLiteral("AUSWAHL")))
        return std::nullopt;
    const LogonResultCode code = logon_.CheckLogon(path, route.user, route.password, true);
    // An unreached database is reported; any other result except first call returns nothing
    // without a report here.
    if (code == logon::lrNotReached) {
        logon_.LogonResult(code, true);
        return std::nullopt;
    }
    // Only a database the check accepted for the wizard (ADMIN, first call) is taken over.
    if (code != logon::lrFirstCall)
        return std::nullopt;
    // A failed registration drops the connection the check opened.
    if (!AdoptDatabase(path)) {
        logon_.Disconnect();
        return std::nullopt;
    }
    // The result is reported only once the database is registered.
    logon_.LogonResult(code, true);
    return code;
}

bool NewClientProcess::AdoptDatabase(const QString& path)
{
    // The trailing slash keeps the prefix test at 399 from matching a sibling such as
    // "Mandanten2".
    const QString base = paths::withSlash(logon_.mandantenDir());
    const QString wanted = comparablePath(path);
    for (const logon::ClientEntry& row : logon_.clients()) {
        // Exact name matches come first; otherwise the row's database name is resolved against its
        // own folder and compared case-insensitively.
        bool same = row.Databasename == path ||
                    (!logon_.FullDatabaseName.isEmpty() && row.Databasename == logon_.FullDatabaseName);
        if (!same) {
            const auto resolved = logon::ResolveClientDatabaseName(row.Databasename, base,
                                                                   QFileInfo(row.Mandanttxt).absolutePath());
            same = comparablePath(resolved.name).compare(wanted, Qt::CaseInsensitive) == 0;
        }
        if (same) {
            message(QStringLiteral("Bereits angelegt im Mandant \"%s\"."), QStringLiteral("sanmeldung_407"),
                    {row.MandName}, QStringLiteral("AUSWAHL"));
            logon_.Disconnect();
            return false;
        }
    }
    // Without company data the client name is just "_".
    const logon::CompanyRow company = logon_.company.value_or(logon::CompanyRow{});
    const QString clientName = company.MandNr + QLatin1Char('_') + company.Name1;
    QStringList& mandant = BasisDefs().List(listMandant);
    mandant.clear();
    logon::SetLineValue(mandant, logon::mandant_key::Mandname, clientName);

    QString clientDir;
    const QString fileDir = paths::withSlash(QFileInfo(wanted).absolutePath());
    if (fileDir.startsWith(base, Qt::CaseInsensitive)) {
        // E.g. base "D:/Data/Mandanten/" and file "D:/Data/Mandanten/1000_X/BRQ.GDB" give
        // "1000_X/", which equals first + "/".
        const QString below = fileDir.mid(base.size());
        // A database lying directly in the client root is refused.
        if (below.isEmpty()) {
            message(QStringLiteral("Verzeichnisauswahl ist ungültig."), QStringLiteral("sanmeldung_387"), {},
                    QStringLiteral("AUSWAHL"));
            return false;
        }
        const QString first = below.left(below.indexOf(QLatin1Char('/')));
        if (below == first + QLatin1Char('/')) {
            // The database's folder becomes the client folder only when it holds no client file
            // yet; otherwise a numbered folder is made below.
            if (!paths::findNoCase(base + first, logon::ClientFileName))
                clientDir = base + first;
        } else if (sMessageDlg(QStringLiteral("?JN"), QStringLiteral("AUSWAHL"),
                               QStringLiteral("Mandantenpfad \"%s\" befindet sich wahrscheinlich unter einen "
                                              "anderen Mandanten.\\nAbbrechen ?"),
                               QStringLiteral("sanmeldung_349"), {fileDir}) == mrYes) {
            return false;
        }
    }
    if (clientDir.isEmpty()) {
        const QString stem = logon::CleanFolderName(clientName);
        // Tries stem_1 to stem_999, skipping folders that hold a client file; a folder that exists
        // without one is reused. If all are taken, false without a message.
        for (int n = 1; n <= 999 && clientDir.isEmpty(); ++n) {
            const QString candidate = base + stem + QLatin1Char('_') + QString::number(n);
            if (paths::findNoCase(candidate, logon::ClientFileName))
                continue;
            // An unsafe name or a failing mkpath stops the search with a message.
            if (!paths::isSafeFileName(stem + QLatin1Char('_') + QString::number(n)) || !QDir().mkpath(candidate)) {
                message(QStringLiteral("Datenpfad \"%s\" kann nicht angelegt werden !!!"),
                        QStringLiteral("sanmeldung_445"), {candidate});
                return false;
            }
            clientDir = candidate;
        }
        if (clientDir.isEmpty())
            return false;
    }
    // The chosen path is stored as the UNC path, with the credentials the logon used.
    if (!WriteMandantTxt(paths::join(clientDir, logon::ClientFileName), logon_.FullDatabaseName, wanted,
                         logon_.DbUser, logon_.DbPassword, clientName, true, logon_.caption))
        return false;
    // The folder relative to the client root, e.g. "1000_Muster_1".
    folder = clientDir.mid(base.size());
    // Reloaded so the new client's row can be found.
    logon_.LoadClientList();
    logon_.setCurrent(logon_.rowOfFolder(folder));
    return true;
}

bool NewClientProcess::CheckTakeoverPassword(const QString& typed) const
{
    // Exact, case-sensitive comparison.
    if (typed == logon_.TakeoverPassword)
        return true;
    message(QStringLiteral("Datenbank-Passwort ist falsch."), QStringLiteral("sanmeldung_514"), {},
            QStringLiteral("Datenbankauswahl"));
    return false;
}

bool NewClientProcess::CheckAdminPassword(const QString& typed) const
{
    // A database without an ADMIN hash accepts any typed password.
    if (!logon_.AdminPasswordHash || logon::VerifyOperatorPassword(typed, *logon_.AdminPasswordHash))
        return true;
    message(QStringLiteral("Passwort ist falsch !!!"), QStringLiteral("sanmeldung_686"), {},
            QStringLiteral("Datenbankauswahl"));
    return false;
}

ClientData NewClientProcess::ExistingClientData() const
{
    ClientData d;
    if (logon_.company) {
        d.number = logon_.company->MandNr;
        d.name1 = logon_.company->Name1;
        d.name2 = logon_.company->Name2;
        d.street = logon_.company->Strasse;
        d.town = logon_.company->Ort;
    }
    return d;
}

void NewClientProcess::AfterRun()
{
    logon_.setCurrent(logon_.rowOfFolder(logon::CleanFolderName(folder)));
    logon::SetLineValue(BasisDefs().List(QStringLiteral("Bediener")), QStringLiteral("MandPfad"), folder);
    try {
        // A failure to save is shown but does not stop the wizard.
        logon_.SaveOperatorFile();
    } catch (const EVamo& e) {
        message(e.text(), {});
    }
}

void NewClientProcess::Finish()
{
    // The list is reloaded before the row is looked up, so a client created in this run is found.
    logon_.LoadClientList();
    logon::SetLineValue(BasisDefs().List(QStringLiteral("Bediener")), QStringLiteral("MandPfad"), folder);
    logon_.setCurrent(logon_.rowOfFolder(logon::CleanFolderName(folder)));
    logon_.Neuanlage = false;
}

} // namespace vamo::newclient
