#include "framework/data/MemTable.h"

#include "framework/data/DataSource.h"
#include "framework/data/FieldValues.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <map>
#include <unordered_map>
#include <unordered_set>

using namespace vamo::data;

namespace {

struct MemRecord {
    quint64 id = 0;
    qint64 seq = 0; // natural order
    std::vector<QVariant> values;
    bool inView = false;
    bool expanded = false;
    // Filled while the tree rows are built.
    int level = 0;
    bool hasChildren = false;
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

constexpr qint64 kSeqGap = qint64(1) << 20;

QString keyText(const QVariant& v) { return variantText(v); }

} // namespace

struct TMemTable::Impl {
    std::unordered_map<quint64, std::unique_ptr<MemRecord>> byId;
    std::map<qint64, MemRecord*> natural;
    std::vector<IndexKey> keys;
    ViewTree view{ViewLess{&keys}};
    quint64 nextId = 1;
    qlonglong autoInc = 0;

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
    std::vector<MemRecord*> treeRows;

    void clear()
    {
        view.clear();
        natural.clear();
        byId.clear();
        treeRows.clear();
        treeDirty = true;
    }

    void buildTree()
    {
        treeDirty = false;
        treeRows.clear();
        if (treeKeyColumn < 0 || treeParentColumn < 0) {
            for (MemRecord* r : view) {
                r->level = 0;
                r->hasChildren = false;
                treeRows.push_back(r);
            }
            return;
        }
        std::unordered_set<QString> present;
        for (MemRecord* r : view)
            present.insert(keyText(r->values[treeKeyColumn]));
        std::unordered_map<QString, std::vector<MemRecord*>> children;
        std::vector<MemRecord*> roots;
        for (MemRecord* r : view) {
            const QString p = keyText(r->values[treeParentColumn]);
            if (p.isEmpty() || !present.count(p) || p == keyText(r->values[treeKeyColumn]))
                roots.push_back(r);
            else
                children[p].push_back(r);
        }
        std::unordered_set<MemRecord*> visited;
        // Depth-first; rows of a cycle that no root reaches are shown as roots.
        auto walk = [&](MemRecord* root) {
            std::vector<std::pair<MemRecord*, int>> stack{{root, 0}};
            while (!stack.empty()) {
                auto [r, level] = stack.back();
                stack.pop_back();
                if (!visited.insert(r).second)
                    continue;
                auto it = children.find(keyText(r->values[treeKeyColumn]));
                r->level = level;
                r->hasChildren = it != children.end() && !it->second.empty();
                treeRows.push_back(r);
                if (r->hasChildren && r->expanded)
                    for (auto c = it->second.rbegin(); c != it->second.rend(); ++c)
                        if (!visited.count(*c))
                            stack.push_back({*c, level + 1});
            }
        };
        // Rows in a parent cycle that no root reaches are shown as roots, each cycle once.
        std::unordered_set<MemRecord*> reachable;
        auto markReachable = [&](MemRecord* from) {
            std::vector<MemRecord*> todo{from};
            while (!todo.empty()) {
                MemRecord* r = todo.back();
                todo.pop_back();
                if (!reachable.insert(r).second)
                    continue;
                auto it = children.find(keyText(r->values[treeKeyColumn]));
                if (it != children.end())
                    for (MemRecord* c : it->second)
                        todo.push_back(c);
            }
        };
        for (MemRecord* r : roots) {
            walk(r);
            markReachable(r);
        }
        for (MemRecord* r : view)
            if (!reachable.count(r)) {
                walk(r);
                markReachable(r);
            }
    }

    const std::vector<MemRecord*>& rows()
    {
        if (treeDirty)
            buildTree();
        return treeRows;
    }

    int count()
    {
        return treeMode ? int(rows().size()) : int(view.size());
    }

    MemRecord* at(int pos)
    {
        if (pos < 0)
            return nullptr;
        if (treeMode) {
            const auto& r = rows();
            return pos < int(r.size()) ? r[pos] : nullptr;
        }
        if (pos >= int(view.size()))
            return nullptr;
        return *view.find_by_order(pos);
    }

    int positionOf(MemRecord* r)
    {
        if (!r || !r->inView)
            return -1;
        if (treeMode) {
            const auto& rs = rows();
            auto it = std::find(rs.begin(), rs.end(), r);
            return it == rs.end() ? -1 : int(it - rs.begin());
        }
        return int(view.order_of_key(r));
    }

    // Renumbers the natural order with even gaps; the relative order (and so every tree) stays valid.
    void renumber()
    {
        std::map<qint64, MemRecord*> fresh;
        qint64 s = 0;
        for (auto& [seq, r] : natural) {
            s += kSeqGap;
            r->seq = s;
            fresh.emplace(s, r);
        }
        natural.swap(fresh);
    }

    qint64 seqAtEnd() { return natural.empty() ? kSeqGap : natural.rbegin()->first + kSeqGap; }
    qint64 seqAtStart() { return natural.empty() ? kSeqGap : natural.begin()->first - kSeqGap; }

