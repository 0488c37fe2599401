#pragma once
// The new-client wizard of the logon dialog without its window: a new client (folder, database, client file,
// reorganisation, default data, base records), the take-over of an existing database as a new client, and the
// reorganisation that the logon starts for a database older than the program or new to it. Works on the logon's
// state (client list, connection name, the lists "Mandant", "Menue" and "Bediener"); messages go through
// sMessageDlg.
#include "admin/logon/LogonProcess.h"

#include <QString>
#include <functional>
#include <optional>

namespace vamo::newclient {

// The fields of the new-client page or of the existing-database page.
struct ClientData {
    QString number; // Mandantennr
    QString name1, name2, street, town;
    QString adminPassword;    // the password of ADMIN (stored as its hash when ADMIN is created)
    QString takeoverPassword; // the take-over password; empty: the stored one is kept
};

// The text of the folder edit while number and name 1 are typed.
QString TypedFolderName(const QString& number, const QString& name1);

// Writes a client file: DatabaseName, DBUNCPFAD (only when given), the credentials scrambled and Mandname, keeping
// every other key of the list "Mandant"; then creates the client folder's subfolders Reports, Masken and Grids.
// With `always` the file is written even when its text did not change. False (after a message titled `caption`)
// when the credentials cannot be stored, the file cannot be written or a subfolder cannot be created.
bool WriteMandantTxt(const QString& clientFile, const QString& databaseName, const QString& uncPath,
                     const QString& user, const QString& password, const QString& clientName, bool always,
                     const QString& caption);

// The field of the new-client page a refusal of "&Weiter" points at.
enum class PageField { None, Number, Name1, DbUser };

class NewClientProcess {
public:
    explicit NewClientProcess(logon::LogonProcess& logon);

    // The log of the run page (the reorganisation's lines of the levels 4, 5, 9 and 10 and the wizard's own lines,
    // level 0) and its progress bar (position 0: maximum; -1: one step).
    std::function<void(const QString& text, int level)> onLog;
    std::function<void(int position, int value)> onProgress;

    // "&Neuanlage": only ADMIN may create a client. Sets Neuanlage.
    bool Start(const QString& operatorName);

    // "&Weiter" on the new-client page: number and name 1 given, the folder free, the database user and password
    // storable in the client file. Remembers the folder. On a refusal `field` names the field to correct.
    bool AcceptNewClientPage(const ClientData& data, const QString& dbUser = {}, const QString& dbPassword = {},
                             PageField* field = nullptr);

    // "Fertigstellen" for a new client: folder, database (with the database user and password typed, empty for
    // the defaults), client file, reorganisation, default data and base records. True when the reorganisation ran
    // and the base records were written.
    bool CreateClientDatabase(const ClientData& data, const QString& dbUser, const QString& dbPassword);

    // The reorganisation of the database the logon last reached (FullDatabaseName) with the given credentials,
    // then the base records from `data`. True when it ran and the base records were written (false when its
    // check refused, e.g. other users, or a step failed; a message was shown).
    bool ReorgDatabase(const ClientData& data, const QString& dbUser, const QString& dbPassword);

    // "&Weiter" on the database page: checks the chosen database in wizard mode and registers it as a new client.
    // The result of the check when the database was registered (the page to show), nothing otherwise.
    std::optional<logon::LogonResultCode> ChooseDatabase(const QString& path);
    // Registers an existing database (checked just before) as a new client.
    bool AdoptDatabase(const QString& path);

    // The take-over password typed on the existing-database page must equal the stored one exactly.
    bool CheckTakeoverPassword(const QString& typed) const;
    // The ADMIN password typed on the existing-database page must match the database's ADMIN row, when it has one
    // (without one, ADMIN is created with the typed password).
    bool CheckAdminPassword(const QString& typed) const;

    // The company data of the connected database, as the existing-database page shows it.
    ClientData ExistingClientData() const;

    // After "Fertigstellen": the client's row becomes current and the operator file, holding the client's folder
    // as MandPfad, is saved.
    void AfterRun();
    // "&Weiter" on the run page: the client list is rebuilt and the new client becomes current.
    void Finish();

    // The folder edit (ED_Ordner): the client folder below Mandanten.
    QString folder;

private:
    void log(const QString& text, int level = 0);
    void message(const QString& text, const QString& key, const QVariantList& args = {},
                 const QString& title = {}) const;
    std::optional<QString> metaFolder() const;
    bool credentialsStorable(const QString& user, const QString& password) const;
    // Whether the user may be kept for a database on a server (the client's own user, not SYSDBA); a refusal is
    // told under `title`.
    bool serverUserAccepted(const QString& user, const QString& title) const;

    logon::LogonProcess& logon_;
};

} // namespace vamo::newclient
