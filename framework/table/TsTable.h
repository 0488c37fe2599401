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
// Writing (generated statements, locks, number ranges) builds on this class: it keeps the old key values of the
// current record (OldKeyValues) and posts through the virtual hooks PostRecord / DeleteRecord.
#include "framework/data/MemTable.h"
#include "framework/table/SelectText.h"
#include "framework/table/TableParams.h"
#include "framework/table/WindowSql.h"

#include <QStringList>
#include <functional>
#include <memory>

class TsDatabase;
class TsTransaction;
class TsStatement;

enum TsOption { soRefreshAfterPost = 1, soRefreshAfterDelete = 2, soReadafterWrite = 4 };
Q_DECLARE_FLAGS(TsOptions, TsOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TsOptions)

enum TsOpenOption { poFirst, poLast, poLocate };

class TsCustomTable : public TMemTable {
    Q_OBJECT
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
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
    const QString& Filter() const { return filter_; }
    void SetFilter(const QString& text) override;
    bool Filtered() const { return filtered_; }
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
    // Posting hooks for the writing side; reading only answers that nothing is written.
    virtual bool PostRecord() { return false; }
    virtual bool DeleteRecord() { return false; }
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
    void ResetWindow();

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
    int bufferchunks_ = 20;
    QString filter_;
    bool filtered_ = false;
    QString detailfields_;
    bool opened_ = false, atEnd_ = false, atStart_ = false, internalRefresh_ = false;
    int savedRow_ = 0;
};

class TsTable : public TsCustomTable {
    Q_OBJECT
public:
    explicit TsTable(QObject* parent = nullptr) : TsCustomTable(parent) {}
};
