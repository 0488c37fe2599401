#include "framework/data/MemTable.h"

#include "framework/data/DataSource.h"
#include "framework/data/FieldValues.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <QHash>

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

using namespace vamo::data;

// The record and index types are those of TMemTable::Impl's members: a namespace of their own, not the anonymous one
// (a class with external linkage must not hold members of types only this file knows).
namespace vamo::data::memtable {

struct MemRecord {
    quint64 id = 0;  // the bookmark: generation (high half) and slot (low half)
    qint64 seq = 0;  // natural order
    std::vector<QVariant> values;
    bool live = false;
    bool inView = false;
    bool expanded = false;
    // Filled while the tree rows are built: the position among the tree rows holds for the build `treeBuild`.
    int level = 0;
    bool hasChildren = false;
    int treePosition = -1;
    quint64 treeBuild = 0;
};

struct IndexKey {
    int column = 0; // 0-based data-field position
    TFieldType type = ftUnknown;
    bool descending = false;
    bool caseInsensitive = false;
};

// Orders records by the index keys, then by their natural order (so every record has a unique place).
struct ViewLess {
    const std::vector<IndexKey>* keys = nullptr;
    bool operator()(const MemRecord* a, const MemRecord* b) const
    {
        for (const IndexKey& k : *keys) {
            int c = compareFieldValues(k.type, a->values[k.column], b->values[k.column], k.caseInsensitive);
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return a->seq < b->seq;
    }
};

// An ordered set with positional access: insert, erase, find_by_order and order_of_key in O(log n).
using ViewTree = __gnu_pbds::tree<MemRecord*, __gnu_pbds::null_type, ViewLess, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;

} // namespace vamo::data::memtable

using namespace vamo::data::memtable;

namespace {

constexpr qint64 kSeqGap = qint64(1) << 20;
constexpr quint64 kSlotMask = 0xffffffffu;

QString keyText(const QVariant& v) { return variantText(v); }

} // namespace

// Records live in slots (`records`): a removed record's slot (with its value vector) serves the next record, so
// that a window sliding over many rows allocates nothing per row. A bookmark names the slot and the generation of
// its record.
//
// `natural` holds every record in natural order. Without index keys and with every record shown (the usual case,
// and the paged table's window) the natural order is the view: positions are indexes into it. Otherwise `sorted`
// is set and the order-statistics tree `view` holds the records shown, in index order.
struct TMemTable::Impl {
    std::deque<MemRecord> records; // in chunks: no allocation per record, and the records stay where they are
    std::vector<quint32> freeSlots;
    quint32 generation = 0;
    std::size_t live = 0;
    std::deque<MemRecord*> natural;
    std::vector<IndexKey> keys;
    bool sorted = false;
    ViewTree view{ViewLess{&keys}};
    qlonglong autoInc = 0;
    // The data fields with the type their values are stored in, by column (filled at the first raw add after
    // opening; the data fields do not change while the table is open).
    struct Column {
        TField* field = nullptr;
        QMetaType type;
    };
    std::vector<Column> columns;

    // Master range.
    bool masterActive = false;
    bool masterEmpty = false;
    std::vector<IndexKey> detailKeys;
    QVariantList masterValues;

    // Tree mode.
    bool treeMode = false;
    QString treeKeyField, treeParentField;
    int treeKeyColumn = -1, treeParentColumn = -1;
    bool treeDirty = true;
    quint64 treeBuild = 0;
    std::vector<MemRecord*> treeRows;

    void clear()
    {
        columns.clear();
        view.clear();
        natural.clear();
        records.clear();
        freeSlots.clear();
        live = 0;
        sorted = !keys.empty();
        treeRows.clear();
        treeDirty = true;
    }

    // A record in a free slot (not yet in the natural order or the view), its values as the slot left them.
    MemRecord* newRecord()
    {
        quint32 slot = 0;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else {
            slot = quint32(records.size());
            records.emplace_back();
        }
        MemRecord* r = &records[slot];
        if (++generation == 0)
            ++generation;
        r->id = (quint64(generation) << 32) | slot;
        r->live = true;
        r->inView = r->expanded = r->hasChildren = false;
        r->level = 0;
        r->treeBuild = 0;
        ++live;
        return r;
    }

