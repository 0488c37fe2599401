#pragma once
// TsTable: the paged table over one select of the client database. It holds a sliding window of the select's rows
// in memory; rows arrive one at a time from open cursors as the cursor moves, the window is trimmed at the far end
// and a new cursor starts right behind the boundary row when the loaded rows run out in either direction.
// Locate, LocateKey, Refresh, the filters and a master change restart the window at a computed position.
//
// The window order is the select's ORDER BY followed by the table's key fields (or the row's RDB$DB_KEY, selected
// as the hidden field DB_KEY, when the table has no key) as hidden tie-breakers, so that every row has one place in
// it: rows with equal or NULL order keys neither vanish nor repeat when windows are reopened.
//
// Writing: a post runs a generated INSERT or UPDATE (only the changed columns with OnlyModified, the audit
// columns AENDBED and AENDDATUM stamped), a delete a generated DELETE, both addressing the row by its key values
// before the edit. A row being edited is locked for other operators (LOCKING, BRQ_LOCK20). Statements commit one
// by one, or run in a caller's transaction that commits or rolls back several posts as one.
#include "framework/data/MemTable.h"
#include "framework/table/SelectText.h"
#include "framework/table/TableParams.h"
#include "framework/table/Locking.h"
#include "framework/table/WindowSql.h"
#include "framework/table/WriteSql.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TsDatabase;
class TsTransaction;
class TsStatement;

namespace vamo::table {
class CallerTransaction;
class WriteTransaction;
} // namespace vamo::table

enum TsOption { soRefreshAfterPost = 1, soRefreshAfterDelete = 2, soReadafterWrite = 4 };
Q_DECLARE_FLAGS(TsOptions, TsOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TsOptions)

enum TsOpenOption { poFirst, poLast, poLocate };

class TsCustomTable : public TMemTable {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    // Read by the navigation bar, which inserts into a paged table through the lookup protocol.
    Q_PROPERTY(QString KeyFields MEMBER KeyFields)
public:
    using PostSqlEvent = std::function<void(TDataSet& dataSet, QString& sql)>;

    explicit TsCustomTable(QObject* parent = nullptr);
    ~TsCustomTable() override;

    // --- Connection
    TsDatabase* GetDatabase() const { return db_; }
    void SetDatabase(TsDatabase* db);
    // Takes BasisDefs().Database when the table has none; raises "Database nicht angeschlossen" without one.
    void CheckDatabase();

    // --- Statement
    const QStringList& SQL() const { return sql_; }
    // A changed text closes an open table and re-reads the statement parameters.
    void SetSQL(const QStringList& lines);
    void SetSQL(const QString& text) { SetSQL(text.split(u'\n')); }
    TParams& Params() { return params_; }
    TParam& ParamByName(const QString& name) { return params_.ParamByName(name); }
    TParams& Satzarten() { return satzarten_; }
    void SetSatzarten(const TParams& params) { satzarten_ = params; }

    // Prepares the select and builds the field definitions without opening.
    void PrepareSql();
    void GetFieldNames(QStringList& names) override;
    // The fields of the table's first unique ascending index, ";"-separated (empty when there is none).
    QString GetIndexFields(const QString& tableName);
    const QString& MainTable() const { return mainTable_; }
    const QString& EffectiveKeyFields() const { return keyFields_; }
    // The select text of the last window fetch (for diagnostics and tests).
    const QString& LastSelect() const { return lastSelect_; }
    // The order keys of the window (the select's, or the located fields), hidden tie-breakers included.
    const std::vector<vamo::table::OrderKey>& OrderKeys() const { return orderKeys_; }

    // --- Properties
    QString Tablename;
    QString KeyFields;
    TsOpenOption openOption = poFirst;
    bool UniDirectional = false;
    int Bufferchunks() const { return bufferchunks_; }
    void SetBufferchunks(int rows) { bufferchunks_ = rows; }
    QString MatchFilter;
    QString VIPFilter;
    const QString& Detailfields() const { return detailfields_; }
    void SetDetailfields(const QString& names) { detailfields_ = names; }
    TsOptions Options = TsOptions(soRefreshAfterPost | soRefreshAfterDelete | soReadafterWrite);
    int FetchMaxRecords = 20;
    QString Version() const { return QStringLiteral("1.10"); }
    bool WriteOption = true;
    bool InsertOption = true;
    bool OnlyModified = true;
    bool Locking = true;
    QString Defaultfields;
    bool ShowMessages = true;
    QString Sessionname;
    bool AutoRefresh = false;
    PostSqlEvent OnPostSql;
    NotifyEvent OnCalcRecord;

