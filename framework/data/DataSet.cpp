// State, fields, navigation and editing of TDataSet.
#include "framework/data/DataSet.h"

#include "framework/data/DataSource.h"
#include "framework/data/FieldValues.h"
#include "framework/data/FilterExpression.h"
#include "framework/data/NameLists.h"

using namespace vamo::data;

namespace {

// Raised by field writes, UpdateRecord and ClearFields whenever the state is not one of the edit
// modes that inEditModes accepts.
[[noreturn]] void notEditing()
{
    throw EDatabaseError(QStringLiteral("Datenmenge nicht im Bearbeitungs- oder Einfügemodus"));
}

// A static empty value, so that FieldData can return a reference when there is no record or
// calculated slot to read; a temporary would dangle once the function returns.
const QVariant& nullValue()
{
    static const QVariant v;
    return v;
}

} // namespace

// --- construction

TDataSet::TDataSet(QObject* parent) : QObject(parent) {}

// The master link goes first. The loop runs over a copy of sources_, so UpdateState may change the
// list while the loop runs. Each source loses its data set before it is told to update its state.
TDataSet::~TDataSet()
{
    masterLink_.reset();
    for (TDataSource* s : std::vector<TDataSource*>(sources_)) {
        s->dataSet_ = nullptr;
        s->UpdateState();
    }
    sources_.clear();
}

// Closes with no Before/After events and no DestroyDefaultFields. Sources still hear the state
// change through UpdateState. The state is already dsInactive when InternalClose runs, so fields
// read no record during it.
void TDataSet::DestroyingClose()
{
    if (state_ == dsInactive)
        return;
    editBuf_.clear();
    state_ = dsInactive;
    for (TDataSource* s : std::vector<TDataSource*>(sources_))
        s->UpdateState();
    InternalClose();
    cursor_ = -1;
}

// --- state

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Operation bei geschlossener Datenmenge nicht möglich"));
}

void TDataSet::CheckInactive() const
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Operation bei geöffneter Datenmenge nicht möglich"));
}

void TDataSet::CheckCanModify() const
{
    if (!GetCanModify())
        throw EDatabaseError(QStringLiteral("Datenmenge kann nicht verändert werden"));
}

// Only data sets whose writes are guarded consult the form's rights. When the rights forbid the
// write, refuseWrite refuses it.
void TDataSet::CheckWriteAllowed(WriteKind kind) const
{
    if (WritesGuarded() && !writeAllowed(this, kind))
        refuseWrite(this, kind);
}

// A record being inserted into an empty view makes the data set non-empty, so an empty table in
// dsInsert answers false.
bool TDataSet::IsEmpty() const { return !Active() || (ViewCount() == 0 && state_ != dsInsert); }

// Nothing happens when the state is unchanged. Any real change clears modified_ and sends
// deUpdateState.
void TDataSet::SetStateNotify(TDataSetState state)
{
    if (state_ == state)
        return;
    state_ = state;
    modified_ = false;
    DataEvent(deUpdateState);
}

// Opening or closing an already open or closed data set does nothing.
void TDataSet::SetActive(bool active)
{
    if (active == Active())
        return;
    if (active) {
        DoBeforeOpen();
        // While InternalOpen runs, dsOpening keeps Active() false and CurrentContext hands out no
        // record.
        state_ = dsOpening;
        try {
            filterBound_ = false;
            InternalOpen();
            NumberFields();
            cursor_ = -1;
            InternalFirst();
        } catch (...) {
            // A failed open returns to dsInactive. Errors from InternalClose are swallowed so that
            // the original exception is the one rethrown, and default fields made during the open
            // are removed.
            state_ = dsInactive;
            try {
                InternalClose();
            } catch (...) {
            }
            DestroyDefaultFields();
            throw;
        }
        // The cursor goes to the first record, or to -1 on an empty view, where Eof is also set.
        // The state passes through dsInactive to dsBrowse in SetStateNotify, which clears
        // modified_ and notifies the links.
        cursor_ = ViewCount() > 0 ? 0 : -1;
        bof_ = true;
        eof_ = cursor_ < 0;
        modified_ = false;
        state_ = dsInactive;
        SetStateNotify(dsBrowse);
        RecordMoved();
        DoAfterOpen();
        if (!IsEmpty())
            DoAfterScroll();
    } else {
        // A pending edit is dropped without Post or Cancel events. Links see dsInactive before
        // InternalClose releases the records.
        DoBeforeClose();
        editBuf_.clear();
        SetStateNotify(dsInactive);
        InternalClose();
        cursor_ = -1;
        bof_ = eof_ = true;
        modified_ = false;
        calcBuf_.clear();
        DestroyDefaultFields();
        DoAfterClose();
    }
}

