/*
 * Carries out the logon dialog's work. It keeps the client list and its current row, and on Logon
 * it checks the chosen client, loads its client file into the list "Mandant" and restores forced
 * writes. CheckLogon then connects, reads the database, decides through DecideLogon and stores the
 * login back, and LogonResult turns the code into the dialog's next Step. State lives both in
 * members (clients_, current_, clientFile_, folder, operator_, password_) and in the BasisDefs
 * lists and values that later steps read. LoadClientList must have filled clients_ before Logon
 * can pick a row.
 */
#include "admin/logon/LogonProcess.h"

#include "admin/logon/ClientFolder.h"
#include "admin/logon/ForcedWritesRecovery.h"
#include "admin/logon/NameValueFile.h"
#include "admin/logon/OperatorFile.h"
#include "admin/logon/OperatorSettings.h"
#include "admin/logon/ServerUserRule.h"
#include "admin/logon/UnfinishedConversion.h"
#include "admin/restore/RestoreMark.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Paths.h"
#include "framework/core/Translation.h"
#include "framework/db/ConnectionName.h"
#include "framework/db/TsDatabase.h"

#include <QFileInfo>

namespace vamo::logon {

namespace {

const QString listMandant = QStringLiteral("Mandant");
const QString listBediener = QStringLiteral("Bediener");

// A memo text as list lines.
QStringList textLines(const QString& text)
{
    // An empty text gives no lines rather than one empty line. CR is dropped from CRLF endings,
    // and a final line feed adds no empty last line, e.g. "a\r\nb\r\n" gives "a" and "b".
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines) {
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Also true for an empty list, so a memo made only of blank lines counts as no menu.
bool isBlank(const QStringList& lines)
{
    for (const QString& l : lines) {
        if (!l.trimmed().isEmpty())
            return false;
    }
    return true;
}

QString progName()
{
    return BasisDefs().GetValue(QStringLiteral("ProgName"));
}

} // namespace

LogonProcess::LogonProcess(Environment env) : env_(std::move(env))
{
    // An empty shipped folder falls back to paths::shippedDir, so the lookups below have a second
    // base.
    if (env_.shippedDir.isEmpty())
        env_.shippedDir = paths::shippedDir();
}

QString LogonProcess::mandantenDir() const
{
    return paths::join(env_.dataRoot, QStringLiteral("Mandanten"));
}

QStringList LogonProcess::lookupBases() const
{
    // The data root is listed before the shipped folder.
    QStringList bases{env_.dataRoot};
    if (!env_.shippedDir.isEmpty())
        bases.append(env_.shippedDir);
    return bases;
}

std::optional<QString> LogonProcess::lookupFile(const QString& relative) const
{
    return paths::lookup(lookupBases(), relative);
}

std::optional<QString> LogonProcess::lookupFolder(const QString& relative, const QStringList& nameFilters) const
{
    return paths::lookupFolder(lookupBases(), relative, nameFilters);
}

int LogonProcess::rowOfFolder(const QString& folderName) const
{
    for (int i = 0; i < clients_.size(); ++i) {
        // Folder names are matched without regard to case. The first match wins, and -1 means
        // none.
        if (clients_[i].MandPfad.compare(folderName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool LogonProcess::DeleteClient(int row)
{
    if (row < 0 || row >= clients_.size())
        return false;
    // Anything other than Yes leaves the client untouched.
    if (sMessageDlg(QStringLiteral("?_JN"), caption, QStringLiteral("Möchten Sie den Mandanten wirklich löschen ?"),
                    QStringLiteral("sanmeldung_987"), {}) != mrYes)
        return false;
    // The row is dropped whatever DeleteClientFile returns; the folder and the database stay.
    DeleteClientFile(clients_[row].Mandanttxt);
    removeRow(row);
    return true;
}

void LogonProcess::message(const QString& text, const QString& key) const
{
    sMessageDlg(QStringLiteral("!"), caption, text, key, {});
}

void LogonProcess::removeRow(int row)
{
    if (row < 0 || row >= clients_.size())
        return;
    clients_.removeAt(row);
    // Keeps current_ inside the list, e.g. removing the only row of one leaves current_ at -1.
    if (current_ >= clients_.size())
        current_ = clients_.size() - 1;
}

int LogonProcess::rowOfClientFile(const QString& path) const
{
    for (int i = 0; i < clients_.size(); ++i) {
        // The path is compared exactly, unlike in rowOfFolder. A result of -1 makes removeRow do
        // nothing.
        if (clients_[i].Mandanttxt == path)
            return i;
    }
    return -1;
}

void LogonProcess::LoadClientList()
{
    operators_ = OperatorPickList(env_.dataRoot, progName());
    clients_ = ListClients(mandantenDir());
    // The first row is current until OperatorExit selects the operator's last client.
    current_ = clients_.isEmpty() ? -1 : 0;
}

bool LogonProcess::OperatorExit(QString& operatorName)
{
    // An empty name means ADMIN, and the caller's string is changed to that.
    if (operatorName.trimmed().isEmpty())
        operatorName = QStringLiteral("ADMIN");
    QStringList& bediener = BasisDefs().List(listBediener);
    // The list is cleared before any early return, so a missing operator file leaves it empty.
    bediener.clear();
    const auto path = OperatorFilePath(env_.dataRoot, progName(), operatorName);
    if (!path)
        return false;
    const auto file = paths::findNoCase(env_.dataRoot, QStringLiteral("Bediener/") + QFileInfo(*path).fileName());
    if (!file)
        return false;
    // An unreadable file also gives an empty list.
    bediener = ReadLinesFile(*file).value_or(QStringList());

    bool switched = false;
    QString sprache = LineValue(bediener, QStringLiteral("Sprache"));
    // A missing language is filled with the default in the list as well, so a later
    // SaveOperatorFile stores it.
    if (sprache.isEmpty()) {
        sprache = kDefaultSprache;
        SetLineValue(bediener, QStringLiteral("Sprache"), sprache);
    }
    // The language command runs only when the setting actually changes, and the return value tells
    // the caller that it did.
    if (BasisDefs().GetValue(QStringLiteral("Sprache")) != sprache) {
        BasisDefs().SetValue(QStringLiteral("Sprache"), sprache);
        BasisDefs().ExecuteCommand(env_.owner, nullptr, nullptr, 0, QStringLiteral("Sprache"), 0);
        switched = true;
    }
    const QString last = LineValue(bediener, QStringLiteral("MandPfad"));
    for (int i = 0; i < clients_.size(); ++i) {
        // The operator's last client folder becomes current when it is still listed; otherwise
        // current_ stays as it was.
        if (!last.isEmpty() && clients_[i].MandPfad.compare(last, Qt::CaseInsensitive) == 0) {
            current_ = i;
            break;
        }
    }
    return switched;
}

LogonProcess::Step LogonProcess::Logon(const QString& operatorName, const QString& password)
{
    Neuanlage = false;
    // Cleared first, so nothing of a previous client survives into this attempt.
    BasisDefs().List(listMandant).clear();
    // With no clients at all the wizard takes over.
    if (clients_.isEmpty())
        return {Next::StartWizard, LogonFocus::None};
    if (current_ < 0)
        current_ = 0;
    // A copy, because removeRow and LoadClientList below change clients_.
    const ClientEntry row = clients_[current_];
    if (row.Databasename.isEmpty()) {
        message(QStringLiteral("Kein Mandantenpfad angelegt !!!"), QStringLiteral("sanmeldung_311"));
        // A client without a database name loses its list row; its file stays.
        removeRow(current_);
        return {Next::Stay, LogonFocus::None};
    }
    // A client whose conversion has not ended holds part of its data: nobody works in it until a run completes it.
    if (ConversionUnfinished(paths::join(mandantenDir(), row.MandPfad))) {
        message(ConversionUnfinishedText(row.MandPfad), {});
        return {Next::Stay, LogonFocus::None};
    }
    if (operatorName.trimmed().isEmpty()) {
        message(QStringLiteral("Bitte Bedienername eingeben"), QStringLiteral("sanmeldung_316"));
        return {Next::Stay, LogonFocus::Operator};
    }
    // The file may have gone since the list was read, so the list is then read again.
    if (!QFileInfo(row.Mandanttxt).isFile()) {
        message(QStringLiteral("Mandant nicht mehr vorhanden"), QStringLiteral("sanmeldung_321"));
        LoadClientList();
        return {Next::Stay, LogonFocus::Operator};
    }
    if (!IsValidOperatorName(operatorName.trimmed())) {
        message(QStringLiteral("Bediener nicht berechtigt !!!"), QStringLiteral("sanmeldung_691"));
        return {Next::Stay, LogonFocus::Operator};
    }
    SetTyped(operatorName, password);
    BasisDefs().SetValue(QStringLiteral("MandPfad"), paths::withSlash(paths::join(mandantenDir(), row.MandPfad)));
    folder = row.MandPfad;
    clientFile_ = row.Mandanttxt;
    // Loaded again because a ClientEntry holds only a few of the file's keys, and the whole file
    // becomes the list "Mandant".
    const auto file = MandantFile::Load(row.Mandanttxt);
    if (!file) {
        message(QStringLiteral("Mandant nicht mehr vorhanden"), QStringLiteral("sanmeldung_321"));
        LoadClientList();
        return {Next::Stay, LogonFocus::Operator};
    }
    BasisDefs().List(listMandant) = file->lines();
    // A database the converter left without forced writes (its run failed before switching them on) gets them
    // back before anyone works in it.
    TsConnectParams credentials;
    // The file's descrambled login is passed on. With an empty user, RestoreForcedWritesOf reads
    // the same file itself.
    credentials.user = file->databaseUser();
    credentials.password = file->databasePassword();
    const QString restored = RestoreForcedWritesOf(paths::join(mandantenDir(), row.MandPfad), credentials);
    // The report only goes to the log; a failed restore does not stop the logon.
    if (!restored.isEmpty())
        qInfo().noquote() << restored;
    // CheckLogon connects and decides; LogonResult maps its code to the dialog's next step.
    const LogonResultCode code =
        CheckLogon(file->value(mandant_key::DatabaseName), file->databaseUser(), file->databasePassword(), false);
    return LogonResult(code, false);
}

void LogonProcess::readDatabase(LogonFacts& facts, bool wizard)
{
    TsDatabase& db = *env_.db;
    const QString prog = progName();
    // Without BRQDEF there is no company row, no system settings and no program list. The check
    // for the user tables below still runs and decides.
    if (TableExists(db, QStringLiteral("BRQDEF"))) {
        company = ReadCompanyRow(db);
        if (company) {
            TakeoverPassword = company->TakeoverPassword;
            // The Mandname line of the list "Mandant" becomes "<MandNr>_<Name1>", and
            // writeClientFile then saves it into the client file.
            SetLineValue(BasisDefs().List(listMandant), mandant_key::Mandname,
                         company->MandNr + QLatin1Char('_') + company->Name1);
            BasisDefs().SetValue(QStringLiteral("Mandname"), company->Name1);
            BasisDefs().SetValue(QStringLiteral("MandNr"), company->MandNr);
        }
        // The client's system settings hold from the logon on, not only after a save in the system data form.
        BasisDefs().List(QStringLiteral("System")) = ReadSystemSettings(db);
        programLines = QStringList{sTranslate(QStringLiteral("Bestehende Programme:"), QStringLiteral("sAnmeldung_641"))};
        for (const ProgramVersion& v : ReadProgramVersions(db)) {
            programLines.append(v.program);
            // Only this program's row sets DbProgVersion. When no row matches, it stays empty,
            // which DecideLogon treats as a first call.
            if (v.program == prog)
                DbProgVersion = v.version;
        }
    } else {
        message(QStringLiteral("Keine BRQ-Datenbank (BRQDEF fehlt) !!!"), QStringLiteral("sanmeldung_651"));
        if (!wizard)
            removeRow(rowOfClientFile(clientFile_));
    }

    facts.hasUserTables = TableExists(db, QStringLiteral("USERTABLE")) && TableExists(db, QStringLiteral("MENUES"));
    // Without USERTABLE and MENUES nothing more is read, and DecideLogon refuses on hasUserTables.
    if (!facts.hasUserTables)
        return;
    facts.dbProgVersion = DbProgVersion;
    try {
        // Both reads share one try, so a failure of either refuses the logon.
        facts.operatorRow = ReadOperatorRow(db, prog, operator_);
        facts.adminRow = ReadOperatorRow(db, prog, QStringLiteral("ADMIN"));
        if (facts.adminRow)
            AdminPasswordHash = facts.adminRow->Passwort;
    } catch (const EVamo& e) {
        // An unreadable operator row refuses the logon; it never makes the database look new.
        facts.operatorReadFailed = true;
        facts.readError = e.text();
        return;
    }
    // A missing operator row gives an empty group, settings, rights and menu; DecideLogon refuses
    // that operator anyway.
    const OperatorRow row = facts.operatorRow.value_or(OperatorRow{});
    BasisDefs().SetValue(QStringLiteral("Gruppe"), row.Gruppe);
    BasisDefs().List(QStringLiteral("GruppeEinstellung")) = textLines(row.Einstellung);
    BasisDefs().List(QStringLiteral("Temp")) = textLines(row.Rechte);
    QStringList& menue = BasisDefs().List(QStringLiteral("Menue"));
    menue = textLines(row.MenueMemo);
    // A blank menu memo falls back to Design/<ProgName>_Menue.txt, looked up below the data root
    // and the shipped folder.
    if (isBlank(menue)) {
        const auto file = lookupFile(QStringLiteral("Design/") + prog + QStringLiteral("_Menue.txt"));
        if (file)
            menue = ReadLinesFile(*file).value_or(QStringList());
        else
            message(QStringLiteral("Kein Menü vorhanden !!!"), QStringLiteral("sanmeldung_810"));
    }
}

void LogonProcess::writeClientFile(const ResolvedDatabaseName& resolved, const QString& user, const QString& password)
{
    // Starts from the list "Mandant", which readDatabase may have changed, so the saved file
    // carries those lines.
    MandantFile file(BasisDefs().List(listMandant));
    // A relative name is kept as written. Only other names may be replaced by the connection's
    // full name and get the UNC key.
    if (resolved.keepsWritten) {
        file.setValue(mandant_key::DatabaseName, resolved.name);
    } else {
        // The stored name is the client's, not the route this connection took (the embedded engine, a server
        // found on a fallback port, a private server left over from a crash): a written name stays as it is.
        file.setValue(mandant_key::DatabaseName, resolved.name.trimmed().isEmpty() ? FullDatabaseName : resolved.name);
        // The UNC key is written only when a UNC path is known, so an existing value is never
        // blanked.
        if (!UncPath.isEmpty())
            file.setValue(mandant_key::DbUncPfad, UncPath);
    }
    file.setDatabaseCredentials(user, password);
    BasisDefs().List(listMandant) = file.lines();
    // Save writes only when the text changed.
    file.Save(clientFile_);
    CreateClientSubfolders(QFileInfo(clientFile_).absolutePath(), caption);
    // The shown list row gets the stored name, so it matches the file without a reload.
    const int row = rowOfClientFile(clientFile_);
    if (row >= 0)
        clients_[row].Databasename = file.value(mandant_key::DatabaseName);
}

LogonResultCode LogonProcess::CheckLogon(const QString& databaseName, const QString& user, const QString& password,
                                         bool wizard)
{
    // Every output of a previous attempt is cleared first, so a failure part-way leaves no stale
    // values behind.
    BasisDefs().List(QStringLiteral("Menue")).clear();
    FullDatabaseName.clear();
    DbProgVersion.clear();
    TakeoverPassword.clear();
    AdminPasswordHash.reset();
    company.reset();
    programLines.clear();

    ResolvedDatabaseName resolved{databaseName, false};
    ResolvedDatabaseName written{databaseName, false};
    // In wizard mode the name is used as typed. Otherwise a relative name is resolved against the
    // Mandanten and client folders, while `written` keeps the original text for the client file.
    if (!wizard) {
        resolved = ResolveClientDatabaseName(databaseName, mandantenDir(), QFileInfo(clientFile_).absolutePath());
        written = {databaseName, resolved.keepsWritten};
    }

    // A restore of this database that runs refuses the logon; one that died is cleared up first.
    if (const auto restore = restore::recoverInterruptedRestore(resolved.name, user, password); !restore.message.isEmpty()) {
        message(restore.message, {});
        // Only a restore that is running or has failed refuses; one that was cleared up just shows
        // its message.
        if (restore.running || restore.failed)
            return lrRefused;
    }
    ConnectRequest req;
    req.databaseName = resolved.name;
    req.user = user;
    req.password = password;
    bool connected = false;
    // An exception during connect counts as not reached, the same as a false return.
    try {
        connected = env_.db && ConnectDatabase(env_.db, req, env_.connect);
    } catch (const EVamo&) {
        connected = false;
    }
    // The login is read back from req after the connect, and that is the login writeClientFile
    // stores.
    DbUser = req.user;
    DbPassword = req.password;
    LogonFacts facts;
    facts.connected = connected;
    if (!connected) {
        Disconnect();
        // With connected false, DecideLogon gives lrNotReached whatever the input.
        return DecideLogon(facts, {}).code;
    }
    // The login connected with is kept in the client file: on a server only the client's own user, never SYSDBA
    // (typed into the login dialog or found in the file). The wizard checks its route before it comes here.
    if (!wizard && !req.server.isEmpty()) {
        // Any refusal closes the connection before anything is read or written.
        if (const ServerUserRefusal refusal = RefusedServerUser(req.user); refusal != ServerUserRefusal::None) {
            message(ServerUserRefusalText(refusal), {});
            Disconnect();
            return lrRefused;
        }
    }

    LogonResultCode result = lrRefused;
    try {
        FullDatabaseName = db::BuildDatabaseName(req.host, req.port, req.filePath);
        // A local connection without a UNC path uses its file path as the UNC path.
        UncPath = (req.uncPath.isEmpty() && req.local) ? req.filePath : req.uncPath;
        BasisDefs().SetValue(QStringLiteral("Databasename"), FullDatabaseName);
        BasisDefs().SetValue(QStringLiteral("DBUNCPfad"), UncPath);
        BasisDefs().SetValue(QStringLiteral("BedPass"), password_);

        readDatabase(facts, wizard);
        // Only a database with user tables updates the client file; one without them loses its
        // list row instead.
        if (facts.hasUserTables && !wizard)
            writeClientFile(written, req.user, req.password);
        if (!facts.hasUserTables && !wizard)
            removeRow(rowOfClientFile(clientFile_));

        const LogonVerdict verdict = DecideLogon(
            facts, {operator_, password_, BasisDefs().GetValue(QStringLiteral("PROGVERSION")), wizard});
        // Only a verdict with text shows a message; the read error comes without a key.
        if (!verdict.text.isEmpty())
            message(verdict.text, verdict.key);
        result = verdict.code;
    } catch (const EVamo& e) {
        message(e.text(), {});
        result = lrRefused;
    }
    // Only lrLoggedOn keeps the connection; a first call and a newer program close it too.
    if (result != lrLoggedOn)
        Disconnect();
    return result;
}

LogonProcess::Step LogonProcess::LogonResult(LogonResultCode code, bool wizard)
{
    switch (code) {
    case lrRefused:
        // Even on refusal the operator list records the chosen client folder, so it is preselected
        // next time.
        SetLineValue(BasisDefs().List(listBediener), QStringLiteral("MandPfad"), folder);
        for (int i = 0; i < clients_.size(); ++i) {
            // current_ goes to the last row whose folder matches the cleaned folder name.
            if (clients_[i].MandPfad.compare(CleanFolderName(folder), Qt::CaseInsensitive) == 0)
                current_ = i;
        }
        try {
            // A failed save is shown but does not change the outcome.
            SaveOperatorFile();
        } catch (const EVamo& e) {
            message(e.text(), {});
        }
        return {Next::Stay, LogonFocus::None};
    case lrLoggedOn: {
        // The operator name is upper-cased, e.g. "admin" with ProgName "KR" gives "ADMIN_KR".
        const QString bedProg = operator_.toUpper() + QLatin1Char('_') + progName();
        BasisDefs().SetValue(QStringLiteral("Bedname"), operator_.toUpper());
        BasisDefs().SetValue(QStringLiteral("BED_PROG"), bedProg);
        std::optional<QDateTime> started;
        if (env_.lock && env_.db) {
            SessionLockRequest request;
            request.referenz = operator_.toUpper();
            request.bediener = bedProg;
            request.rechner = BasisDefs().GetValue(QStringLiteral("RechnerName"));
            // The current time is used unless STARTDATUM is set. In that case the request gets its
            // date combined with an empty QTime.
            request.datum = BasisDefs().GetValue(QStringLiteral("STARTDATUM")).isEmpty()
                                ? QDateTime::currentDateTime()
                                : QDateTime(BasisDefs().GetDate(QStringLiteral("STARTDATUM")), QTime());
            try {
                started = env_.lock->Acquire(*env_.db, request);
            } catch (const EVamo&) {
                started.reset();
            }
        }
        // Without a lock object, a database or a successful Acquire, the logon fails and the
        // connection closes.
        if (!started) {
            message(QStringLiteral("Bediener login fehlerhaft !!!"), QStringLiteral("sanmeldung_263"));
            Disconnect();
            return {Next::Stay, LogonFocus::None};
        }
        // STARTDATUM is replaced with the time Acquire returned.
        BasisDefs().SetDateTime(QStringLiteral("STARTDATUM"), *started);
        SetLineValue(BasisDefs().List(listBediener), QStringLiteral("MandPfad"), folder);
        return {Next::Accept, LogonFocus::None};
    }
    case lrProgramNewer:
        // log is filled with the lines for this step; the first call below adds a third, empty
        // line.
        log = {sTranslate(QStringLiteral("Programmversionen sind unterschiedlich"), QStringLiteral("sAnmeldung_278")),
               sTranslate(QStringLiteral("Zum Reorganisieren \"Fertigstellung\" drücken"), QStringLiteral("sAnmeldung_279"))};
        return {Next::Reorganise, LogonFocus::None};
    case lrFirstCall:
        log = {sTranslate(QStringLiteral("Ersteinwahl"), QStringLiteral("sAnmeldung_292")),
               sTranslate(QStringLiteral("Zum Reorganisieren \"Fertigstellung\" drücken"), QStringLiteral("sAnmeldung_293")),
               QString()};
        return {Next::FirstCall, LogonFocus::None};
    case lrNotReached:
        message(QStringLiteral("Datenbank nicht vorhanden !!!"), QStringLiteral("sanmeldung_251"));
        // An unreachable database loses its list row; its client file stays.
        if (!wizard)
            removeRow(rowOfClientFile(clientFile_));
        return {Next::Stay, LogonFocus::None};
    }
    return {Next::Stay, LogonFocus::None};
}

bool LogonProcess::SaveOperatorFile()
{
    // Saves the list "Bediener" for the current operator below the data root.
    return vamo::logon::SaveOperatorFile(env_.dataRoot, progName(), operator_, BasisDefs().List(listBediener));
}

void LogonProcess::Disconnect()
{
    // Nothing is closed when there is no database object.
    if (env_.db)
        env_.db->Close();
}

} // namespace vamo::logon
