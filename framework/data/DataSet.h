#pragma once
// TDataSet: the base of every data set (memory tables, the paged table over the database). It owns the fields,
// the state machine, the events and the notification of data sources and their data links, in the order of the
// VCL data-set layer:
//   Open:    BeforeOpen, (state dsBrowse: links ActiveChanged, OnStateChange), AfterOpen, AfterScroll (not empty)
//   Close:   BeforeClose, (state dsInactive), AfterClose
//   Insert:  (browse mode checked), BeforeInsert, BeforeScroll, (state dsInsert), OnNewRecord,
//            DataSetChanged, AfterInsert, AfterScroll          (Append the same, at the end)
//   Edit:    BeforeEdit, (state dsEdit), RecordChanged, AfterEdit
//   Post:    UpdateData, CheckBrowseMode, BeforePost, (stored; OnPostError on a failure), (state dsBrowse),
//            DataSetChanged, AfterPost
//   Cancel:  CheckBrowseMode, BeforeCancel, (state dsBrowse), DataSetChanged, AfterCancel
//   Delete:  CheckBrowseMode, BeforeDelete, BeforeScroll, (removed; OnDeleteError), (state dsBrowse),
//            DataSetChanged, AfterDelete, AfterScroll
//   Scroll:  (pending edit posted), BeforeScroll, (moved), DataSetScrolled / DataSetChanged, AfterScroll
//   Field:   OnValidate, (stored, Modified), calculated fields, RecordChanged(field), OnDataChange, OnChange
// A handler may throw EAbort (Abort()) to refuse the operation; the data set keeps its state.
//
// Records are addressed by their position in the data set's view (its current order and filter), from 0. A
// concrete data set supplies the records through the protected primitives below; the paged table supplies
// them window by window through InternalFirst, InternalLast, FetchNext and FetchPrior.
#include "framework/data/DataTypes.h"
#include "framework/data/Field.h"
#include "framework/data/WriteGate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDataSource;
class TDataLink;
class TFilterExpression;
Q_MOC_INCLUDE("framework/data/DataSource.h")

class TDataSet : public QObject {
    Q_OBJECT
    // The published properties stored form designs set.
    Q_PROPERTY(bool Active READ Active WRITE SetActive)
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(bool Filtered READ Filtered WRITE SetFiltered)
    Q_PROPERTY(QString MasterFields READ MasterFields WRITE SetMasterFields)
    Q_PROPERTY(TDataSource* MasterSource READ MasterSource WRITE SetMasterSource)
    Q_PROPERTY(bool AutoCalcFields MEMBER AutoCalcFields)
public:
    using NotifyEvent = std::function<void(TDataSet& dataSet)>;
    using ErrorEvent = std::function<void(TDataSet& dataSet, EDatabaseError& error, TDataAction& action)>;
    using FilterRecordEvent = std::function<void(TDataSet& dataSet, bool& accept)>;

    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    // --- State
    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
    void SetActive(bool active);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    bool Modified() const { return modified_; }
    bool CanModify() const { return GetCanModify(); }
    // No records (a record being inserted counts).
    bool IsEmpty() const;
    bool ControlsDisabled() const { return disableCount_ > 0; }
    void CheckActive() const;
    void CheckInactive() const;

    // --- Navigation
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    // 1-based position of the current record in the view; 0 when empty or closed.
    int RecNo() const;
    void SetRecNo(int recNo);
    // Records in the view (the loaded records of a paged table).
    int RecordCount() const;
    void Refresh();
    // Whether RecNo and RecordCount number the whole data set (true), or only the records a paged data set holds
    // at the moment, a window that slides and is trimmed as the cursor moves (false). A grid shows the whole view
    // of a sequenced data set; over one that is not, it shows the window and scrolls by moving the cursor.
    virtual bool IsSequenced() const { return true; }
    // Data sets that read their records in portions (the paged table): whether records can follow the last one
    // in the view, and reading up to `count` of them at its end without moving the cursor (answers how many were
    // added; links are told of the change). A grid fills its screen below the current record through these.
    virtual bool CanFetchMore() const { return false; }
    int FetchMore(int count);