    // The Filter is an SQL condition (FILTER) of the window selects, not a memory-table filter.
    const QString& Filter() const override { return filter_; }
    void SetFilter(const QString& text) override;
    bool Filtered() const override { return filtered_; }
    void SetFiltered(bool filtered) override;

    // --- Searching
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {}) override;
    // Opens or repositions the window at the first row at or after the values of the fields.
    void LocateKey(const QString& keyFields, const QVariant& keyValues);

    // The key values the current record had when it was read (for posting); empty when there is none.
    QVariantList OldKeyValues() const;

    // The names of the database's tables (no views), system tables only when asked.
    void GetTableNames(QStringList& list, bool systemTables);

    bool AtEnd() const { return atEnd_; }
    bool AtStart() const { return atStart_; }

    // --- Writing
    // The generated statements of the open table (empty without a main table) and the key condition of UPDATE
    // and DELETE.
    const QString& InsertSql() const { return insertSql_; }
    const QString& UpdateSql() const { return updateSql_; }
    const QString& DeleteSql() const { return deleteSql_; }
    const QString& KeyCondition() const { return keyCondition_; }
    // The statement the last post or delete ran (after OnPostSql); empty when none ran.
    const QString& LastWriteSql() const { return lastWriteSql_; }

    // While a caller's transaction is attached, posts, deletes, ExecSql and the lookups run in it and only the
    // caller commits or rolls back; the table is then not refreshed after a post or delete (its windows read
    // committed rows only). nullptr detaches. A transaction that the events of a post or delete attach (the
    // save's or the delete's own one) ends with that post or delete when it fails: it is rolled back and
    // detached (CallerTransaction::Abandon), so that no write transaction stays open and the table's next
    // statements run in their own transactions again. One attached before the post or delete stays the caller's.
    void SetCallerTransaction(vamo::table::CallerTransaction* caller);
    vamo::table::CallerTransaction* AttachedTransaction() const { return caller_; }

    // Inserts a row with the next number of the table's number range (BRQDEF "TI"), or with the given number,
    // straight into the database; `number` returns the number used. The memory table is not changed.
    bool InsertWithNumber(const QString& keyField, QString& number, bool checkRange);
    // The number of the last row inserted through the lookup protocol.
    const QString& LastNumber() const { return lastNumber_; }

    // Record locks (Datei the table in upper case, or "$BEDIENER$" for the operator's session).
    bool LockRecord(const QString& table, const QString& reference);
    bool UnlockRecord(const QString& table, const QString& reference);
    // The reference of the row the table holds locked; empty when none.
    QString LockReference() const;
    // Who locks: by default the settings (BED_PROG, Bedname, RechnerName, STARTDATUM); an identity of its own
    // serves several operators in one process.
    void SetLockIdentity(std::optional<vamo::table::LockIdentity> identity);
    // Ends the program when the lock procedure answers "no permission"; empty: the application quits.
    std::function<void()> OnEndProgram;

    // Runs one statement in the write transaction; parameters are bound by their position in the
    // ";"-separated names (values a single value or a list). A select answers its first row: element 0 the
    // column names joined by ";", then each column's value (blobs as they are, every other column as text).
    QVariant ExecSql(const QString& sql, const QString& names = {}, const QVariant& values = {});
    // Runs the SQL property as a statement with the table's statement parameters, and commits.
    void ExecStatement();

    // The lookup protocol of the key edits and the navigation bar: "zqSQL" runs the key-fields text as a
    // statement (ExecSql), "zqFindkey" finds a key and locates it, "zqFindEdit" finds or creates it and edits
    // it; any other keyword answers whether a row with the key exists.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& keyword) override;

    void Post() override;
    void Delete() override;

    // A table that stores into the database writes only what the rights of its form allow.
    bool WritesGuarded() const override { return GuardWrites || (WriteOption && !mainTable_.isEmpty()); }

    // RecNo and RecordCount count the rows of the window only.
    bool IsSequenced() const override { return false; }
    bool CanFetchMore() const override;

