// Master and detail, controls and notification, and row scopes of TDataSet.
#include "framework/data/DataSet.h"

#include "framework/data/DataSource.h"
#include "framework/data/NameLists.h"

using vamo::data::splitNames;

// The link through which a detail data set follows its master's current record.
class TMasterDataLink : public TDataLink {
public:
    // Holds a reference to the detail, so the detail must outlive this link; every notification
    // below is forwarded to it.
    explicit TMasterDataLink(TDataSet& detail) : detail_(detail) {}

protected:
    // When the master's source becomes active the detail refreshes; when it goes inactive the
    // detail gets MasterDisabled.
    void ActiveChanged() override { detail_.MasterLinkChanged(Active()); }
    void RecordChanged(TField* field) override
    {
        // A single-field change only matters when that field is one of the master fields; a null
        // field means the whole record changed and always refreshes the detail.
        if (field) {
            const auto list = detail_.MasterFieldList();
            if (std::find(list.begin(), list.end(), field) == list.end())
                return;
        }
        detail_.MasterLinkChanged(true);
    }

private:
    TDataSet& detail_;
};


struct TDataSet::RowScope::Saved {
    std::optional<TDataSet::Context> override;
};

// --- master and detail

TDataSource* TDataSet::MasterSource() const { return masterLink_ ? masterLink_->DataSource() : nullptr; }

void TDataSet::SetMasterSource(TDataSource* source)
{
    // Assigning the current source again does nothing, so it neither rechecks the chain nor
    // rebinds the link.
    if (source == MasterSource())
        return;
    // The data set itself, or a master that (through its own masters) follows this data set would make a circle.
    for (const TDataSet* m = source ? source->DataSet() : nullptr; m;) {
        if (m == this)
            throw EDatabaseError(QStringLiteral("Zirkuläre Datenverbindungen sind nicht erlaubt"));
        // Walks up the masters of the new source: if this set is master of B and B's source is
        // offered, m becomes B, then B's master's data set, which is this, so it throws before the
        // link changes.
        const TDataSource* ms = m->MasterSource();
        m = ms ? ms->DataSet() : nullptr;
    }
    // The link is created on first assignment and reused afterwards; a null source detaches it but
    // keeps the object.
    if (!masterLink_)
        masterLink_ = std::make_unique<TMasterDataLink>(*this);
    masterLink_->SetDataSource(source);
}

void TDataSet::SetMasterFields(const QString& fields)
{
    if (fields == masterFields_)
        return;
    masterFields_ = fields;
    // Only an open set with an active master link reloads at once; otherwise the new names apply
    // at the next master change.
    if (Active() && masterLink_ && masterLink_->Active())
        MasterLinkChanged(true);
}

std::vector<TField*> TDataSet::MasterFieldList() const
{
    std::vector<TField*> out;
    TDataSource* src = MasterSource();
    TDataSet* master = src ? src->DataSet() : nullptr;
    if (!master || !master->Active())
        return out;
    // Names the master lacks are skipped, so the list can be shorter than masterFields_; a missing
    // or closed master gives an empty list.
    for (const QString& n : splitNames(masterFields_))
        if (TField* f = master->FindField(n))
            out.push_back(f);
    return out;
}

void TDataSet::MasterLinkChanged(bool active)
{
    // Master notifications that arrive while this set is closed are dropped.
    if (!Active())
        return;
    if (active)
        MasterChanged();
    else
        MasterDisabled();
}

bool TDataSet::IsLinkedTo(const TDataSource* source) const
{
    if (!source)
        return false;
    // The guard stops the walk after 64 steps, so even a looping chain ends with false.
    int guard = 0;
    for (const TDataSet* ds = this; ds && guard < 64; ++guard) {
        const TDataSource* m = ds->MasterSource();
        if (!m)
            return false;
        if (m == source)
            return true;
        ds = m->DataSet();
    }
    return false;
}

// --- controls

void TDataSet::DisableControls()
{
    // Only the outermost of nested calls records the state and announces the disabled state; the
    // event replayed on enable starts as a full data-set change.
    if (disableCount_++ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
        DataEvent(deDisabledStateChange, 0);
    }
}

void TDataSet::EnableControls()
{
    // Unbalanced calls are ignored, so the counter never drops below zero.
    if (disableCount_ == 0)
        return;
    if (--disableCount_ == 0) {
        DataEvent(deDisabledStateChange, 1);
        // On the last enable, listeners first hear of a state change that happened meanwhile, then
        // get the pending event unless the set was or is inactive.
        if (disableState_ != state_)
            DataEvent(deUpdateState);
        if (disableState_ != dsInactive && state_ != dsInactive)
            DataEvent(enableEvent_);
    }
}

int TDataSet::BufferCount() const
{
    // Starts at one, so a set without links keeps a single buffer; otherwise the largest count
    // asked by any link wins.
    int n = 1;
    for (const TDataSource* s : sources_)
        for (const TDataLink* l : s->DataLinks())
            n = std::max(n, l->BufferCount());
    return n;
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info)
{
    // While disabled, only deDisabledStateChange goes out; a layout change, or a state update
    // while inactive, upgrades the pending replay to deLayoutChange.
    if (disableCount_ == 0 || event == deDisabledStateChange) {
        // Iterates a copy and rechecks membership, since a handler may add or remove sources;
        // removed ones are skipped, added ones wait for the next event.
        const std::vector<TDataSource*> sources = sources_;
        for (TDataSource* s : sources)
            if (std::find(sources_.begin(), sources_.end(), s) != sources_.end())
                s->DataEvent(event, info);
    } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
        enableEvent_ = deLayoutChange;
    }
}

void TDataSet::AddSource(TDataSource* source)
{
    // Duplicate registration is ignored, so each source gets an event once.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end())
        sources_.push_back(source);
}

void TDataSet::RemoveSource(TDataSource* source) { std::erase(sources_, source); }

// --- row scope

TDataSet::RowScope::RowScope(TDataSet& dataSet, int position)
    : ds_(dataSet), saved_(std::make_unique<Saved>(Saved{dataSet.override_}))
{
    // A closed set or out-of-range position leaves valid_ false and installs a context with no row
    // values but the scope's own calc buffer.
    if (!ds_.Active() || position < 0 || position >= ds_.ViewCount()) {
        ds_.override_ = Context{nullptr, &calc_};
        return;
    }
    // The current record in edit is read from the edit buffer, so unposted changes are what field
    // reads see.
    const QVariant* data = (ds_.state_ == dsEdit && position == ds_.cursor_ && !ds_.editBuf_.empty())
                               ? ds_.editBuf_.data()
                               : ds_.RecordValues(position);
    ds_.CalculateFields(data, calc_);
    ds_.override_ = Context{data, &calc_};
    valid_ = true;
}

// Restores the override that was active before, so scopes nest; a Lookup during RecordAccepted
// returns to the candidate row afterwards.
TDataSet::RowScope::~RowScope() { ds_.override_ = saved_->override; }
