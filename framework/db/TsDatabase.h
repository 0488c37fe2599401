#pragma once
// The access layer over the Firebird client: a connection (TsDatabase), transactions with explicit parameters
// (TsTransaction) and prepared statements with named parameters (TsStatement). Every connection speaks SQL
// dialect 1 with the character set WIN1252; text is converted with vamo::codec at this boundary only. Failures
// raise EDatabaseError.
#include "framework/db/DatabaseError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace vamo::db {
struct ConflictRecord;
}

namespace Firebird {
class IAttachment;
class ITransaction;
} // namespace Firebird

// Login and session parameters of a connection.
struct TsConnectParams {
    QString user;
    QString password;
    QString role;
    QString charset = QStringLiteral("WIN1252");
    int dialect = 1;
};

enum class TsIsolation { ReadCommitted, Snapshot };

// The transaction parameter block, spelled out.
struct TsTransactionOptions {
    TsIsolation isolation = TsIsolation::ReadCommitted;
    bool recVersion = true; // read committed: read the latest committed version instead of waiting
    bool wait = true;       // wait for a conflicting lock instead of failing at once
    bool readOnly = false;
    int lockTimeout = 0;    // with wait: the seconds a wait for a lock lasts at most (0: until the lock is free)

    static TsTransactionOptions readCommittedWrite() { return {}; }
    static TsTransactionOptions readCommittedReadOnly() { return {TsIsolation::ReadCommitted, true, true, true}; }
    // Read committed write that fails at once on a row another transaction holds.
    static TsTransactionOptions readCommittedNoWait() { return {TsIsolation::ReadCommitted, true, false, false}; }
};

class TsTransaction;
class TsStatement;

class TsDatabase {
public:
    TsDatabase();
    ~TsDatabase();
    TsDatabase(const TsDatabase&) = delete;
    TsDatabase& operator=(const TsDatabase&) = delete;

    // Attaches a database: a name without host opens the file with the embedded engine, "host[/port]:path" goes
    // over TCP. An open connection is closed first. With LoginPrompt set, a refused login shows the database
    // login dialog (DatabaseLoginDialog) and tries again with what was entered; Cancel raises the refusal.
    void Open(const QString& name, const TsConnectParams& params);
    bool LoginPrompt = false;
    // Creates a database (dialect 1, default character set from the parameters, the given page size) and stays
    // attached to it.
    void Create(const QString& name, const TsConnectParams& params, int pageSize = 4096);
    // Releases every prepared statement and detaches; does nothing when not connected.
    void Close();
    bool Connected() const { return attachment_ != nullptr; }

    // The name the connection was opened with (empty when closed).
    const QString& DatabaseName() const { return name_; }
    const TsConnectParams& params() const { return params_; }
    // True when the database is reached over TCP (the name had a host part).
    bool IsRemote() const;

    // Runs one statement (DDL or DML without result) in a transaction of its own and commits.
    void ExecuteImmediate(const QString& sql, bool parseParams = false);
    // Runs a statement with named parameters in a transaction of its own, commits and gives the first result row
    // (empty for statements without result).
    QVariantList SelectRow(const QString& sql, const QVariantMap& params = {});

    // The number of prepared statements kept for reuse.
    int cachedStatements() const;

    Firebird::IAttachment* attachment() const { return attachment_; }

    struct Prepared; // a prepared statement with its buffers (TsDatabase.cpp)

private:
    friend class TsStatement;
    friend class TsTransaction;
    std::shared_ptr<Prepared> acquire(const QString& sql, bool parseParams);
    // After a committed structure change no kept statement is taken again: one prepared against the old structure
    // of a table fails ("Column has been unexpectedly deleted") or misses a column. Statements in use stay with
    // their holders and are freed when those let go.
    void forgetPreparedStatements()
    {
        cache_.clear();
        conflictCatalog_ = {};
    }
    void attached(Firebird::IAttachment* att, const QString& name, const TsConnectParams& params);

