/*
 * Implements a two-level fan-out of data events. A data set calls DataEvent on each of its data
 * sources, and each source forwards the event to its links before firing its own handlers. State
 * flows downward. A source takes its state from the data set, or dsInactive while disabled or
 * unbound. Each link derives active and editing from the source's state and its own read-only
 * flag. Sources and links know each other through registration lists and QPointer, and each side
 * unregisters itself on destruction.
 */
#include "framework/data/DataSource.h"

#include "framework/data/DataSet.h"

// --- TDataSource

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource()
{
    if (dataSet_)
        dataSet_->RemoveSource(this);
    dataSet_ = nullptr;
    // The links are detached from a copy because UpdateState calls a link's ActiveChanged, which
    // may change links_. Setting dataSource_ directly skips RemoveLink on this dying source, and
    // each link then sees itself go inactive.
    const std::vector<TDataLink*> links = links_;
    links_.clear();
    for (TDataLink* l : links) {
        l->dataSource_ = nullptr;
        l->UpdateState();
    }
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    // The cycle check runs before the old data set is released, so a refused assignment leaves the
    // source bound as before.
    if (dataSet == dataSet_)
        return;
    if (dataSet && dataSet->IsLinkedTo(this))
        throw EDatabaseError(QStringLiteral("Zirkuläre Datenverbindungen sind nicht erlaubt"));
    if (dataSet_)
        dataSet_->RemoveSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AddSource(this);
    // Links learn the new data set's state immediately, with no wait for its next event.
    UpdateState();
}

void TDataSource::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    UpdateState();
}

void TDataSource::Edit()
{
    // This acts only from browse state. While disabled or unbound state_ is dsInactive, so nothing
    // happens.
    if (AutoEdit && state_ == dsBrowse && dataSet_)
        dataSet_->Edit();
}

bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const
{
    return dataSet && dataSet->IsLinkedTo(this);
}

void TDataSource::UpdateState()
{
    SetState(enabled_ && dataSet_ ? dataSet_->State() : dsInactive);
}

void TDataSource::SetState(TDataSetState state)
{
    // A data set still opening counts as inactive, so links do not activate against a half-opened
    // set.
    if (state == dsOpening)
        state = dsInactive;
    // Notifications fire only on a real change, so repeated UpdateState calls stay quiet.
    if (state_ == state)
        return;
    state_ = state;
    NotifyLinks(deUpdateState, 0);
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::NotifyLinks(TDataEvent event, std::intptr_t info)
{
    // The loop walks a copy so a handler may add or remove links. A link removed during the loop
    // is skipped by the membership check, and a link added is not sent this event.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* l : links)
        if (std::find(links_.begin(), links_.end(), l) != links_.end())
            l->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info)
{
    // State updates and enable/disable notices pass even while inactive. Enable/disable goes only
    // to links, not to this source's handlers. Every other event is dropped while state_ is
    // dsInactive.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (event == deDisabledStateChange) {
        NotifyLinks(event, info);
        return;
    }
    if (state_ == dsInactive)
        return;
    NotifyLinks(event, info);
    switch (event) {
    case deFieldChange:
        if (OnDataChange)
            OnDataChange(*this, reinterpret_cast<TField*>(info));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    default: break;
    }
}

void TDataSource::AddLink(TDataLink* link)
{
    links_.push_back(link);
}

void TDataSource::RemoveLink(TDataLink* link) { std::erase(links_, link); }

// --- TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    if (dataSource_)
        dataSource_->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == dataSource_)
        return;
    // A link moved between two active sources becomes inactive and then active again, so
    // ActiveChanged runs twice.
    if (dataSource_) {
        dataSource_->RemoveLink(this);
        dataSource_ = nullptr;
        UpdateState();
    }
    dataSource_ = source;
    if (dataSource_) {
        dataSource_->AddLink(this);
        UpdateState();
    }
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool readOnly)
{
    if (readOnly == readOnly_)
        return;
    readOnly_ = readOnly;
    UpdateState();
}

int TDataLink::ActiveRecord() const
{
    TDataSet* ds = DataSet();
    return active_ && ds ? ds->CurrentPosition() : -1;
}

int TDataLink::RecordCount() const
{
    TDataSet* ds = DataSet();
    return active_ && ds ? ds->RecordCount() : 0;
}

bool TDataLink::Edit()
{
    if (!readOnly_ && dataSource_)
        dataSource_->Edit();
    return editing_;
}

// updating_ suppresses RecordChanged while the control writes its pending input, so those writes
// do not echo back into the control. The flag is reset on an exception as well.
void TDataLink::UpdateRecord()
{
    updating_ = true;
    try {
        UpdateData();
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
}

void TDataLink::UpdateState()
{
    // For example, a read-only link on a data set in dsEdit is active but not editing.
    const TDataSetState s = dataSource_ ? dataSource_->State() : dsInactive;
    const bool active = s != dsInactive;
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    const bool editing = active && inEditModes(s) && !readOnly_;
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info)
{
    // State updates come first so an inactive link can become active. deDisabledStateChange
    // reaches the default branch and is ignored here.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!active_)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!updating_)
            RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deDataSetChange: DataSetChanged(); break;
    case deDataSetScroll: DataSetScrolled(int(info)); break;
    case deLayoutChange: LayoutChanged(); break;
    case deUpdateRecord: UpdateRecord(); break;
    case deCheckBrowseMode: CheckBrowseMode(); break;
    case deFocusControl: FocusControl(reinterpret_cast<TField**>(info)); break;
    default: break;
    }
}
