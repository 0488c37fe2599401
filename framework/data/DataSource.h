#pragma once
// TDataSource connects a data set to the controls that show it; TDataLink is what a control (edit, grid,
// navigation bar) or a detail data set holds to be told about the data set. A data source passes every data
// event on to its links first and then fires its own events (OnStateChange, OnDataChange, OnUpdateData).
//
// What a link receives:
//   ActiveChanged      the data set opened or closed (or the link was attached to another source)
//   EditingChanged     the data set entered or left edit / insert state
//   DataSetChanged     the records changed as a whole (open, First, Last, post, delete, refresh);
//                      by default RecordChanged(nullptr)
//   DataSetScrolled    the cursor moved by `distance` records; by default DataSetChanged
//   RecordChanged      the current record (nullptr) or one field of it changed
//   LayoutChanged      fields were added, removed or changed their display properties; by default
//                      DataSetChanged
//   UpdateData         the data set is about to post: write pending input into the fields
//   CheckBrowseMode    the data set is about to leave edit state or move
//   FocusControl       a field asks its control to take the focus
#include "framework/data/DataTypes.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <vector>

class TDataSet;
class TField;
class TDataLink;
Q_MOC_INCLUDE("framework/data/DataSet.h")

class TDataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(bool AutoEdit MEMBER AutoEdit)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
public:
    using NotifyEvent = std::function<void(TDataSource& sender)>;
    using DataChangeEvent = std::function<void(TDataSource& sender, TField* field)>;

    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    // Raises EDatabaseError for a circular link (a data set that follows this source through its masters).
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The data set's state as the links see it (dsInactive while disabled or without a data set).
    TDataSetState State() const { return state_; }
    // Puts a browsing data set into edit state when AutoEdit is set.
    void Edit();
    bool IsLinkedTo(const TDataSet* dataSet) const;

    bool AutoEdit = true;
    DataChangeEvent OnDataChange;
    NotifyEvent OnStateChange;
    NotifyEvent OnUpdateData;

    const std::vector<TDataLink*>& DataLinks() const { return links_; }
    void DataEvent(TDataEvent event, std::intptr_t info);

private:
    friend class TDataLink;
    friend class TDataSet;
    void UpdateState();
    void SetState(TDataSetState state);
    void NotifyLinks(TDataEvent event, std::intptr_t info);
    void AddLink(TDataLink* link);
    void RemoveLink(TDataLink* link);

    QPointer<TDataSet> dataSet_;
    bool enabled_ = true;
    TDataSetState state_ = dsInactive;
    std::vector<TDataLink*> links_;
};

class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Rows the control shows (a grid's visible rows); the data set's BufferCount is the largest of these.
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int count) { bufferCount_ = count < 1 ? 1 : count; }
    // The view position of the current record, and the records in the view.
    int ActiveRecord() const;
    int RecordCount() const;
    // Puts the data set into edit state through the data source (AutoEdit) unless read-only; answers Editing.
    bool Edit();
    void UpdateRecord();
    bool VisualControl = false;

    virtual void DataEvent(TDataEvent event, std::intptr_t info);

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField** field) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void UpdateState();

    QPointer<TDataSource> dataSource_;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
    int bufferCount_ = 1;
};