// --- fields

void TDataSet::NumberFields()
{
    // Data fields get 1-based FieldNo in list order, and all other fields get FieldNo 0 plus a
    // 0-based calculated index. For [A data, B calc, C data, D lookup] that gives A 1 and C 2,
    // then B 0 and D 1, and both counts are 2. The filter must resolve its names again.
    int data = 0, calc = 0;
    for (auto& f : fields_) {
        if (f->fieldKind_ == fkData) {
            f->fieldNo_ = ++data;
            f->calcIndex_ = -1;
        } else {
            f->fieldNo_ = 0;
            f->calcIndex_ = calc++;
        }
    }
    dataFieldCount_ = data;
    calcFieldCount_ = calc;
    filterBound_ = false;
}

// Names are matched without case after trimming, so " name " clashes with an existing "Name".
TField* TDataSet::AddField(const QString& name, TFieldType type, int size, TFieldKind kind)
{
    CheckInactive();
    if (name.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("Feldname fehlt"));
    if (FindField(name))
        throw EDatabaseError(QStringLiteral("Doppelter Feldname '%1'").arg(name));
    fields_.push_back(std::make_unique<TField>(this, name, type, size, kind));
    NumberFields();
    return fields_.back().get();
}

void TDataSet::ClearFieldList()
{
    CheckInactive();
    fields_.clear();
    defaultFields_ = false;
    NumberFields();
}

// Does nothing once any data field exists. Otherwise the defs become data fields placed before the
// existing calculated and lookup fields. defaultFields_ is set only when defs existed, so
// DestroyDefaultFields removes these fields again at close.
void TDataSet::CreateFields()
{
    if (dataFieldCount_ > 0 || std::any_of(fields_.begin(), fields_.end(),
                                           [](const auto& f) { return f->fieldKind_ == fkData; }))
        return;
    std::vector<std::unique_ptr<TField>> created;
    for (const TFieldDef& d : fieldDefs_) {
        auto f = std::make_unique<TField>(this, d.Name, d.DataType, d.Size, fkData);
        f->Required = d.Required;
        created.push_back(std::move(f));
    }
    for (auto& f : fields_)
        created.push_back(std::move(f));
    fields_ = std::move(created);
    defaultFields_ = fieldDefs_.Count() > 0;
    NumberFields();
}

// defaultFields_ ends false, so the fields made here survive Close, unlike those CreateFields
// makes during an open.
void TDataSet::ReplaceDataFields()
{
    CheckInactive();
    std::erase_if(fields_, [](const auto& f) { return f->fieldKind_ == fkData; });
    defaultFields_ = false;
    NumberFields();
    CreateFields();
    defaultFields_ = false;
}

void TDataSet::DestroyDefaultFields()
{
    if (!defaultFields_)
        return;
    std::erase_if(fields_, [](const auto& f) { return f->fieldKind_ == fkData; });
    defaultFields_ = false;
    NumberFields();
}

