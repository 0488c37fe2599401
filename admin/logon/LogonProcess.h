#pragma once
// The logon of TAnmeldung without its window: the client list, the logon button, the check against the client
// database, acting on its result, the operator file and the settings and lists of BasisDefs() that the rest of
// the program reads. Messages go through sMessageDlg with the dialog's caption.
#include "admin/logon/ClientFile.h"
#include "admin/logon/LogonDecision.h"
#include "admin/logon/OperatorTable.h"
#include "admin/logon/SessionLock.h"
#include "framework/db/Connect.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QObject;
class TsDatabase;

namespace vamo::logon {

class LogonProcess {
public:
    struct Environment {
        QString dataRoot;           // ExePath, ending with "/"
        QString shippedDir;         // the files we ship (MetaDaten, Design), looked up after the data root
        ConnectEnvironment connect; // how ConnectDatabase finds servers
        TsDatabase* db = nullptr;   // the connection of the session (BasisDefs().Database)
        SessionLock* lock = nullptr; // without one no session lock can be taken: every logon is refused
        QObject* owner = nullptr;   // owner of commands sent (the dialog)
    };
    explicit LogonProcess(Environment env);
    const Environment& environment() const { return env_; }
    // <dataRoot>Mandanten
    QString mandantenDir() const;
    // A file or folder of the data root, else of the shipped folder (found without regard to case).
    std::optional<QString> lookupFile(const QString& relative) const;
    // A folder read as a whole: the data root's when it holds files of the filters, else the shipped one.
    std::optional<QString> lookupFolder(const QString& relative, const QStringList& nameFilters) const;

    // What the window does next.
    enum class Next { Stay, Accept, Reorganise, FirstCall, StartWizard };
    struct Step {
        Next next = Next::Stay;
        LogonFocus focus = LogonFocus::None;
    };

    // Rebuilds the client list (the first row becomes current) and the operator pick list.
    void LoadClientList();
    const QList<ClientEntry>& clients() const { return clients_; }
    const QStringList& operatorPickList() const { return operators_; }
    int current() const { return current_; }
    void setCurrent(int row) { current_ = (row >= 0 && row < clients_.size()) ? row : -1; }
    // The row of a client folder (compared without regard to case), -1 when not listed.
    int rowOfFolder(const QString& folderName) const;

    // Ctrl+Del in the client list: asks, then deletes the row's client file (folder and database stay) and takes
    // the row out of the list. True when the row was removed.
    bool DeleteClient(int row);

    // Leaving the operator edit: loads the operator file, switches the language when the file says so and makes
    // the operator's last client current. `operatorName` becomes "ADMIN" when empty. True when the language was
    // switched (the window then empties the password edit).
    bool OperatorExit(QString& operatorName);

    // The logon button.
    Step Logon(const QString& operatorName, const QString& password);

    // The operator and password the check uses (set by Logon; the wizard sets them before its own check).
    const QString& typedOperator() const { return operator_; }
    const QString& typedPassword() const { return password_; }
    void SetTyped(const QString& operatorName, const QString& password)
    {
        operator_ = operatorName.trimmed();
        password_ = password;
    }

    // The check against a database (wizard: the name is used as it is and the list is left alone; never 1 or 2).
    LogonResultCode CheckLogon(const QString& databaseName, const QString& user, const QString& password,
                               bool wizard);
    // Acts on a result of the check.
    Step LogonResult(LogonResultCode code, bool wizard);

    // The row of a client file (full path), -1 when not listed.
    int rowOfClientFile(const QString& path) const;

    // Saves the list "Bediener" as the operator's file; false when the name can form no file name.
    bool SaveOperatorFile();

    // Closes the connection (cancel, any modal result other than 1).
    void Disconnect();

    QString caption = QStringLiteral("Anmeldung");
    bool Neuanlage = false;
    QString DbProgVersion;
    QString TakeoverPassword;
    // The stored password (hash) of the database's ADMIN row; nothing when the last check found no such row.
    std::optional<QString> AdminPasswordHash;
    QString FullDatabaseName;
    QString UncPath;
    QString DbUser;     // the database user and password the last check connected with
    QString DbPassword;
    std::optional<CompanyRow> company;
    QStringList programLines; // "Bestehende Programme:" and one line per VI row
    QStringList log;          // the log of the reorganisation page
    QString folder;           // ED_Ordner: the folder of the client being logged on

private:
    QStringList lookupBases() const;
    void removeRow(int row);
    void message(const QString& text, const QString& key) const;
    void readDatabase(LogonFacts& facts, bool wizard);
    void writeClientFile(const ResolvedDatabaseName& resolved, const QString& user, const QString& password);

    Environment env_;
    QList<ClientEntry> clients_;
    QStringList operators_;
    int current_ = -1;
    QString operator_;
    QString password_;
    QString clientFile_; // the client file of the logon in progress
};

} // namespace vamo::logon