    Firebird::IAttachment* attachment_ = nullptr;
    Firebird::ITransaction* prepareTr_ = nullptr; // read-only, for preparing statements
    QString name_;
    TsConnectParams params_;
    QHash<QString, std::shared_ptr<Prepared>> cache_;
    std::vector<std::weak_ptr<Prepared>> all_;
    std::vector<TsTransaction*> transactions_;
    // What the messages of conflicts read from the catalogue, kept until the structure changes: the key fields of
    // a table, the table of an index.
    struct ConflictCatalog {
        QHash<QString, QStringList> keyFields;
        QHash<QString, QString> indexTables;
    } conflictCatalog_;
};

class TsTransaction {
public:
    explicit TsTransaction(TsDatabase& db, const TsTransactionOptions& options = {}, bool start = true);
    ~TsTransaction(); // rolls back when still active
    TsTransaction(const TsTransaction&) = delete;
    TsTransaction& operator=(const TsTransaction&) = delete;

    void Start();
    void Commit();
    void CommitRetaining();
    void Rollback();
    bool Active() const { return handle_ != nullptr; }
    TsDatabase& database() const { return *db_; }
    Firebird::ITransaction* handle() const { return handle_; }

private:
    friend class TsDatabase;
    friend class TsStatement;
    void detach(); // the connection closes under the transaction
    void committed();
    TsDatabase* db_;
    TsTransactionOptions options_;
    Firebird::ITransaction* handle_ = nullptr;
    bool changedStructure_ = false; // a DDL statement ran in it
};

// A statement borrows a prepared statement of its connection while it lives; it must not outlive the connection.
class TsStatement {
public:
    // Prepares the statement (or reuses a prepared one of the same text). With parseParams false the text goes to
    // the engine unchanged (PSQL bodies).
    TsStatement(TsDatabase& db, const QString& sql, bool parseParams = true);
    ~TsStatement();
    TsStatement(const TsStatement&) = delete;
    TsStatement& operator=(const TsStatement&) = delete;

    int ParamCount() const;
    // The parameter names by position (upper-cased).
    QStringList ParamNames() const;
    bool HasParam(const QString& name) const;
    // Sets every position of a named parameter; an unknown name raises EDatabaseError. A null QVariant is NULL.
    void SetParam(const QString& name, const QVariant& value);
    void SetParam(int position, const QVariant& value);
    void ClearParams();

    // Executes in the transaction: a select opens its cursor (read with Next), any other statement runs at once
    // and its output row (EXECUTE PROCEDURE, RETURNING) can be read right away.
    void Execute(TsTransaction& tr);
    // Fetches the next row of an open select; false (and the cursor closed) at the end.
    bool Next();
    void Close();
    bool IsSelect() const;
    // The access plan the engine chose for the statement (for diagnostics and tests).
    QString Plan() const;
    // The rows the last execution of an INSERT, UPDATE or DELETE changed.
    qint64 RowsAffected() const;

    int ColumnCount() const;
    QString ColumnName(int column) const; // the alias, as the engine reports it
    // The described type of a result column: the client library's SQL_xxx code (null bit cleared), sub-type,
    // scale, length in bytes and character set id.
    struct ColumnType {
        unsigned sqlType = 0;
        int subType = 0;
        int scale = 0;
        unsigned length = 0;
        unsigned charset = 0;
    };
    ColumnType ColumnTypeOf(int column) const;
    int ColumnIndex(const QString& name) const; // without regard to case; -1 when missing
    bool IsNull(int column) const;
    QVariant Value(int column) const;
    QVariant Value(const QString& name) const;
    // The same value as Value(column), stored into `into` reusing what it holds: a number or timestamp is
    // written over one of its type, text is decoded into the string's own buffer. For readers that keep their
    // row buffers from row to row.
    void ReadValue(int column, QVariant& into) const;
    QVariantList Row() const;

private:
    void check() const;
    // The table the statement writes and the key of its row, for the message of a conflict.
    vamo::db::ConflictRecord conflictRecord(const EDatabaseError& error) const;
    TsDatabase* db_;
    std::shared_ptr<TsDatabase::Prepared> p_;
};