// A linear search over the fields that answers the first case-insensitive match of the trimmed
// name.
TField* TDataSet::FindField(const QString& name) const
{
    const QString n = name.trimmed();
    for (const auto& f : fields_)
        if (f->fieldName_.compare(n, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return *f;
    // The data set's object name, when it has one, leads the message, so the error shows which
    // data set lacked the field.
    const QString prefix = objectName().isEmpty() ? QString() : objectName() + QStringLiteral(": ");
    throw EDatabaseError(QStringLiteral("%1Feld '%2' nicht gefunden").arg(prefix, name));
}

// Uses the fields when any exist, else the names of the field defs of a data set whose fields are
// not yet created.
void TDataSet::GetFieldNames(QStringList& names)
{
    names.clear();
    if (!fields_.empty()) {
        for (const auto& f : fields_)
            names << f->fieldName_;
    } else {
        for (const TFieldDef& d : fieldDefs_)
            names << d.Name;
    }
}

std::vector<TField*> TDataSet::GetFieldList(const QString& names) const
{
    std::vector<TField*> out;
    for (const QString& n : vamo::data::splitNames(names))
        out.push_back(&FieldByName(n));
    return out;
}

// One name gives a plain value and several give a QVariantList in the order of the names. An
// unknown name raises through FieldByName.
QVariant TDataSet::FieldValues(const QString& names) const
{
    const auto list = GetFieldList(names);
    if (list.size() == 1)
        return list[0]->Value();
    QVariantList values;
    for (TField* f : list)
        values << f->Value();
    return values;
}

// Fields beyond the supplied values are set to null. For "A;B;C" with two values, C becomes null.
void TDataSet::SetFieldValues(const QString& names, const QVariant& values)
{
    const auto list = GetFieldList(names);
    const QVariantList v = vamo::data::keyList(values, int(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->SetValue(i < size_t(v.size()) ? v[int(i)] : QVariant());
}

// override_ wins while calculated fields are computed. In edit modes the fields read the edit
// buffer. When browsing, they read the stored record at the cursor, and with no valid cursor they
// read no data. The calculated buffer is always calcBuf_, writable through a const_cast so that
// SetFieldData can store into it.
TDataSet::Context TDataSet::CurrentContext() const
{
    if (override_)
        return *override_;
    Context c;
    c.calc = const_cast<std::vector<QVariant>*>(&calcBuf_);
    if (inEditModes(state_))
        c.data = editBuf_.empty() ? nullptr : editBuf_.data();
    else if (state_ != dsInactive && state_ != dsOpening && cursor_ >= 0 && cursor_ < ViewCount())
        c.data = RecordValues(cursor_);
    return c;
}

// The calculated index is bounds-checked because calcBuf_ can be shorter than calcFieldCount_, for
// example after it was cleared.
const QVariant& TDataSet::FieldData(const TField& field) const
{
    const Context c = CurrentContext();
    if (field.fieldNo_ > 0)
        return c.data ? c.data[field.fieldNo_ - 1] : nullValue();
    if (c.calc && field.calcIndex_ >= 0 && field.calcIndex_ < int(c.calc->size()))
        return (*c.calc)[field.calcIndex_];
    return nullValue();
}

// While editing, the old value is the stored record at the cursor, untouched by the edit buffer.
// While inserting there is none, and otherwise it is the current value.
QVariant TDataSet::CurrentOldValue(const TField& field) const
{
    if (field.fieldNo_ > 0 && state_ == dsEdit && cursor_ >= 0 && cursor_ < ViewCount())
        return RecordValues(cursor_)[field.fieldNo_ - 1];
    if (state_ == dsInsert)
        return {};
    return field.Value();
}

void TDataSet::SetFieldData(TField& field, const QVariant& value)
{
    // Calculated and lookup fields may be written during CalculateFields (dsCalcFields) or while
    // editing. No events or OnChange fire during a calculation.
    if (field.fieldKind_ != fkData) {
        if (state_ != dsCalcFields && !inEditModes(state_))
            notEditing();
        const Context c = CurrentContext();
        if (!c.calc || field.calcIndex_ < 0)
            return;
        // The buffer may be shorter than the count of calculated fields, so it grows before the
        // store.
        if (int(c.calc->size()) < calcFieldCount_)
            c.calc->resize(calcFieldCount_);
        (*c.calc)[field.calcIndex_] = value;
        if (state_ != dsCalcFields) {
            DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(&field));
            if (field.OnChange)
                field.OnChange(field);
        }
        return;
    }
    // An active override_ means a calculation is reading some record, so writes to data fields are
    // refused then.
    if (!inEditModes(state_) || override_)
        notEditing();
    if (field.ReadOnly)
        throw EDatabaseError(QStringLiteral("Feld '%1' kann nicht verändert werden").arg(field.DisplayName()));
    if (field.OnValidate) {
        // validating_ exposes the proposed value to OnValidate, and it is reset on both the normal
        // and the exception path. A refused value never reaches the edit buffer.
        field.validating_ = &value;
        try {
            field.OnValidate(field);
        } catch (...) {
            field.validating_ = nullptr;
            throw;
        }
        field.validating_ = nullptr;
    }
    editBuf_[field.fieldNo_ - 1] = value;
    modified_ = true;
    // Calculated fields are recomputed against the edit buffer only when AutoCalcFields is set and
    // calculated fields exist.
    if (AutoCalcFields && calcFieldCount_ > 0)
        CalculateFields(editBuf_.data(), calcBuf_);
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(&field));
    if (field.OnChange)
        field.OnChange(field);
}

void TDataSet::CalculateFields(const QVariant* data, std::vector<QVariant>& calc)
{
    // The result starts as one null per calculated field, so with no data every calculated field
    // reads null.
    calc.assign(calcFieldCount_, QVariant());
    if (calcFieldCount_ == 0 || !data)
        return;
    // The override and the state are saved and restored on both paths, so nested calculations
    // (RowScope) and a throwing OnCalcFields leave the data set as it was.
    const auto savedOverride = override_;
    const TDataSetState savedState = state_;
    override_ = Context{data, &calc};
    state_ = dsCalcFields;
    try {
        for (auto& f : fields_) {
            // A lookup into a data set that is itself answering a lookup (a data set looking into itself)
            // leaves the nested record's lookup fields empty instead of recursing.
            if (f->fieldKind_ != fkLookup || !f->LookupDataSet || !f->LookupDataSet->Active() ||
                f->LookupDataSet->lookupDepth_ > 0)
                continue;
            // FieldValues reads through override_, so the key values come from the record being
            // calculated and not from the current one.
            const QVariant keys = FieldValues(f->KeyFields);
            const QVariant v = f->LookupDataSet->Lookup(f->LookupKeyFields, keys, f->LookupResultField);
            // A null lookup result stays null, and other results pass through the field's Convert.
            calc[f->calcIndex_] = v.isNull() ? QVariant() : f->Convert(v);
        }
        if (OnCalcFields)
            OnCalcFields(*this);
    } catch (...) {
        override_ = savedOverride;
        state_ = savedState;
        throw;
    }
    override_ = savedOverride;
    state_ = savedState;
}

void TDataSet::RecordMoved()
{
    if (calcFieldCount_ == 0) {
        calcBuf_.clear();
        return;
    }
    const Context c = CurrentContext();
    std::vector<QVariant> calc;
    CalculateFields(c.data, calc);
    calcBuf_ = std::move(calc);
}

// --- navigation

int TDataSet::RecNo() const
{
    if (!Active() || cursor_ < 0)
        return 0;
    return cursor_ + 1;
}

// Moves relative to the current record after any pending edit is posted. From RecNo 3 to 7 it
// calls MoveBy(4).
void TDataSet::SetRecNo(int recNo)
{
    CheckBrowseMode();
    if (recNo != RecNo())
        MoveBy(recNo - RecNo());
}

int TDataSet::RecordCount() const { return Active() ? ViewCount() : 0; }

void TDataSet::AdjustCursor(int position) { cursor_ = position; }

void TDataSet::PositionCursor(int position, bool bof, bool eof)
{
    cursor_ = position;
    bof_ = bof;
    eof_ = eof;
}

void TDataSet::ResetCursor()
{
    cursor_ = ViewCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = cursor_ < 0;
    RecordMoved();
}

// InternalFirst runs before the cursor is reset, so a paged set can reload its first window; the
// cursor is then 0, or -1 when empty.
void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    InternalFirst();
    cursor_ = ViewCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = cursor_ < 0;
    RecordMoved();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// Eof is always set, and Bof only when the view is empty (cursor -1).
void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    InternalLast();
    cursor_ = ViewCount() - 1;
    eof_ = true;
    bof_ = cursor_ < 0;
    RecordMoved();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

// BeforeScroll fires even when no move is possible. Without a move, AfterScroll and the link
// events do not fire, and 0 is returned.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    int moved = 0;
    DoBeforeScroll();
    if ((distance > 0 && !eof_) || (distance < 0 && !bof_)) {
        bof_ = eof_ = false;
        bool fetched = false;
        // Jumps within the loaded view, fetches when the view is exhausted, and stops at the end
        // with Eof. Cursor 8 in 10 records with distance 5 steps 1 to cursor 9; then FetchNext
        // must add records, or Eof is set and 1 is returned.
        while (distance > 0) {
            if (cursor_ + 1 < ViewCount()) {
                const int step = std::min(distance, ViewCount() - 1 - cursor_);
                cursor_ += step;
                distance -= step;
                moved += step;
            } else if (FetchNext()) {
                fetched = true;
            } else {
                eof_ = true;
                break;
            }
        }
        while (distance < 0) {
            if (cursor_ > 0) {
                const int step = std::min(-distance, cursor_);
                cursor_ -= step;
                distance += step;
                moved -= step;
            } else if (FetchPrior()) {
                fetched = true;
            } else {
                bof_ = true;
                break;
            }
        }
        if (ViewCount() == 0)
            bof_ = eof_ = true;
        RecordMoved();
        // Fetched records change the rows, so links get a full change. Otherwise they get a scroll
        // by the distance moved.
        if (fetched)
            DataEvent(deDataSetChange);
        else
            DataEvent(deDataSetScroll, moved);
        DoAfterScroll();
    }
    return moved;
}

// After the records changed under the cursor: the cursor on a record of the view (the last one when it stood
// past the end), both ends flagged when the view is empty.
void TDataSet::KeepCursorInView()
{
    // A cursor past the end goes to the last record. With a cursor of 5 and a view shrunk to 3 it
    // becomes 2, and in an empty view it becomes -1 with both flags set.
    cursor_ = std::min(cursor_, ViewCount() - 1);
    if (cursor_ < 0 && ViewCount() > 0)
        cursor_ = 0;
    if (ViewCount() == 0)
        bof_ = eof_ = true;
    RecordMoved();
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    DoBeforeRefresh();
    InternalRefresh();
    KeepCursorInView();
    DataEvent(deDataSetChange);
    DoAfterRefresh();
}

int TDataSet::FetchMore(int count)
{
    // Only in dsBrowse. The loop stops at the first record FetchMoreRecord cannot add, and the
    // answer counts the growth of the view.
    if (state_ != dsBrowse || count <= 0 || !CanFetchMore())
        return 0;
    const int before = ViewCount();
    for (int i = 0; i < count && FetchMoreRecord(); ++i) {
    }
    const int added = ViewCount() - before;
    if (added > 0) {
        if (cursor_ >= 0)
            eof_ = false;
        DataEvent(deDataSetChange);
    }
    return added;
}

// --- editing

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(deCheckBrowseMode);
    // Controls first write into the record. A record left unmodified is cancelled, so an untouched
    // insert is not stored.
    if (state_ == dsEdit || state_ == dsInsert) {
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    } else if (state_ == dsSetKey) {
        Post();
    }
}