    // Frees the slot of a record already taken out of the natural order and the view. Kept values go out with
    // the slot's next record (TakeRecordRaw hands them back to be overwritten), so that a window scrolled row by
    // row reuses its values' buffers.
    void freeRecord(MemRecord* r, bool keepValues = false)
    {
        r->live = r->inView = false;
        if (!keepValues)
            for (QVariant& v : r->values)
                v = QVariant();
        freeSlots.push_back(quint32(r->id & kSlotMask));
        --live;
    }

    MemRecord* byBookmark(quint64 id)
    {
        const quint64 slot = id & kSlotMask;
        if (slot >= records.size())
            return nullptr;
        MemRecord* r = &records[slot];
        return r->live && r->id == id ? r : nullptr;
    }

    template <class F> void eachInView(F&& f) const
    {
        if (sorted) {
            for (MemRecord* r : view)
                f(r);
        } else {
            for (MemRecord* r : natural)
                f(r);
        }
    }

    // The records shown apart from the natural order: needed with index keys or hidden records.
    void rebuildView()
    {
        const bool hidden = std::any_of(natural.begin(), natural.end(), [](const MemRecord* r) { return !r->inView; });
        sorted = !keys.empty() || hidden;
        view.clear();
        if (sorted)
            for (MemRecord* r : natural)
                if (r->inView)
                    view.insert(r);
        treeDirty = true;
    }

    // Takes a record whose inView was just decided into the view.
    void addToView(MemRecord* r)
    {
        if (sorted) {
            if (r->inView)
                view.insert(r);
        } else if (!r->inView) {
            rebuildView();
        }
        treeDirty = true;
    }

    void removeFromView(MemRecord* r)
    {
        if (sorted && r->inView)
            view.erase(r);
        treeDirty = true;
    }

