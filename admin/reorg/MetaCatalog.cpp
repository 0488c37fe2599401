/*
 * Keeps the object table as a deque of rows plus a hash from a normalised kind-and-name key to
 * each row's position, so every lookup and every insert goes through the same trimmed, upper-cased
 * key. Rows are only appended or all cleared, so stored positions stay valid, and deque appends do
 * not move existing rows, so references returned earlier stay usable. The file readers fill RDB
 * and the live readers fill IB of the same row, which pairs both texts of an object.
 */
#include "admin/reorg/MetaCatalog.h"

#include <QRegularExpression>
#include <algorithm>

namespace vamo::reorg {

QString MetaCatalog::key(const QString& kind, const QString& name)
{
    // The separator keeps the parts apart: kind "AB" with name "C" and kind "A" with name "BC" get
    // different keys, and " table " with "kunde" gives TABLE, separator, KUNDE.
    return kind.trimmed().toUpper() + QChar(0x1f) + name.trimmed().toUpper();
}

MetaObject* MetaCatalog::find(const QString& kind, const QString& name)
{
    const auto it = index_.constFind(key(kind, name));
    return it == index_.constEnd() ? nullptr : &rows_[*it];
}

const MetaObject* MetaCatalog::find(const QString& kind, const QString& name) const
{
    // Reuses the non-const lookup, which changes nothing.
    return const_cast<MetaCatalog*>(this)->find(kind, name);
}

MetaObject& MetaCatalog::findOrAppend(const QString& kind, const QString& name)
{
    if (MetaObject* row = find(kind, name))
        return *row;
    MetaObject row;
    row.Typ = kind.trimmed().toUpper();
    row.Name = name.trimmed().toUpper();
    // rows_.size() before the push is the new row's index once it is appended.
    index_.insert(key(kind, name), rows_.size());
    rows_.push_back(std::move(row));
    return rows_.back();
}

MetaObject& MetaCatalog::addLiveObject(const QString& kind, const QString& name, const QString& tablename,
                                       const QString& alterText, const QString& text)
{
    MetaObject& row = findOrAppend(kind, name);
    row.Tablename = tablename.toUpper();
    row.IB = text.trimmed();
    row.Alter = alterText;
    return row;
}

MetaObject& MetaCatalog::addMetaObject(const QString& kind, const QString& name, const QString& origin,
                                       const QString& text)
{
    MetaObject& row = findOrAppend(kind, name);
    row.RDB = text.trimmed();
    row.Herkunft = origin.left(40);
    return row;
}

std::vector<const MetaObject*> MetaCatalog::byKindAndName() const
{
    std::vector<const MetaObject*> out;
    out.reserve(rows_.size());
    for (const MetaObject& r : rows_)
        out.push_back(&r);
    std::stable_sort(out.begin(), out.end(), [](const MetaObject* a, const MetaObject* b) {
        return std::tie(a->Typ, a->Name) < std::tie(b->Typ, b->Name);
    });
    return out;
}

std::vector<MetaObject*> MetaCatalog::byKindAndName()
{
    std::vector<MetaObject*> out;
    // Builds the sorted list once through the const overload and only drops const from its
    // pointers.
    for (const MetaObject* r : std::as_const(*this).byKindAndName())
        out.push_back(const_cast<MetaObject*>(r));
    return out;
}

std::vector<const MetaObject*> MetaCatalog::byNameAndKind() const
{
    std::vector<const MetaObject*> out;
    out.reserve(rows_.size());
    for (const MetaObject& r : rows_)
        out.push_back(&r);
    std::stable_sort(out.begin(), out.end(), [](const MetaObject* a, const MetaObject* b) {
        return std::tie(a->Name, a->Typ) < std::tie(b->Name, b->Typ);
    });
    return out;
}

void MetaCatalog::clear()
{
    rows_.clear();
    index_.clear();
}

QStringList textLines(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

} // namespace vamo::reorg