    // --- Editing
    virtual void Append();
    virtual void Insert();
    virtual void Edit();
    virtual void Post();
    virtual void Cancel();
    virtual void Delete();
    // Posts a pending change (Cancel when nothing was modified); notifies the links first.
    void CheckBrowseMode();
    // Lets the controls write what they hold into the record (links' UpdateData).
    void UpdateRecord();
    void ClearFields();
    // Whether the rights of the form that owns this data set govern its writes (see WriteGate.h): tables that store
    // into the database always are; a memory table is when its form sets this, because what it holds is stored.
    // A write the owner's level forbids is refused silently (EAbort) before any of its events, so no handler asks
    // a question about a change that cannot be made.
    bool GuardWrites = false;
    // Whether the owner's rights govern the writes (GuardWrites; tables that store into the database override it).
    virtual bool WritesGuarded() const { return GuardWrites; }
    // Appends a record with the values in field order (null values and missing ones leave the field empty).
    void AppendRecord(const QVariantList& values);
    void InsertRecord(const QVariantList& values);

    // --- Fields
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    int FieldCount() const { return int(fields_.size()); }
    TField* Fields(int index) const { return fields_.at(index).get(); }
    TField* FindField(const QString& name) const;
    // Raises EDatabaseError "Feld 'X' nicht gefunden" for an unknown name.
    TField& FieldByName(const QString& name) const;
    // Adds a field (data, calculated or lookup) to a closed data set. Data fields added this way replace the
    // default fields the data set would create from its FieldDefs.
    TField* AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    // Removes every field (closed data set only).
    void ClearFieldList();
    virtual void GetFieldNames(QStringList& names);
    // The fields of a ";"-separated list; raises for an unknown name.
    std::vector<TField*> GetFieldList(const QString& names) const;
    // The value of one field, or a list of values for a ";"-separated list of names.
    QVariant FieldValues(const QString& names) const;
    void SetFieldValues(const QString& names, const QVariant& values);

    // --- Bookmarks
    TBookmark Bookmark() const;
    void SetBookmark(const TBookmark& bookmark) { GotoBookmark(bookmark); }
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark) const;
    // Orders two bookmarks by their positions in the view (<0, 0, >0); invalid ones come first.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // --- Searching. Key fields are ";"-separated; key values a single value or a QVariantList, one per field.
    // Locate moves to the first record in view order that matches (BeforeScroll fires always, AfterScroll
    // when found); Lookup does not move and answers the result field's value (a list for several result
    // fields), null when nothing matches.
    virtual bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = {});
    virtual QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    // --- Filters: the Filter text (comparisons of fields with constants joined by and, or, not; see
    // FilterExpression.h) and OnFilterRecord both apply while Filtered is set.
    // A table filtering on the server answers its own Filter and Filtered.
    virtual const QString& Filter() const { return filterText_; }
    virtual void SetFilter(const QString& text);
    virtual bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);
    // Takes effect when Filtered is switched on, at the next open and at Refresh.
    FilterRecordEvent OnFilterRecord;

    // --- Master and detail: a detail follows the current record of the data set of MasterSource.
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    const QString& MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString& fields);
    // The master's fields named by MasterFields (";"-separated); empty without a master.
    std::vector<TField*> MasterFieldList() const;

    // --- Controls
    void DisableControls();
    void EnableControls();
    // The most rows any linked control shows (at least 1).
    int BufferCount() const;
    // True when a data source of this data set is `source`, or this data set follows one through masters.
    bool IsLinkedTo(const TDataSource* source) const;

    // --- Events
    NotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    NotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    NotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    NotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    NotifyEvent BeforeRefresh, AfterRefresh;
    NotifyEvent OnNewRecord, OnCalcFields;
    ErrorEvent OnPostError, OnEditError, OnDeleteError;
    // Recompute calculated fields after every field change while editing (default true).
    bool AutoCalcFields = true;

    // --- Notification (used by fields, data sources and links)
    void DataEvent(TDataEvent event, std::intptr_t info = 0);

    // The view position of the current record (-1 when empty), the position of the record being inserted
    // (the grid row where it shows), and the number of stored records in the view.
    int CurrentPosition() const { return cursor_; }
    int InsertPosition() const { return state_ == dsInsert ? insertPos_ : -1; }

    // While alive, the fields read the record at a view position (grids drawing rows other than the current
    // one). Calculated fields are computed for that record.
    class RowScope {
    public:
        RowScope(TDataSet& dataSet, int position);
        ~RowScope();
        RowScope(const RowScope&) = delete;
        RowScope& operator=(const RowScope&) = delete;
        bool valid() const { return valid_; }

    private:
        TDataSet& ds_;
        struct Saved;
        std::unique_ptr<Saved> saved_;
        std::vector<QVariant> calc_;
        bool valid_ = false;
    };

