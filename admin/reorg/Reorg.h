#pragma once
// The reorganisation run without a window: brings a client database to the structure of the metadata files and
// fills in the default data. The new-client wizard and the converter drive it in this order: set the
// properties, LoadMetaFileList, Check, and only when Check returned true RunTodo, LoadXmlFileList and
// ImportDefaultData, then WriteBaseRecords. Protocol lines and progress go to the callbacks; CancelRequested
// stops a run between two statements or rows.
#include "admin/reorg/MetaCatalog.h"
#include "admin/reorg/MetaNames.h"
#include "admin/reorg/TodoList.h"
#include "framework/db/TsDatabase.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vamo::reorg {

class TReorg {
public:
    // Defaults from the settings: DatabaseName "Databasename", MetaPfad and ImportPfad "ExePath"/MetaDaten.
    TReorg();
    ~TReorg();
    TReorg(const TReorg&) = delete;
    TReorg& operator=(const TReorg&) = delete;

    QString DatabaseName;
    QString MetaPfad;
    QString ImportPfad;
    // The login of the run. Empty: the client file's for the client's database ("Databasename"); else the
    // embedded engine's local login, and a server asks through the login dialog. Set to the login connected with.
    QString DBUser;
    QString DBPassword;
    bool Neuanlage = false;
    std::function<void(const QString& text, int level)> OnProtocol;
    std::function<void(int position, int maximum)> OnProgress;
    // The form's own protocol memo and progress bar: used when OnProtocol or OnProgress is not assigned.
    std::function<void(const QString& text, int level)> WindowProtocol;
    std::function<void(int position, int maximum)> WindowProgress;
    bool Running = false;
    bool CancelRequested = false;

    // The metadata and default-data files to use (names without folder), in the order of their upper-cased
    // names; callers may remove entries before the check.
    QStringList MetaFiles;
    QStringList XmlFiles;
    void LoadMetaFileList();
    void LoadXmlFileList();

    void AddProtocol(const QString& text, int level);
    void SetProgress(int position, int maximum);

    // Opens the reorganisation's own connection (WIN1252) once, and again when DatabaseName has changed since;
    // true when it is open.
    bool Connect();
    TsDatabase& database() { return db_; }

    // Other users attached to the database: MON$ATTACHMENTS of users (MON$SYSTEM_FLAG = 0) without this
    // connection and without the program's main connection (BasisDefs().Database) when that is open.
    int OtherAttachments();

    // Whether this connection sees every attachment (SYSDBA, the database's owner or the role RDB$ADMIN).
    bool SeesAllAttachments();
    // The check run; true when the connection is open, sees every attachment and no other user is attached.
    bool Check();
    // Runs the TODO list of the last check; returns the number of failed statements.
    int RunTodo();
    // Drops the triggers, empties and drops the procedures, drops the external functions and the indices that
    // the last check read from the database.
    void DeleteAll(bool triggers, bool procedures, bool functions, bool indices);
    // Imports every default-data file of XmlFiles from ImportPfad; true when a row was inserted or updated.
    bool ImportDefaultData();
    // One default-data file; with checkOnly only counts. True when a row is (or was) to be inserted or updated.
    bool ImportDefaultDataFile(const QString& path, bool checkOnly);
    // The company record, the program version (only when the reorganisation had no failed statement), the
    // administrator and the administrator's menu. The passwords are stored as given. False when a table or
    // column is missing (reported at level 10) or the connection fails.
    bool WriteBaseRecords(const QString& clientNo, const QString& name1, const QString& name2, const QString& street,
                          const QString& town, const QString& adminPassword, const QString& takeoverPassword,
                          const QString& menuText);

    void WriteMetaFile(const QString& path) const;

    MetaCatalog& catalog() { return catalog_; }
    const TodoList& todo() const { return todo_; }
    // Whether the last check found differences or default data to write (the correction button's state).
    bool CorrectionPossible() const { return correction_; }
    // Whether the last check found default-data rows to insert or update.
    bool DefaultDataPending() const { return defaultData_; }
    // Failed statements of the runs since the last check (RunTodo and DeleteAll).
    int FailedStatements() const { return failed_; }

private:
    bool ExecDDL(const QString& statement, const QString& okText, int level, const QString& origin);
    int attachmentId(TsDatabase& db);

    TsDatabase db_;
    QString connectedName_;
    MetaCatalog catalog_;
    TodoList todo_;
    bool correction_ = false;
    bool defaultData_ = false;
    int failed_ = 0;
    bool cancelled_ = false;
};

} // namespace vamo::reorg