    qint64 seqBefore(MemRecord* next)
    {
        auto it = natural.find(next->seq);
        if (it == natural.begin())
            return next->seq - kSeqGap;
        auto prev = std::prev(it);
        if (next->seq - prev->first < 2) {
            renumber();
            return seqBefore(next);
        }
        return prev->first + (next->seq - prev->first) / 2;
    }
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

int TMemTable::TotalRecordCount() const { return int(d_->byId.size()); }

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
    std::vector<MemRecord*> records(d_->view.begin(), d_->view.end());
    d_->view.clear();
    d_->keys = std::move(keys);
    for (MemRecord* r : records)
        d_->view.insert(r);
    d_->treeDirty = true;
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

void TMemTable::KeepCursor(const std::function<void()>& change)
{
    const int oldPos = CurrentPosition();
    MemRecord* current = d_->at(oldPos);
    const quint64 id = current ? current->id : 0;
    change();
    auto it = d_->byId.find(id);
    int pos = it == d_->byId.end() ? -1 : d_->positionOf(it->second.get());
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
        if (r->inView)
            d_->view.erase(r);
        r->values = values;
        r->inView = Accepts(r);
        if (r->inView)
            d_->view.insert(r);
        d_->treeDirty = true;
        return d_->positionOf(r);
    }
    auto rec = std::make_unique<MemRecord>();
    rec->id = d_->nextId++;
    rec->values = values;
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() != fkData || f->DataType() != ftAutoInc)
            continue;
        QVariant& v = rec->values[f->FieldNo() - 1];
        if (v.isNull())
            v = int(++d_->autoInc);
        else
            d_->autoInc = std::max(d_->autoInc, v.toLongLong());
    }
    MemRecord* before = (!append && d_->keys.empty()) ? d_->at(position) : nullptr;
    rec->seq = before ? d_->seqBefore(before) : d_->seqAtEnd();
    MemRecord* r = rec.get();
    d_->natural.emplace(r->seq, r);
    d_->byId.emplace(r->id, std::move(rec));
    r->inView = Accepts(r);
    if (r->inView)
        d_->view.insert(r);
    d_->treeDirty = true;
    return d_->positionOf(r);
}

void TMemTable::InternalDelete(int position)
{
    MemRecord* r = d_->at(position);
    if (!r)
        throw EDatabaseError(QStringLiteral("Datensatz nicht gefunden"));
    if (r->inView)
        d_->view.erase(r);
    d_->natural.erase(r->seq);
    d_->treeDirty = true;
    d_->byId.erase(r->id);
}

TBookmark TMemTable::BookmarkAt(int position) const
{
    MemRecord* r = d_->at(position);
    return r ? TBookmark{r->id} : TBookmark{};
}

int TMemTable::PositionOf(const TBookmark& bookmark) const
{
    auto it = d_->byId.find(bookmark.id);
    return it == d_->byId.end() ? -1 : d_->positionOf(it->second.get());
}

void TMemTable::RebuildView()
{
    KeepCursor([this] {
        d_->view.clear();
        for (auto& [seq, r] : d_->natural) {
            r->inView = Accepts(r);
            if (r->inView)
                d_->view.insert(r);
        }
        d_->treeDirty = true;
    });
}

void TMemTable::InternalRefresh() { RebuildView(); }

void TMemTable::FilterChanged() { RebuildView(); }

int TMemTable::AddRecordRaw(const std::vector<QVariant>& values, bool atStart)
{
    auto rec = std::make_unique<MemRecord>();
    rec->id = d_->nextId++;
    rec->values.resize(DataFieldCount());
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() != fkData)
            continue;
        const int c = f->FieldNo() - 1;
        if (c < int(values.size()))
            rec->values[c] = values[c].metaType() == storageType(f->DataType()) ? values[c] : f->Convert(values[c]);
        else
            rec->values[c] = QVariant(storageType(f->DataType()));
    }
    MemRecord* r = rec.get();
    KeepCursor([&] {
        r->seq = atStart ? d_->seqAtStart() : d_->seqAtEnd();
        d_->natural.emplace(r->seq, r);
        d_->byId.emplace(r->id, std::move(rec));
        r->inView = Accepts(r);
        if (r->inView)
            d_->view.insert(r);
        d_->treeDirty = true;
    });
    if (CurrentPosition() < 0 && d_->count() > 0)
        AdjustCursor(0);
    return d_->positionOf(r);
}

void TMemTable::DeleteRecordsRaw(int from, int to)
{
    KeepCursor([&] {
        std::vector<MemRecord*> doomed;
        for (int p = std::max(from, 0); p <= to && p < d_->count(); ++p)
            doomed.push_back(d_->at(p));
        for (MemRecord* r : doomed) {
            if (r->inView)
                d_->view.erase(r);
            d_->natural.erase(r->seq);
        }
        d_->treeDirty = true;
        for (MemRecord* r : doomed)
            d_->byId.erase(r->id);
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
            for (MemRecord* c : d_->view)
                children[keyText(c->values[d_->treeParentColumn])].push_back(c);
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
    for (MemRecord* c : d_->view)
        byKey.emplace(keyText(c->values[d_->treeKeyColumn]), c);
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