protected:
    // --- Primitives a concrete data set supplies
    virtual void InternalOpen() = 0;  // create the fields (CreateFields) and make the records available
    virtual void InternalClose() = 0; // release the records
    virtual int ViewCount() const = 0;
    // The data-field values (in FieldNo order) of the record at a view position.
    virtual const QVariant* RecordValues(int position) const = 0;
    // Stores the edit buffer: a changed record (state dsEdit, at `position`) or a new one (dsInsert: before
    // `position`, or at the end when appending). Answers the record's view position afterwards, -1 when it
    // is no longer in the view.
    virtual int InternalPost(const std::vector<QVariant>& values, TDataSetState state, int position,
                             bool append) = 0;
    virtual void InternalDelete(int position) = 0;
    virtual TBookmark BookmarkAt(int position) const = 0;
    virtual int PositionOf(const TBookmark& bookmark) const = 0; // -1 when the record is gone or hidden
    // Hooks with empty defaults.
    virtual void InternalFirst() {}    // before the cursor moves to the first record
    virtual void InternalLast() {}     // before the cursor moves to the last record
    virtual bool FetchNext() { return false; } // at the last record: add records at the end, true when any
    // At the first record: add records in front (through the subclass, which keeps the cursor on its record
    // with AdjustCursor), true when any.
    virtual bool FetchPrior() { return false; }
    // For FetchMore: adds one record at the end of the view without dropping any, true when one was added.
    virtual bool FetchMoreRecord() { return false; }
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    virtual void InternalCancel() {}
    virtual void InternalRefresh() {}
    virtual void FilterChanged() {} // the filter text, options or Filtered changed: rebuild the view
    virtual void MasterChanged() {} // the master record changed
    virtual void MasterDisabled() {}
    virtual bool GetCanModify() const { return true; }
    // The events, fired through these so that a subclass can act around them.
    virtual void DoBeforeOpen() { Notify(BeforeOpen); }
    virtual void DoAfterOpen() { Notify(AfterOpen); }
    virtual void DoBeforeClose() { Notify(BeforeClose); }
    virtual void DoAfterClose() { Notify(AfterClose); }
    virtual void DoBeforeInsert() { Notify(BeforeInsert); }
    virtual void DoAfterInsert() { Notify(AfterInsert); }
    virtual void DoBeforeEdit() { Notify(BeforeEdit); }
    virtual void DoAfterEdit() { Notify(AfterEdit); }
    virtual void DoBeforePost() { Notify(BeforePost); }
    virtual void DoAfterPost() { Notify(AfterPost); }
    virtual void DoBeforeCancel() { Notify(BeforeCancel); }
    virtual void DoAfterCancel() { Notify(AfterCancel); }
    virtual void DoBeforeDelete() { Notify(BeforeDelete); }
    virtual void DoAfterDelete() { Notify(AfterDelete); }
    virtual void DoBeforeScroll() { Notify(BeforeScroll); }
    virtual void DoAfterScroll() { Notify(AfterScroll); }
    virtual void DoBeforeRefresh() { Notify(BeforeRefresh); }
    virtual void DoAfterRefresh() { Notify(AfterRefresh); }
    virtual void DoOnNewRecord() { Notify(OnNewRecord); }

    // --- Helpers for concrete data sets
    // Creates the default data fields from FieldDefs when the data set has no data fields.
    void CreateFields();
    // Replaces the data fields by fields made from FieldDefs (kept across close and open); calculated and
    // lookup fields stay, after them.
    void ReplaceDataFields();
    int DataFieldCount() const { return dataFieldCount_; }
    // True when the record passes Filter and OnFilterRecord (always true when not Filtered).
    bool RecordAccepted(const QVariant* values);
    // The cursor position after the subclass moved records around (keeps Bof/Eof).
    void AdjustCursor(int position);
    // Puts the cursor on a view position with the given Bof/Eof flags (a paged data set that replaced its
    // records at a located position).
    void PositionCursor(int position, bool bof, bool eof);
    // Recomputes the calculated fields of the current record.
    void RecordMoved();
    // Sets the state without notification (loaders that fill records through the fields).
    void SetTempState(TDataSetState state) { state_ = state; }
    void SetStateNotify(TDataSetState state);
    // Empties the data set without events (keeps it open).
    void ResetCursor();
    // Closes without events (destructors of concrete data sets).
    void DestroyingClose();
    const std::vector<QVariant>& EditBuffer() const { return editBuf_; }
    // Runs an operation, letting an error handler decide on failures (fail, abort, retry).
    void CheckOperation(const std::function<void()>& operation, const ErrorEvent& onError);
    void CheckRequiredFields();
    void CheckCanModify() const;
    // Refuses (EAbort) a write of the kind that the rights of the owning form forbid, when the writes are guarded.
    void CheckWriteAllowed(vamo::data::WriteKind kind) const;
    // Resolves the field names of the Filter text when Filtered (raises for an unknown field).
    void CheckFilterExpression() const;