    // The tree rows in one sweep over the view: each record's key and parent texts are made once, the records with
    // the same key form a group (a parent text names a group, whose records share its children), the children lie
    // in one array by group in view order. Then depth-first from the roots in view order, through the open rows.
    void buildTree()
    {
        treeDirty = false;
        ++treeBuild;
        treeRows.clear();
        if (treeKeyColumn < 0 || treeParentColumn < 0) {
            eachInView([&](MemRecord* r) {
                r->level = 0;
                r->hasChildren = false;
                placeTreeRow(r);
            });
            return;
        }
        std::vector<MemRecord*> shown;
        shown.reserve(sorted ? view.size() : natural.size());
        eachInView([&](MemRecord* r) { shown.push_back(r); });
        const int n = int(shown.size());
        std::vector<int> group(shown.size()); // the group of the record's key
        QHash<QString, int> groups;
        groups.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QString key = keyText(shown[std::size_t(i)]->values[treeKeyColumn]);
            auto it = groups.find(key);
            if (it == groups.end())
                it = groups.insert(key, int(groups.size()));
            group[std::size_t(i)] = *it;
        }
        // The parent group of each record (-1: a root) and the children by group.
        std::vector<int> parent(std::size_t(n), -1);
        std::vector<int> firstChild(std::size_t(groups.size()) + 1, 0);
        std::vector<int> roots;
        for (int i = 0; i < n; ++i) {
            const QString p = keyText(shown[std::size_t(i)]->values[treeParentColumn]);
            const auto it = p.isEmpty() ? groups.constEnd() : groups.constFind(p);
            if (it == groups.constEnd() || *it == group[std::size_t(i)]) {
                roots.push_back(i);
                continue;
            }
            parent[std::size_t(i)] = *it;
            ++firstChild[std::size_t(*it) + 1];
        }
        for (std::size_t g = 1; g < firstChild.size(); ++g)
            firstChild[g] += firstChild[g - 1];
        std::vector<int> children(std::size_t(n - int(roots.size())));
        {
            std::vector<int> next(firstChild.begin(), firstChild.end() - 1);
            for (int i = 0; i < n; ++i)
                if (parent[std::size_t(i)] >= 0)
                    children[std::size_t(next[std::size_t(parent[std::size_t(i)])]++)] = i;
        }
        auto childrenOf = [&](int i) {
            const int g = group[std::size_t(i)];
            return std::pair{children.begin() + firstChild[std::size_t(g)], children.begin() + firstChild[std::size_t(g) + 1]};
        };
        treeRows.reserve(std::size_t(n));
        std::vector<char> visited(std::size_t(n), 0);
        std::vector<std::pair<int, int>> stack;
        auto walk = [&](int root) {
            stack.push_back({root, 0});
            while (!stack.empty()) {
                const auto [i, level] = stack.back();
                stack.pop_back();
                if (visited[std::size_t(i)])
                    continue;
                visited[std::size_t(i)] = 1;
                MemRecord* r = shown[std::size_t(i)];
                const auto [first, last] = childrenOf(i);
                r->level = level;
                r->hasChildren = first != last;
                placeTreeRow(r);
                if (r->hasChildren && r->expanded)
                    for (auto c = last; c != first;)
                        if (!visited[std::size_t(*--c)])
                            stack.push_back({*c, level + 1});
            }
        };
        for (int i : roots)
            walk(i);
        if (int(treeRows.size()) == n)
            return;
        // Rows in a parent cycle that no root reaches (nor any row below such a cycle) are shown as roots, each
        // cycle once.
        std::vector<char> reachable(std::size_t(n), 0);
        std::vector<int> todo;
        auto markReachable = [&](int from) {
            todo.push_back(from);
            while (!todo.empty()) {
                const int i = todo.back();
                todo.pop_back();
                if (reachable[std::size_t(i)])
                    continue;
                reachable[std::size_t(i)] = 1;
                const auto [first, last] = childrenOf(i);
                todo.insert(todo.end(), first, last);
            }
        };
        for (int i : roots)
            markReachable(i);
        for (int i = 0; i < n; ++i)
            if (!reachable[std::size_t(i)]) {
                walk(i);
                markReachable(i);
            }
    }

    // Appends a row to the tree rows and notes its position there.
    void placeTreeRow(MemRecord* r)
    {
        r->treeBuild = treeBuild;
        r->treePosition = int(treeRows.size());
        treeRows.push_back(r);
    }

    const std::vector<MemRecord*>& rows()
    {
        if (treeDirty)
            buildTree();
        return treeRows;
    }

    // The view is the natural order itself: positions are indexes into it.
    bool linear() const { return !sorted && !treeMode; }

    int count()
    {
        if (treeMode)
            return int(rows().size());
        return sorted ? int(view.size()) : int(natural.size());
    }

    MemRecord* at(int pos)
    {
        if (pos < 0)
            return nullptr;
        if (treeMode) {
            const auto& r = rows();
            return pos < int(r.size()) ? r[pos] : nullptr;
        }
        if (!sorted)
            return pos < int(natural.size()) ? natural[size_t(pos)] : nullptr;
        if (pos >= int(view.size()))
            return nullptr;
        return *view.find_by_order(pos);
    }

    // The index of a record in the natural order (found by its seq).
    std::size_t naturalIndex(const MemRecord* r) const
    {
        if (!natural.empty() && natural.back() == r)
            return natural.size() - 1;
        auto it = std::lower_bound(natural.begin(), natural.end(), r->seq,
                                   [](const MemRecord* a, qint64 s) { return a->seq < s; });
        return std::size_t(it - natural.begin());
    }

    int positionOf(MemRecord* r)
    {
        if (!r || !r->inView)
            return -1;
        if (treeMode) {
            rows();
            return r->treeBuild == treeBuild ? r->treePosition : -1;
        }
        return sorted ? int(view.order_of_key(r)) : int(naturalIndex(r));
    }

    // Renumbers the natural order with even gaps; the relative order (and so every tree) stays valid.
    void renumber()
    {
        qint64 s = 0;
        for (MemRecord* r : natural) {
            s += kSeqGap;
            r->seq = s;
        }
    }

