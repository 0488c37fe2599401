#pragma once
// TMemTable: the in-memory data set. Fields come from FieldDefs (CreateTable) or are added with AddField;
// records live in memory only and are dropped when the table closes.
//
// Order: without IndexFieldNames the records keep the order in which they were appended or inserted (Insert
// places the new record before the current one). IndexFieldNames ("NAME;DATUM:D;ORT:C", a ":" suffix with D
// for descending and C for case-insensitive) or SortOn order them by those fields; equal keys keep their
// insertion order and empty values come first (last when descending). Keeping the order costs O(log n) per
// inserted, changed or deleted record; positions and bookmarks are found in O(log n). Without an index and with
// every record shown, records appended or removed at either end cost O(1).
//
// Filters (Filter, OnFilterRecord), the master range (MasterSource, MasterFields against DetailFields or the
// index fields) and tree mode (rows shown below their parent row, collapsed rows hiding their descendants)
// decide which records the view shows.
//
// The protected raw operations let a subclass (the paged table) add and remove records without events.
#include "framework/data/DataSet.h"

#include <QFlags>
#include <memory>

enum TkbmMemTableCompareOption { mtcoDescending = 1, mtcoCaseInsensitive = 2 };
Q_DECLARE_FLAGS(TkbmMemTableCompareOptions, TkbmMemTableCompareOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TkbmMemTableCompareOptions)

// mtcpoStructure: take the source's data fields (replacing this table's); mtcpoProperties: also their display
// properties; mtcpoAppend: keep the records already here.
enum TkbmMemTableCopyTableOption { mtcpoStructure = 1, mtcpoProperties = 2, mtcpoAppend = 4 };
Q_DECLARE_FLAGS(TkbmMemTableCopyTableOptions, TkbmMemTableCopyTableOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TkbmMemTableCopyTableOptions)

class TMemTable : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE SetIndexFieldNames)
    Q_PROPERTY(QString DetailFields READ DetailFields WRITE SetDetailFields)
    Q_PROPERTY(bool ReadOnly MEMBER ReadOnly)
public:
    explicit TMemTable(QObject* parent = nullptr);
    ~TMemTable() override;

    // Creates the data fields from FieldDefs (or the FieldDefs from the data fields when there are none).
    void CreateTable();
    // Removes every record (an open table stays open, positioned on nothing).
    void EmptyTable();
    bool ReadOnly = false;

    const QString& IndexFieldNames() const { return indexFieldNames_; }
    // Raises EDatabaseError for a field the open table does not have.
    void SetIndexFieldNames(const QString& names);
    // Orders by the fields with the options applied to every one of them (the same as IndexFieldNames).
    void SortOn(const QString& fieldNames, TkbmMemTableCompareOptions options = {});

    // The fields compared with the master's MasterFields (";"-separated); empty: the index fields.
    const QString& DetailFields() const { return detailFields_; }
    void SetDetailFields(const QString& fields);

    // Copies the records (and with mtcpoStructure the fields) of another data set; positions on the first
    // record. The source keeps its position.
    void LoadFromDataSet(TDataSet& source, TkbmMemTableCopyTableOptions options = mtcpoStructure);
    void CopyFrom(TDataSet& source) { LoadFromDataSet(source, mtcpoStructure | mtcpoProperties); }

    // Appends a record of loaded rows (a bulk load) at the end of the natural order, taking the data-field values
    // over: `values` comes back as a vector of unspecified values to fill and pass again. The values are converted
    // to the field types; it skips what Append and Post do besides: no events, no required-field or read-only
    // checks, no OnNewRecord, no automatic numbers. The cursor stays on its record. Answers the view position (-1
    // when the filter or master range hides the record).
    int AppendLoadedRecord(std::vector<QVariant>& values) { return TakeRecordRaw(values); }

    // Records stored, whatever the filter, master range or tree shows.
    int TotalRecordCount() const;

    // Tree mode: the record whose KeyField equals another record's ParentField is that record's parent.
    // Records without a parent in the view are roots. Rows show in tree order (parent, then its children in
    // view order); a collapsed row hides its descendants. Rows start collapsed.
    void SetTreeFields(const QString& keyField, const QString& parentField);
    bool TreeMode() const;
    void SetTreeMode(bool on);
    // Level (0 for roots), children, expansion of the current record or of the row at a view position.
    int TreeNodeLevel() const { return TreeLevelAt(CurrentPosition()); }
    bool TreeNodeHasChildren() const { return TreeHasChildrenAt(CurrentPosition()); }
    bool TreeNodeExpanded() const { return TreeExpandedAt(CurrentPosition()); }
    // Expands or collapses the current row (with `recursive` all its descendants too).
    void SetTreeNodeExpanded(bool expanded, bool recursive = false);
    // Expands every ancestor of the current record (so that it stays visible when the tree is shown).
    void TreeExpandParents();
    int TreeLevelAt(int position) const;
    bool TreeHasChildrenAt(int position) const;
    bool TreeExpandedAt(int position) const;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int ViewCount() const override;
    const QVariant* RecordValues(int position) const override;
    int InternalPost(const std::vector<QVariant>& values, TDataSetState state, int position, bool append) override;
    void InternalDelete(int position) override;
    TBookmark BookmarkAt(int position) const override;
    int PositionOf(const TBookmark& bookmark) const override;
    void InternalRefresh() override;
    void FilterChanged() override;
    void MasterChanged() override;
    bool GetCanModify() const override { return !ReadOnly; }
    // A new record of a detail takes the master's values in its detail fields, then OnNewRecord runs.
    void DoOnNewRecord() override;

    // --- Raw record operations (no events, no checks; the cursor stays on its record)
    // Adds a record with the data-field values (converted to the field types) at the end of the natural order
    // or in front of it; answers its view position (-1 when the filter or master range hides it).
    int AddRecordRaw(const std::vector<QVariant>& values, bool atStart = false);
    // The same, taking the values over: `values` comes back as a vector of unspecified values to fill and pass
    // again, so that a reader adding row after row allocates no value vectors.
    int TakeRecordRaw(std::vector<QVariant>& values, bool atStart = false);
    // Removes the records at view positions [from, to]. Their values stay with the freed slots until
    // TakeRecordRaw hands them back.
    void DeleteRecordsRaw(int from, int to);
    // Removes every record.
    void ClearRecordsRaw();
    // Re-evaluates which records the view shows (filter, master range) and keeps the current record.
    void RebuildView();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    QString indexFieldNames_;
    QString detailFields_;

    void ResolveIndex();
    void ResolveDetailFields();
    bool Accepts(void* record);
    template <class F> void KeepCursor(F&& change);
};

using TkbmCustomMemTable = TMemTable;

// The class name stored form designs use.
class TkbmMemTable : public TMemTable {
    Q_OBJECT
public:
    explicit TkbmMemTable(QObject* parent = nullptr) : TMemTable(parent) {}
};
