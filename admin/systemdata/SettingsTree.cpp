/*
 * Turns the entries of the settings tree file into a flat list of rows, where each row's level and
 * its place in the list define the tree that parents() and stateImages() compute. The order of
 * calls matters: build() clears the rows and restarts the IDs, applyText() then puts the current
 * values from a settings text onto the rows, and writeValuesToText() later folds them back into a
 * text. Each row's default is the value it was built with, so only values changed after build
 * count as non-default, both for writing and for the state images.
 */
#include "admin/systemdata/SettingsTree.h"

#include "admin/logon/NameValueFile.h"

#include <algorithm>

namespace vamo::systemdata {

const QString kBatchDocumentKinds = QStringLiteral(
    "E.BE,E.LI,E.RE,E.GU,E.MA,E.FU,E.RL,E.CK,V.AU,V.LI,V.RE,V.GU,V.MA,V.FU,V.RL,V.CK,L.Z,L.A");

namespace {

// A text that is not a number gives level 0; numbers are clamped, so "15" gives 12 and "-3" gives
// 0.
int levelOf(const QString& text)
{
    bool ok = false;
    const int level = text.trimmed().toInt(&ok);
    return ok ? std::clamp(level, 0, SettingsTree::kMaxLevel) : 0;
}

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Returns the first line whose text before '=' matches the name in any case, or -1; a line without
// '=' never matches.
qsizetype lineOf(const QStringList& lines, const QString& name)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype eq = lines[i].indexOf(u'=');
        if (eq >= 0 && sameName(lines[i].left(eq), name))
            return i;
    }
    return -1;
}

} // namespace

// For example, ranges {E, RE} and {V, empty} give "*,E.RE", because the second range lacks its
// IND3.
QString documentKindList(const std::vector<DocumentRange>& ranges)
{
    QString list = QStringLiteral("*");
    for (const DocumentRange& r : ranges)
        if (!r.ind2.isEmpty() && !r.ind3.isEmpty())
            list += u',' + r.ind2 + u'.' + r.ind3;
    return list;
}

bool isYes(const QString& value) { return value.startsWith(u'J', Qt::CaseInsensitive); }

// The empty check matters because splitting an empty string yields one empty item, which would
// produce ",A". For example, "A,B,A" with item "A" becomes "B" after removeAll and then "B,A"; an
// empty list with "A" gives "A".
QString moveItemToEnd(const QString& list, const QString& item)
{
    QStringList items = list.isEmpty() ? QStringList() : list.split(u',');
    items.removeAll(item);
    items << item;
    return items.join(u',');
}

void SettingsTree::clear()
{
    rows_.clear();
    nextId_ = 0;
}

void SettingsTree::addSetting(int level, const QString& name, const QString& fieldname, const QString& value,
                              const QString& listValues, const QString& typ, const QString& info,
                              const QString& info2, const QString& hilfe)
{
    SettingRow row;
    // The pre-increment makes the first ID after clear() equal to 1, so the SettingRow default of
    // 0 never names a row.
    row.id = ++nextId_;
    row.level = std::clamp(level, 0, kMaxLevel);
    row.name = name;
    row.fieldname = fieldname;
    row.value = value;
    // Value and default start out equal, so a new row counts as default until applyText gives it
    // another value.
    row.defaultValue = value;
    row.listValues = listValues;
    row.typ = typ;
    row.info = info;
    row.info2 = info2;
    row.hilfe = hilfe;
    rows_.push_back(std::move(row));
}

// Only ranges with IND2 "E", a non-empty IND3 and an IND3 other than "FU" get a row. For example,
// E/RE gives the field "EPreis.E.RE", or "EPreis.E.RE.Lager" for stock. Each such row is at level
// 2 with the default "KalkEK", whatever level the triggering entry had.
void SettingsTree::addPurchasePriceSettings(const std::vector<DocumentRange>& ranges, bool stock)
{
    const QString first = stock ? QStringLiteral("Reihenfolge der Preisfindung bei Einkaufsbelegen (Lagerartikel)")
                                : QStringLiteral("Reihenfolge der Preisfindung bei Einkaufsbelegen");
    for (const DocumentRange& r : ranges) {
        if (r.ind2 != QLatin1String("E") || r.ind3.isEmpty() || r.ind3 == QLatin1String("FU"))
            continue;
        QString field = QStringLiteral("EPreis.") + r.ind2 + u'.' + r.ind3;
        if (stock)
            field += QStringLiteral(".Lager");
        addSetting(2, r.f4, field, QStringLiteral("KalkEK"), QStringLiteral("DurchEK,KalkEK,GleitEK,LetzterEK"),
                   QStringLiteral("U50"), {}, {}, first + QStringLiteral("\r\naus <") + r.f4 + u'>');
    }
}