    // Puts a record (its seq not yet set) at the end or the start of the natural order, or before another record.
    void linkNatural(MemRecord* r, bool atStart, MemRecord* before = nullptr)
    {
        if (natural.empty()) {
            r->seq = kSeqGap;
            natural.push_back(r);
        } else if (before && before != natural.front()) {
            const std::size_t i = naturalIndex(before);
            if (before->seq - natural[i - 1]->seq < 2)
                renumber();
            r->seq = natural[i - 1]->seq + (before->seq - natural[i - 1]->seq) / 2;
            natural.insert(natural.begin() + std::ptrdiff_t(i), r);
        } else if (atStart || before) {
            r->seq = natural.front()->seq - kSeqGap;
            natural.push_front(r);
        } else {
            r->seq = natural.back()->seq + kSeqGap;
            natural.push_back(r);
        }
    }

    void unlinkNatural(MemRecord* r) { natural.erase(natural.begin() + std::ptrdiff_t(naturalIndex(r))); }
};

TMemTable::TMemTable(QObject* parent) : TDataSet(parent), d_(std::make_unique<Impl>()) {}

TMemTable::~TMemTable() { DestroyingClose(); }

// --- structure

void TMemTable::CreateTable()
{
    CheckInactive();
    if (FieldDefs().Count() > 0) {
        ReplaceDataFields();
        return;
    }
    for (int i = 0; i < FieldCount(); ++i) {
        const TField* f = Fields(i);
        if (f->FieldKind() == fkData)
            FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required);
    }
}

void TMemTable::InternalOpen()
{
    CreateFields();
    if (FieldDefs().Count() == 0)
        for (int i = 0; i < FieldCount(); ++i)
            if (Fields(i)->FieldKind() == fkData)
                FieldDefs().Add(Fields(i)->FieldName(), Fields(i)->DataType(), Fields(i)->Size(), Fields(i)->Required);
    d_->clear();
    d_->masterActive = false;
    ResolveIndex();
    SetTreeFields(d_->treeKeyField, d_->treeParentField);
    CheckFilterExpression();
    // Follow the master's current record from the start.
    if (MasterSource() && MasterSource()->DataSet() && MasterSource()->DataSet()->Active()) {
        ResolveDetailFields();
        const auto masters = MasterFieldList();
        if (!masters.empty() && masters.size() == d_->detailKeys.size()) {
            d_->masterActive = true;
            d_->masterEmpty = MasterSource()->DataSet()->IsEmpty();
            d_->masterValues.clear();
            for (TField* f : masters)
                d_->masterValues << f->Value();
        }
    }
}

void TMemTable::InternalClose() { d_->clear(); }

int TMemTable::TotalRecordCount() const { return int(d_->live); }

void TMemTable::ResolveIndex()
{
    std::vector<IndexKey> keys;
    if (!indexFieldNames_.trimmed().isEmpty() && FieldCount() > 0) {
        for (const QString& part : indexFieldNames_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            QString name = part.trimmed();
            QString mods;
            const int colon = name.indexOf(QLatin1Char(':'));
            if (colon >= 0) {
                mods = name.mid(colon + 1).toUpper();
                name = name.left(colon).trimmed();
            }
            TField& f = FieldByName(name);
            if (f.FieldKind() != fkData)
                throw EDatabaseError(QStringLiteral("Feld '%1' kann nicht indiziert werden").arg(name));
            IndexKey k;
            k.column = f.FieldNo() - 1;
            k.type = f.DataType();
            k.descending = mods.contains(QLatin1Char('D'));
            k.caseInsensitive = mods.contains(QLatin1Char('C'));
            keys.push_back(k);
        }
    }
    // The tree compares through a pointer to d_->keys: rebuild it around the new keys.
    d_->view.clear();
    d_->keys = std::move(keys);
    d_->rebuildView();
}