void TDataSet::UpdateRecord()
{
    if (!inEditModes(state_))
        notEditing();
    DataEvent(deUpdateRecord);
}

// Only EDatabaseError reaches the handler. daFail rethrows and daAbort aborts, while any other
// action runs the operation again.
void TDataSet::CheckOperation(const std::function<void()>& operation, const ErrorEvent& onError)
{
    for (;;) {
        try {
            operation();
            return;
        } catch (EDatabaseError& e) {
            TDataAction action = daFail;
            if (onError)
                onError(*this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                Abort();
        }
    }
}

void TDataSet::CheckRequiredFields()
{
    for (auto& f : fields_) {
        // Read-only fields are exempt. The first empty required field in field order gets the
        // focus and fails the post.
        if (f->fieldKind_ == fkData && f->Required && !f->ReadOnly && editBuf_[f->fieldNo_ - 1].isNull()) {
            f->FocusControl();
            throw EDatabaseError(QStringLiteral("Feld '%1' muss einen Wert haben").arg(f->DisplayName()));
        }
    }
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckBrowseMode();
    CheckWriteAllowed(WriteKind::Insert);
    CheckCanModify();
    DoBeforeInsert();
    DoBeforeScroll();
    // Appending first moves the cursor to the last record. insertPos_ is ViewCount for an append
    // and the cursor (0 when empty) for an insert: with 5 records and cursor 2 these are 5 and 2.
    if (append) {
        InternalLast();
        cursor_ = ViewCount() - 1;
    }
    InternalInsert();
    EmptyEditBuffer();
    appending_ = append;
    insertPos_ = append ? ViewCount() : std::max(cursor_, 0);
    SetStateNotify(dsInsert);
    try {
        RecordMoved();
        DoOnNewRecord();
    } catch (...) {
        editBuf_.clear();
        SetStateNotify(dsBrowse);
        RecordMoved();
        DataEvent(deDataSetChange);
        throw;
    }
    // Values set by OnNewRecord do not count as modifications, so an untouched new record is
    // cancelled rather than posted.
    modified_ = false;
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::EmptyEditBuffer()
{
    // Each data slot holds a value made from the storage type of the field's data type instead of
    // an untyped QVariant.
    editBuf_.assign(dataFieldCount_, QVariant());
    for (auto& f : fields_)
        if (f->fieldKind_ == fkData)
            editBuf_[f->fieldNo_ - 1] = QVariant(storageType(f->dataType_));
}

void TDataSet::Insert() { BeginInsertAppend(false); }

void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::Edit()
{
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    CheckActive();
    // Editing an empty data set begins an insert instead.
    if (ViewCount() == 0 || cursor_ < 0) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckWriteAllowed(WriteKind::Edit);
    CheckCanModify();
    DoBeforeEdit();
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    // The edit buffer is copied from the stored record after InternalEdit, taking dataFieldCount_
    // values.
    const QVariant* row = RecordValues(cursor_);
    editBuf_.assign(row, row + dataFieldCount_);
    SetStateNotify(dsEdit);
    RecordMoved();
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::Post()
{
    // UpdateRecord raises when not editing; in other edit modes Post does nothing.
    UpdateRecord();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    // A record put into edit by a path around Edit and Insert is not stored: the change is given up.
    if (const WriteKind kind = state_ == dsInsert ? WriteKind::Insert : WriteKind::Edit;
        WritesGuarded() && !writeAllowed(this, kind)) {
        Cancel();
        refuseWrite(this, kind);
    }
    DataEvent(deCheckBrowseMode);
    DoBeforePost();
    int position = -1;
    CheckOperation(
        [this, &position] {
            // Running inside CheckOperation lets OnPostError handle a missing required value as it
            // handles a failed store.
            CheckRequiredFields();
            position = InternalPost(editBuf_, state_, state_ == dsInsert ? insertPos_ : cursor_, appending_);
        },
        OnPostError);
    editBuf_.clear();
    SetStateNotify(dsBrowse);
    // The cursor follows the stored record. When the record left the view (-1), the cursor is
    // clamped into it: cursor 4 in a view now of 3 becomes 2.
    if (position >= 0)
        cursor_ = position;
    else
        cursor_ = std::min(std::max(cursor_, 0), ViewCount() - 1);
    bof_ = eof_ = ViewCount() == 0;
    RecordMoved();
    DataEvent(deDataSetChange);
    DoAfterPost();
}

// Any other state leaves Cancel without events. KeepCursorInView follows because InternalCancel
// may change the records.
void TDataSet::Cancel()
{
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
        return;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    InternalCancel();
    editBuf_.clear();
    SetStateNotify(dsBrowse);
    KeepCursorInView();
    DataEvent(deDataSetChange);
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    // Deleting a record being inserted (or a key being set) simply cancels it.
    if (state_ == dsInsert || state_ == dsSetKey) {
        Cancel();
        return;
    }
    if (ViewCount() == 0 || cursor_ < 0)
        throw EDatabaseError(QStringLiteral("Operation in einer leeren Datenmenge nicht möglich"));
    CheckWriteAllowed(WriteKind::Delete);
    CheckCanModify();
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    CheckOperation([this] { InternalDelete(cursor_); }, OnDeleteError);
    editBuf_.clear();
    SetStateNotify(dsBrowse);
    // The cursor stays on the successor's position, or the new last record when the deleted record
    // was last: cursor 3 of 4 becomes 2 of 3.
    cursor_ = std::min(cursor_, ViewCount() - 1);
    bof_ = eof_ = false;
    if (ViewCount() == 0)
        bof_ = eof_ = true;
    RecordMoved();
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::ClearFields()
{
    // The cleared record counts as modified, so CheckBrowseMode posts it instead of cancelling it.
    if (!inEditModes(state_))
        notEditing();
    EmptyEditBuffer();
    modified_ = true;
    RecordMoved();
    DataEvent(deRecordChange);
}

void TDataSet::AppendRecord(const QVariantList& values)
{
    Append();
    PostValues(values);
}

void TDataSet::InsertRecord(const QVariantList& values)
{
    Insert();
    PostValues(values);
}

void TDataSet::PostValues(const QVariantList& values)
{
    // Values pair with fields by index in the field list. Null values, positions of calculated or
    // lookup fields, and extra values are skipped, so [1, null, "x"] over [A data, B data, C calc]
    // sets only A.
    for (int i = 0; i < values.size() && i < FieldCount(); ++i)
        if (!values[i].isNull() && Fields(i)->fieldKind_ == fkData)
            Fields(i)->SetValue(values[i]);
    Post();
}
