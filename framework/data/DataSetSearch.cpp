// Bookmarks, Locate, Lookup and filters of TDataSet.
#include "framework/data/DataSet.h"

#include "framework/data/FieldValues.h"
#include "framework/data/FilterExpression.h"
#include "framework/data/NameLists.h"

using namespace vamo::data;


// --- bookmarks

TBookmark TDataSet::Bookmark() const
{
    // A closed set or a cursor outside the view, as on an empty set, gives a null bookmark.
    if (!Active() || cursor_ < 0 || cursor_ >= ViewCount())
        return {};
    return BookmarkAt(cursor_);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const
{
    // Valid only while PositionOf still finds the bookmark in the current view.
    return Active() && !bookmark.isNull() && PositionOf(bookmark) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckBrowseMode();
    // A null bookmark and one PositionOf cannot find both throw before any scroll event fires.
    const int pos = bookmark.isNull() ? -1 : PositionOf(bookmark);
    if (pos < 0)
        throw EDatabaseError(QStringLiteral("Datensatz nicht gefunden"));
    DoBeforeScroll();
    cursor_ = pos;
    bof_ = eof_ = false;
    RecordMoved();
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    // Null or unfound bookmarks map to -1, so they compare equal to each other and before every
    // found record.
    const int pa = a.isNull() ? -1 : PositionOf(a);
    const int pb = b.isNull() ? -1 : PositionOf(b);
    return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

// --- searching

bool TDataSet::MatchesKeys(int position, const std::vector<TField*>& fields, const QVariantList& keys,
                           TLocateOptions options) const
{
    const bool ci = options.testFlag(loCaseInsensitive);
    const QVariant* row = RecordValues(position);
    std::optional<RowScope> scope;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField* f = fields[i];
        QVariant value;
        // Stored fields (fieldNo_ > 0) are read straight from the row; others need a RowScope on
        // that position, created at most once per call and only when needed.
        if (f->fieldNo_ > 0) {
            value = row[f->fieldNo_ - 1];
        } else {
            if (!scope)
                scope.emplace(const_cast<TDataSet&>(*this), position);
            value = f->Value();
        }
        const QVariant& key = keys[int(i)];
        // Nulls match only nulls: a null key against a value fails, two nulls count as equal.
        if (key.isNull() || value.isNull()) {
            if (key.isNull() != value.isNull())
                return false;
            continue;
        }
        const bool text = isStringType(f->dataType_) || isMemoType(f->dataType_);
        // Partial keys act only on text and memo fields, as a prefix test: key "Ma" matches
        // "Maier"; other types always compare whole values.
        if (text && options.testFlag(loPartialKey)) {
            if (!value.toString().startsWith(key.toString(), ci ? Qt::CaseInsensitive : Qt::CaseSensitive))
                return false;
        } else if (compareFieldValues(f->dataType_, value, key, ci) != 0) {
            return false;
        }
    }
    return true;
}

int TDataSet::FindRecord(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) const
{
    const auto fields = GetFieldList(keyFields);
    if (fields.empty())
        return -1;
    QVariantList keys = keyList(keyValues, int(fields.size()));
    // Fewer keys than fields finds nothing rather than matching on a subset.
    if (keys.size() < int(fields.size()))
        return -1;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField* f = fields[i];
        if (keys[int(i)].isNull())
            continue;
        try {
            // Keys are converted to each field's type first, so comparisons are between like
            // values.
            keys[int(i)] = toFieldValue(f->dataType_, 0, keys[int(i)]);
        } catch (const EVamo&) {
            return -1; // a key that the field cannot hold matches nothing
        }
    }
    const int n = ViewCount();
    // Linear scan from the first row of the view; the first match wins.
    for (int pos = 0; pos < n; ++pos)
        if (MatchesKeys(pos, fields, keys, options))
            return pos;
    return -1;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    DoBeforeScroll();
    const int pos = FindRecord(keyFields, keyValues, options);
    if (pos < 0)
        return false;
    // On a miss the cursor stays put and neither the change event nor AfterScroll fires.
    cursor_ = pos;
    bof_ = eof_ = false;
    RecordMoved();
    DataEvent(deDataSetChange);
    DoAfterScroll();
    return true;
}

QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    CheckActive();
    // Depth raises lookupDepth_ for the call and its destructor lowers it again even when
    // FindRecord or FieldValues throws.
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(lookupDepth_);
    const int pos = FindRecord(keyFields, keyValues, {});
    // No match gives a null QVariant, not an exception.
    if (pos < 0)
        return {};
    // The scope points field reads at the found row without moving the cursor, so no scroll events
    // fire.
    RowScope scope(*this, pos);
    return FieldValues(resultFields);
}

// --- filters

void TDataSet::SetFilter(const QString& text)
{
    if (text == filterText_)
        return;
    std::unique_ptr<TFilterExpression> expr;
    // The expression is built before any state changes, so if its construction throws the previous
    // filter stays in place; blank or whitespace text clears it.
    if (!text.trimmed().isEmpty())
        expr = std::make_unique<TFilterExpression>(text);
    if (Active() && filtered_)
        CheckBrowseMode();
    filterText_ = text;
    filterExpr_ = std::move(expr);
    // Binding is deferred to the next RecordAccepted call.
    filterBound_ = false;
    if (Active() && filtered_) {
        // Only an open, filtered set refilters and returns to the first record.
        FilterChanged();
        First();
    }
}

void TDataSet::SetFiltered(bool filtered)
{
    if (filtered == filtered_)
        return;
    if (Active()) {
        CheckBrowseMode();
        filtered_ = filtered;
        FilterChanged();
        First();
    } else {
        filtered_ = filtered;
    }
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options == filterOptions_)
        return;
    // Options only matter for an active filter; otherwise they are just stored.
    if (Active() && filtered_) {
        CheckBrowseMode();
        filterOptions_ = options;
        FilterChanged();
        First();
    } else {
        filterOptions_ = options;
    }
}

void TDataSet::CheckFilterExpression() const
{
    // Binds right away so expression errors surface here; filterBound_ is left unchanged, so
    // RecordAccepted binds again.
    if (filtered_ && filterExpr_)
        filterExpr_->Bind(*this);
}

bool TDataSet::RecordAccepted(const QVariant* values)
{
    // Unfiltered, or filtered with neither expression nor handler, accepts every record.
    if (!filtered_ || (!filterExpr_ && !OnFilterRecord))
        return true;
    if (filterExpr_ && !filterBound_) {
        filterExpr_->Bind(*this);
        filterBound_ = true;
    }
    std::vector<QVariant> calc;
    // Calculated fields are worked out for the candidate row so the expression and handler can
    // read them.
    if (calcFieldCount_ > 0)
        CalculateFields(values, calc);
    const auto savedOverride = override_;
    const TDataSetState savedState = state_;
    // Field reads during evaluation see the candidate values in dsFilter state; override and state
    // are restored on return and before rethrowing.
    override_ = Context{values, &calc};
    state_ = dsFilter;
    bool accept = true;
    try {
        if (filterExpr_)
            accept = filterExpr_->Evaluate(filterOptions_);
        // The handler runs only after the expression accepted, and may reject by setting accept to
        // false.
        if (accept && OnFilterRecord)
            OnFilterRecord(*this, accept);
    } catch (...) {
        override_ = savedOverride;
        state_ = savedState;
        throw;
    }
    override_ = savedOverride;
    state_ = savedState;
    return accept;
}