void TMemTable::SetIndexFieldNames(const QString& names)
{
    if (names == indexFieldNames_)
        return;
    if (!Active()) {
        indexFieldNames_ = names;
        return;
    }
    CheckBrowseMode();
    const QString old = indexFieldNames_;
    MemRecord* current = d_->at(CurrentPosition());
    indexFieldNames_ = names;
    try {
        ResolveIndex();
    } catch (...) {
        indexFieldNames_ = old;
        ResolveIndex();
        throw;
    }
    AdjustCursor(d_->positionOf(current));
    DataEvent(deDataSetChange);
}

void TMemTable::SortOn(const QString& fieldNames, TkbmMemTableCompareOptions options)
{
    QString mods;
    if (options.testFlag(mtcoDescending))
        mods += QLatin1Char('D');
    if (options.testFlag(mtcoCaseInsensitive))
        mods += QLatin1Char('C');
    QStringList parts;
    for (const QString& p : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        parts << (mods.isEmpty() ? p.trimmed() : p.trimmed() + QLatin1Char(':') + mods);
    SetIndexFieldNames(parts.join(QLatin1Char(';')));
}

// --- records

int TMemTable::ViewCount() const { return d_->count(); }

const QVariant* TMemTable::RecordValues(int position) const
{
    MemRecord* r = d_->at(position);
    return r ? r->values.data() : nullptr;
}

bool TMemTable::Accepts(void* record)
{
    auto* r = static_cast<MemRecord*>(record);
    if (d_->masterActive) {
        if (d_->masterEmpty)
            return false;
        for (size_t i = 0; i < d_->detailKeys.size(); ++i) {
            const IndexKey& k = d_->detailKeys[i];
            QVariant m = d_->masterValues.value(int(i));
            try {
                m = toFieldValue(k.type, 0, m);
            } catch (const EVamo&) {
                return false;
            }
            if (compareFieldValues(k.type, r->values[k.column], m, k.caseInsensitive) != 0)
                return false;
        }
    }
    return RecordAccepted(r->values.data());
}

template <class F> void TMemTable::KeepCursor(F&& change)
{
    const int oldPos = CurrentPosition();
    MemRecord* current = d_->at(oldPos);
    const quint64 id = current ? current->id : 0;
    change();
    MemRecord* still = id ? d_->byBookmark(id) : nullptr;
    int pos = still ? d_->positionOf(still) : -1;
    if (pos < 0)
        pos = std::min(std::max(oldPos, 0), d_->count() - 1);
    AdjustCursor(pos);
}

int TMemTable::InternalPost(const std::vector<QVariant>& values, TDataSetState state, int position, bool append)
{
    if (state == dsEdit) {
        MemRecord* r = d_->at(position);
        if (!r)
            throw EDatabaseError(QStringLiteral("Datensatz nicht gefunden"));
        d_->removeFromView(r);
        r->values = values;
        r->inView = Accepts(r);
        d_->addToView(r);
        return d_->positionOf(r);
    }
    MemRecord* before = (!append && d_->keys.empty()) ? d_->at(position) : nullptr;
    MemRecord* r = d_->newRecord();
    try {
        r->values = values;
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields(i);
            if (f->FieldKind() != fkData || f->DataType() != ftAutoInc)
                continue;
            QVariant& v = r->values[f->FieldNo() - 1];
            if (v.isNull())
                v = int(++d_->autoInc);
            else
                d_->autoInc = std::max(d_->autoInc, v.toLongLong());
        }
        r->inView = Accepts(r);
    } catch (...) {
        d_->freeRecord(r);
        throw;
    }
    d_->linkNatural(r, false, before);
    d_->addToView(r);
    return d_->positionOf(r);
}

void TMemTable::InternalDelete(int position)
{
    MemRecord* r = d_->at(position);
    if (!r)
        throw EDatabaseError(QStringLiteral("Datensatz nicht gefunden"));
    d_->removeFromView(r);
    d_->unlinkNatural(r);
    d_->freeRecord(r);
}

TBookmark TMemTable::BookmarkAt(int position) const
{
    MemRecord* r = d_->at(position);
    return r ? TBookmark{r->id} : TBookmark{};
}