void SettingsTree::build(const std::vector<SysTreeEntry>& entries, const std::vector<DocumentRange>& ranges)
{
    clear();
    const QString kinds = documentKindList(ranges);
    for (const SysTreeEntry& e : entries) {
        const int level = levelOf(e.level);
        // The "#EPreis" markers produce no row of their own, only one row per matching range.
        // "Serien.Belegarten" offers the ranges' kinds, and "Chargen.Belegarten" ignores the
        // entry's default and list in favour of the fixed kinds.
        if (sameName(e.fieldName, QStringLiteral("#EPreisLager#")))
            addPurchasePriceSettings(ranges, true);
        else if (sameName(e.fieldName, QStringLiteral("#EPreis#")))
            addPurchasePriceSettings(ranges, false);
        else if (e.fieldName == QLatin1String("Serien.Belegarten"))
            addSetting(level, e.name, e.fieldName, e.defaultValue, kinds, e.typ, e.info, e.info2, e.hilfe);
        else if (e.fieldName == QLatin1String("Chargen.Belegarten"))
            addSetting(level, e.name, e.fieldName, kBatchDocumentKinds, kBatchDocumentKinds, e.typ, e.info, e.info2,
                       e.hilfe);
        else
            addSetting(level, e.name, e.fieldName, e.defaultValue, e.listValues, e.typ, e.info, e.info2, e.hilfe);
    }
}

// A line without '=' sets the matching row to an empty value, and a line starting with '=' is
// skipped. Names without a row are ignored. When several lines share a name, the last one wins.
void SettingsTree::applyText(const QStringList& lines)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        if (name.isEmpty())
            continue;
        const auto row = std::find_if(rows_.begin(), rows_.end(),
                                      [&](const SettingRow& r) { return sameName(r.fieldname, name); });
        if (row != rows_.end())
            row->value = eq < 0 ? QString() : line.mid(eq + 1);
    }
}

// Rows with an empty field name are skipped. A default value removes only the first matching line,
// found case-insensitively. Since isDefault ignores case, a value of "kalkek" against the default
// "KalkEK" removes the line instead of writing it.
QStringList SettingsTree::writeValuesToText(QStringList lines) const
{
    for (const SettingRow& row : rows_) {
        if (row.fieldname.isEmpty())
            continue;
        if (row.isDefault()) {
            const qsizetype i = lineOf(lines, row.fieldname);
            if (i >= 0)
                lines.removeAt(i);
        } else {
            logon::SetLineValue(lines, row.fieldname, row.value);
        }
    }
    return lines;
}

// lastAt holds the index of the row last seen at each level. For example, levels 0,1,2,1,0 give
// the parents -1,0,1,0,-1; a level-2 row with no level-1 row before it gets lastAt[1], which is
// -1, and so sits at the top.
std::vector<int> SettingsTree::parents() const
{
    std::vector<int> parents(rows_.size(), -1);
    std::vector<int> lastAt(kMaxLevel + 1, -1);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int level = rows_[i].level;
        if (level > 0)
            parents[i] = lastAt[level - 1];
        lastAt[level] = int(i);
    }
    return parents;
}

// Depth can be filled front to back because a parent always comes before its children. The
// backward walk then carries 3 from any changed row up to the rows before it, and resets after
// each top-level row. For example, A(0, default), B(1, default), C(2, changed), D(0, default) give
// 3,3,3,1. A row that is not a parent shows only its own state.
std::vector<int> SettingsTree::stateImages() const
{
    const std::vector<int> parent = parents();
    std::vector<int> depth(rows_.size(), 0);
    for (size_t i = 0; i < rows_.size(); ++i)
        depth[i] = parent[i] < 0 ? 0 : depth[parent[i]] + 1;
    std::vector<int> images(rows_.size(), 1);
    int running = 1;
    for (size_t n = rows_.size(); n-- > 0;) {
        const int own = rows_[n].isDefault() ? 1 : 3;
        if (own == 3)
            running = 3;
        const bool isParent = n + 1 < rows_.size() && depth[n] < depth[n + 1];
        images[n] = isParent ? running : own;
        if (depth[n] == 0)
            running = 1;
    }
    return images;
}

// A linear search; the returned pointer is valid only until rows_ is cleared or grows, since the
// vector may reallocate.
SettingRow* SettingsTree::byId(int id)
{
    const auto it = std::find_if(rows_.begin(), rows_.end(), [id](const SettingRow& r) { return r.id == id; });
    return it == rows_.end() ? nullptr : &*it;
}

// The const_cast only reuses the search, and the non-const overload changes nothing.
const SettingRow* SettingsTree::byId(int id) const { return const_cast<SettingsTree*>(this)->byId(id); }

} // namespace vamo::systemdata