protected:
    void DoBeforeOpen() override;
    void DoAfterOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    void InternalLast() override;
    bool FetchNext() override;
    bool FetchPrior() override;
    void InternalRefresh() override;
    void DoAfterRefresh() override;
    void MasterChanged() override;
    void MasterDisabled() override {}
    bool FetchMoreRecord() override;
    int InternalPost(const std::vector<QVariant>& values, TDataSetState state, int position, bool append) override;
    void InternalDelete(int position) override;
    void DoBeforeInsert() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoAfterCancel() override;
    void DoAfterInsert() override;
    void DoAfterDelete() override;
    // Runs a post or delete; see SetCallerTransaction.
    void EndingItsTransaction(const std::function<void()>& operation);
    bool posting_ = false;

private:
    struct Query;
    enum Kind { kWindow = 0, kLocateWindow = 1, kLocateSearch = 3 };

    void CloseQueries();
    void BuildOrderKeys(const QString& keyText);
    vamo::table::OrderKey KeyFor(const QString& field) const;
    void AddTieBreakers();
    bool FetchWindow(Query& q, bool forward, bool reverse, bool useBoundary, Kind kind,
                     TLocateOptions options = {});
    void AddRow(Query& q, bool atStart);
    bool ReadNext(Query& q, bool atStart);
    void TrimWindow(bool forward);
    bool RowsDiffer(int a, int b) const;
    QVariantList ConvertLocateValues(const QStringList& fields, const QVariant& values) const;
    bool FieldsExist(const QStringList& fields) const;
    void ReadAllForward();
    bool ReloadAtLocate(const QStringList& fields, const QVariantList& values);
    // The row of the screen the cursor is on (its place in the window, at most a screen's rows down).
    int ScreenRowOfCursor() const;
    // Loads rowsBefore rows before the cursor's row and fills a screen around it.
    void FillAroundCursor(int rowsBefore);
    void ResetWindow();

    // Writing (TsTableWrite.cpp)
    vamo::table::WriteTable WriteTableOf(const std::vector<QVariant>& values, const QVariant* old,
                                         bool inserting) const;
    std::vector<int> WriteFieldNos() const;
    QStringList SatzartNames() const;
    QVariantList SatzartValues() const;
    void BuildStatements();
    void BindRowIdentity(TsStatement& st, const QVariant* old) const;
    bool KeylessRowIsUnique(const vamo::table::WriteTable& t);
    void ReReadRecord(int position, const vamo::table::WriteTable& t);
    vamo::table::WriteTransaction& Writer();
    vamo::table::RecordLocker& Locker();
    QString CurrentLockReference() const;
    void ReleaseLock(bool saved = false);
    bool SessionConfirmed();
    bool RefreshAfterWrite() const;

    TsDatabase* db_ = nullptr;
    std::unique_ptr<Query> fwd_, bwd_, loc_;
    QStringList sql_;
    TParams params_, satzarten_;
    vamo::table::SelectText select_;
    QString mainTable_, mainAlias_, keyFields_, orderBy_, extraColumns_, lastSelect_;
    std::vector<vamo::table::OrderKey> orderKeys_;
    std::vector<int> keyColumns_; // data-field position of each order key
    QStringList locateFields_;
    QVariantList locateValues_;
    QStringList openLocateFields_;
    QVariantList openLocateValues_;
    std::vector<int> colToField_;
    int columnFields_ = 0; // the fields colToField_ fills
    std::vector<QVariant> rowBuffer_; // the values of the row being added, reused from row to row
    int bufferchunks_ = 20;
    QString filter_;
    bool filtered_ = false;
    QString detailfields_;
    bool opened_ = false, atEnd_ = false, atStart_ = false, internalRefresh_ = false;
    int savedRow_ = 0;
    bool noTrim_ = false;
    std::optional<QVariantList> deletedRowKeys_; // order-key values of the row deleted last

    QString insertSql_, updateSql_, deleteSql_, keyCondition_, lastWriteSql_, lastNumber_;
    std::unique_ptr<vamo::table::WriteTransaction> writer_;
    vamo::table::CallerTransaction* caller_ = nullptr;
    quint64 attachments_ = 0; // counts SetCallerTransaction calls: tells a transaction attached during a write
    std::unique_ptr<vamo::table::RecordLocker> locker_;
    std::optional<vamo::table::LockIdentity> lockIdentity_;
};

// Asks whether the changes of a data set in edit, insert or set-key state are to be saved: Yes posts, No
// cancels (both answer true), Cancel answers false; a data set in any other state answers true.
bool AskSaveChanges(TDataSet& dataSet);

class TsTable : public TsCustomTable {
    Q_OBJECT
public:
    explicit TsTable(QObject* parent = nullptr) : TsCustomTable(parent) {}
};