int TMemTable::PositionOf(const TBookmark& bookmark) const { return d_->positionOf(d_->byBookmark(bookmark.id)); }

void TMemTable::RebuildView()
{
    KeepCursor([this] {
        for (MemRecord* r : d_->natural)
            r->inView = Accepts(r);
        d_->rebuildView();
    });
}

void TMemTable::InternalRefresh() { RebuildView(); }

void TMemTable::FilterChanged() { RebuildView(); }

int TMemTable::AddRecordRaw(const std::vector<QVariant>& values, bool atStart)
{
    std::vector<QVariant> copy(values);
    return TakeRecordRaw(copy, atStart);
}

int TMemTable::TakeRecordRaw(std::vector<QVariant>& values, bool atStart)
{
    if (d_->columns.size() != size_t(DataFieldCount())) {
        d_->columns.assign(size_t(DataFieldCount()), {});
        for (int i = 0; i < FieldCount(); ++i) {
            TField* f = Fields(i);
            if (f->FieldKind() == fkData && f->FieldNo() > 0 && f->FieldNo() <= DataFieldCount())
                d_->columns[size_t(f->FieldNo() - 1)] = {f, storageType(f->DataType())};
        }
    }
    MemRecord* r = d_->newRecord();
    try {
        const std::size_t given = values.size();
        r->values.swap(values);
        r->values.resize(d_->columns.size());
        for (std::size_t c = 0; c < d_->columns.size(); ++c) {
            const Impl::Column& col = d_->columns[c];
            if (!col.field)
                continue;
            QVariant& v = r->values[c];
            if (c >= given)
                v = QVariant(col.type);
            else if (v.metaType() != col.type)
                v = col.field->Convert(v);
        }
        r->inView = Accepts(r);
    } catch (...) {
        d_->freeRecord(r);
        throw;
    }
    const int oldPos = CurrentPosition();
    const int oldCount = d_->count();
    if (d_->linear() && r->inView) {
        // The view is the natural order: the new record is its first or last row, the others keep their order.
        d_->linkNatural(r, atStart);
        d_->treeDirty = true;
        const int count = oldCount + 1;
        if (oldPos >= 0 && oldPos < oldCount)
            AdjustCursor(atStart ? oldPos + 1 : oldPos);
        else
            AdjustCursor(std::min(std::max(oldPos, 0), count - 1));
        return atStart ? 0 : count - 1;
    }
    KeepCursor([&] {
        d_->linkNatural(r, atStart);
        d_->addToView(r);
    });
    if (CurrentPosition() < 0 && d_->count() > 0)
        AdjustCursor(0);
    return d_->positionOf(r);
}

void TMemTable::DeleteRecordsRaw(int from, int to)
{
    from = std::max(from, 0);
    const int oldCount = d_->count();
    to = std::min(to, oldCount - 1);
    if (from > to)
        return;
    if (d_->linear()) {
        // A block of the natural order goes at once; the rows after it move up.
        const int oldPos = CurrentPosition();
        const auto first = d_->natural.begin() + from;
        const auto last = d_->natural.begin() + to + 1;
        for (auto it = first; it != last; ++it)
            d_->freeRecord(*it, true);
        d_->natural.erase(first, last);
        d_->treeDirty = true;
        const int removed = to - from + 1;
        if (oldPos >= 0 && oldPos < oldCount && (oldPos < from || oldPos > to))
            AdjustCursor(oldPos > to ? oldPos - removed : oldPos);
        else
            AdjustCursor(std::min(std::max(oldPos, 0), oldCount - removed - 1));
        return;
    }
    KeepCursor([&] {
        std::vector<MemRecord*> doomed;
        for (int p = from; p <= to; ++p)
            doomed.push_back(d_->at(p));
        for (MemRecord* r : doomed) {
            d_->removeFromView(r);
            d_->unlinkNatural(r);
        }
        for (MemRecord* r : doomed)
            d_->freeRecord(r, true);
    });
}