private:
    friend class TField;
    friend class TDataSource;
    friend class TMasterDataLink;

    struct Context {
        const QVariant* data = nullptr;
        std::vector<QVariant>* calc = nullptr;
    };

    const QVariant& FieldData(const TField& field) const;
    void SetFieldData(TField& field, const QVariant& value);
    QVariant CurrentOldValue(const TField& field) const;
    Context CurrentContext() const;
    void CalculateFields(const QVariant* data, std::vector<QVariant>& calc);
    void BeginInsertAppend(bool append);
    void EmptyEditBuffer();
    void KeepCursorInView();
    void PostValues(const QVariantList& values);
    void Notify(const NotifyEvent& event)
    {
        if (event)
            event(*this);
    }
    void DestroyDefaultFields();
    void NumberFields();
    bool MatchesKeys(int position, const std::vector<TField*>& fields, const QVariantList& keys,
                     TLocateOptions options) const;
    int FindRecord(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) const;
    void RebuildFilter();
    void MasterLinkChanged(bool active);
    void AddSource(TDataSource* source);
    void RemoveSource(TDataSource* source);

    TDataSetState state_ = dsInactive;
    std::vector<std::unique_ptr<TField>> fields_;
    TFieldDefs fieldDefs_;
    int dataFieldCount_ = 0;
    int calcFieldCount_ = 0;
    bool defaultFields_ = false;

    int cursor_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    int insertPos_ = -1;
    bool appending_ = false;
    std::vector<QVariant> editBuf_;
    std::vector<QVariant> calcBuf_;
    std::optional<Context> override_;

    QString filterText_;
    bool filtered_ = false;
    TFilterOptions filterOptions_;
    std::unique_ptr<TFilterExpression> filterExpr_;
    bool filterBound_ = false;

    std::unique_ptr<TDataLink> masterLink_;
    QString masterFields_;

    int lookupDepth_ = 0;

    std::vector<TDataSource*> sources_;
    int disableCount_ = 0;
    TDataSetState disableState_ = dsInactive;
    TDataEvent enableEvent_ = deDataSetChange;
};

// While alive, the data set's writes are not governed by its form's rights: what a form loads or merges into a
// memory table it guards, for showing, is no write of its operator's.
class LoadingRows {
public:
    explicit LoadingRows(TDataSet& rows) : rows_(rows), guarded_(rows.GuardWrites) { rows_.GuardWrites = false; }
    ~LoadingRows() { rows_.GuardWrites = guarded_; }
    LoadingRows(const LoadingRows&) = delete;
    LoadingRows& operator=(const LoadingRows&) = delete;

private:
    TDataSet& rows_;
    bool guarded_;
};

// Disables a data set's controls for a scope.
struct ControlsOff {
    TDataSet& ds;
    explicit ControlsOff(TDataSet& d) : ds(d) { ds.DisableControls(); }
    ~ControlsOff() { ds.EnableControls(); }
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;
};