void TMemTable::ClearRecordsRaw()
{
    d_->clear();
    AdjustCursor(-1);
}

void TMemTable::EmptyTable()
{
    if (!Active()) {
        d_->clear();
        return;
    }
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    d_->clear();
    ResetCursor();
    DataEvent(deDataSetChange);
}

// --- copying

void TMemTable::LoadFromDataSet(TDataSet& source, TkbmMemTableCopyTableOptions options)
{
    if (&source == this)
        return;
    source.CheckActive();
    if (options.testFlag(mtcpoStructure)) {
        Close();
        FieldDefs().Clear();
        for (int i = 0; i < source.FieldCount(); ++i) {
            const TField* f = source.Fields(i);
            if (f->FieldKind() == fkData)
                FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required);
        }
        CreateTable();
        if (options.testFlag(mtcpoProperties)) {
            for (int i = 0; i < source.FieldCount(); ++i) {
                const TField* s = source.Fields(i);
                TField* f = FindField(s->FieldName());
                if (!f || s->FieldKind() != fkData)
                    continue;
                f->SetDisplayLabel(s->DisplayLabel());
                f->SetDisplayWidth(s->DisplayWidth());
                f->SetVisible(s->Visible());
                f->SetDisplayFormat(s->DisplayFormat());
                f->SetEditMask(s->EditMask());
                f->ReadOnly = s->ReadOnly;
            }
        }
    }
    if (!Active())
        Open();
    CheckBrowseMode();
    ControlsOff own(*this);
    if (!options.testFlag(mtcpoAppend))
        EmptyTable();
    // Map our data fields to the source's fields of the same names.
    std::vector<std::pair<int, TField*>> map;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() == fkData)
            if (TField* s = source.FindField(f->FieldName()))
                map.emplace_back(f->FieldNo() - 1, s);
    }
    {
        ControlsOff off(source);
        const TBookmark mark = source.Bookmark();
        source.First();
        std::vector<QVariant> row(DataFieldCount());
        while (!source.Eof()) {
            std::fill(row.begin(), row.end(), QVariant());
            for (auto& [col, s] : map)
                row[col] = s->Value();
            AddRecordRaw(row);
            source.Next();
        }
        if (source.BookmarkValid(mark))
            source.GotoBookmark(mark);
    }
    First();
}

// --- master and detail

void TMemTable::SetDetailFields(const QString& fields)
{
    if (fields == detailFields_)
        return;
    detailFields_ = fields;
    if (Active())
        MasterChanged();
}

void TMemTable::ResolveDetailFields()
{
    d_->detailKeys.clear();
    QString names = detailFields_;
    if (names.trimmed().isEmpty()) {
        QStringList parts;
        for (const QString& p : indexFieldNames_.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            parts << p.section(QLatin1Char(':'), 0, 0).trimmed();
        names = parts.join(QLatin1Char(';'));
    }
    for (TField* f : GetFieldList(names)) {
        if (f->FieldKind() != fkData)
            continue;
        IndexKey k;
        k.column = f->FieldNo() - 1;
        k.type = f->DataType();
        d_->detailKeys.push_back(k);
    }
}

void TMemTable::MasterChanged()
{
    ResolveDetailFields();
    const auto masters = MasterFieldList();
    TDataSet* master = MasterSource() ? MasterSource()->DataSet() : nullptr;
    const bool active = master && !masters.empty() && masters.size() == d_->detailKeys.size();
    QVariantList values;
    for (TField* f : masters)
        values << f->Value();
    const bool empty = master ? master->IsEmpty() : true;
    if (active == d_->masterActive && (!active || (values == d_->masterValues && empty == d_->masterEmpty)))
        return;
    CheckBrowseMode();
    d_->masterActive = active;
    d_->masterValues = values;
    d_->masterEmpty = empty;
    RebuildView();
    First();
}

void TMemTable::DoOnNewRecord()
{
    if (d_->masterActive && !d_->masterEmpty) {
        for (size_t i = 0; i < d_->detailKeys.size() && int(i) < d_->masterValues.size(); ++i) {
            for (int f = 0; f < FieldCount(); ++f) {
                TField* field = Fields(f);
                if (field->FieldNo() - 1 != d_->detailKeys[i].column)
                    continue;
                try {
                    field->SetValue(d_->masterValues[int(i)]);
                } catch (const EDatabaseError&) {
                    // a read-only detail field stays empty
                } catch (const EConvertError&) {
                }
            }
        }
    }
    TDataSet::DoOnNewRecord();
}

// --- tree mode

void TMemTable::SetTreeFields(const QString& keyField, const QString& parentField)
{
    d_->treeKeyField = keyField;
    d_->treeParentField = parentField;
    const TField* k = keyField.isEmpty() ? nullptr : FindField(keyField);
    const TField* p = parentField.isEmpty() ? nullptr : FindField(parentField);
    d_->treeKeyColumn = k && k->FieldNo() > 0 ? k->FieldNo() - 1 : -1;
    d_->treeParentColumn = p && p->FieldNo() > 0 ? p->FieldNo() - 1 : -1;
    d_->treeDirty = true;
    if (Active() && d_->treeMode) {
        KeepCursor([] {});
        DataEvent(deDataSetChange);
    }
}

bool TMemTable::TreeMode() const { return d_->treeMode; }

void TMemTable::SetTreeMode(bool on)
{
    if (on == d_->treeMode)
        return;
    if (Active())
        CheckBrowseMode();
    KeepCursor([&] {
        d_->treeMode = on;
        d_->treeDirty = true;
    });
    if (Active())
        DataEvent(deDataSetChange);
}

int TMemTable::TreeLevelAt(int position) const
{
    if (!d_->treeMode)
        return 0;
    MemRecord* r = d_->at(position);
    return r ? r->level : 0;
}

bool TMemTable::TreeHasChildrenAt(int position) const
{
    if (!d_->treeMode)
        return false;
    MemRecord* r = d_->at(position);
    return r && r->hasChildren;
}

bool TMemTable::TreeExpandedAt(int position) const
{
    MemRecord* r = d_->at(position);
    return r && r->expanded;
}

void TMemTable::SetTreeNodeExpanded(bool expanded, bool recursive)
{
    MemRecord* r = d_->at(CurrentPosition());
    if (!r)
        return;
    KeepCursor([&] {
        r->expanded = expanded;
        if (recursive && d_->treeKeyColumn >= 0 && d_->treeParentColumn >= 0) {
            std::unordered_map<QString, std::vector<MemRecord*>> children;
            d_->eachInView(
                [&](MemRecord* c) { children[keyText(c->values[d_->treeParentColumn])].push_back(c); });
            std::vector<MemRecord*> todo{r};
            std::unordered_set<MemRecord*> seen;
            while (!todo.empty()) {
                MemRecord* n = todo.back();
                todo.pop_back();
                if (!seen.insert(n).second)
                    continue;
                n->expanded = expanded;
                const QString key = keyText(n->values[d_->treeKeyColumn]);
                if (key.isEmpty())
                    continue;
                for (MemRecord* c : children[key])
                    todo.push_back(c);
            }
        }
        d_->treeDirty = true;
    });
    DataEvent(deDataSetChange);
}

void TMemTable::TreeExpandParents()
{
    MemRecord* r = d_->at(CurrentPosition());
    if (!r || d_->treeKeyColumn < 0 || d_->treeParentColumn < 0)
        return;
    std::unordered_map<QString, MemRecord*> byKey;
    d_->eachInView([&](MemRecord* c) { byKey.emplace(keyText(c->values[d_->treeKeyColumn]), c); });
    KeepCursor([&] {
        std::unordered_set<MemRecord*> seen{r};
        for (auto it = byKey.find(keyText(r->values[d_->treeParentColumn])); it != byKey.end();
             it = byKey.find(keyText(it->second->values[d_->treeParentColumn]))) {
            if (!seen.insert(it->second).second)
                break;
            it->second->expanded = true;
        }
        d_->treeDirty = true;
    });
    DataEvent(deDataSetChange);
}
