/*
 * Keeps the designer's row list and turns it into the lines that are saved. Each edit checks its
 * indexes and quietly ignores any outside the list, and toolbarRows maps the rows in order through
 * toolbarRowOf.
 */
#include "shell/symbols/ToolbarDesign.h"

#include "shell/main/MenuWidgets.h"

#include <algorithm>

namespace vamo::shell::symbols {

menu::ToolbarRow toolbarRowOf(const DesignRow& row)
{
    // Tested before the item and the info, so a row captioned "---" saves as a separator whatever
    // else it holds.
    if (row.caption.trimmed().startsWith(u'-'))
        return {menu::ToolbarRow::Separator, {}, {}, -1};
    if (row.info)
        return {menu::ToolbarRow::Button, row.info->hint, row.info->command, row.info->image == -1 ? row.image : row.info->image};
    if (row.item) {
        const QVariant own = row.item->property("ImageIndex");
        // An ImageIndex that is missing or -1 falls back to the row's picture: a property of -1
        // with a row image of 12 saves 12.
        const int image = own.isValid() && own.toInt() != -1 ? own.toInt() : row.image;
        return {menu::ToolbarRow::Button, row.item->text(), hintOf(row.item), image};
    }
    return {};
}

bool hasCommand(const QAction* item)
{
    return item && !item->isSeparator() && !hintOf(item).section(u'|', 0, 0).trimmed().isEmpty();
}

void ToolbarDesign::moveUp(int row)
{
    if (row > 0 && row < int(rows.size()))
        std::swap(rows[size_t(row)], rows[size_t(row) - 1]);
}

void ToolbarDesign::moveDown(int row)
{
    if (row >= 0 && row + 1 < int(rows.size()))
        std::swap(rows[size_t(row)], rows[size_t(row) + 1]);
}

void ToolbarDesign::moveTo(int from, int to)
{
    const int n = int(rows.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    DesignRow moved = std::move(rows[size_t(from)]);
    // Erasing first makes `to` an index of the shortened list: A B C D with moveTo(0, 2) gives B C
    // A D.
    rows.erase(rows.begin() + from);
    rows.insert(rows.begin() + to, std::move(moved));
}

int ToolbarDesign::insert(int before, std::vector<DesignRow> added)
{
    if (before < 0 || before > int(rows.size()))
        before = int(rows.size());
    rows.insert(rows.begin() + before, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    return before;
}

void ToolbarDesign::remove(std::vector<int> indexes)
{
    // Erasing from the highest index down keeps the lower ones valid: {1, 3, 1} on A B C D erases
    // D, then B, leaving A C.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it >= 0 && *it < int(rows.size()))
            rows.erase(rows.begin() + *it);
}

QList<menu::ToolbarRow> ToolbarDesign::toolbarRows() const
{
    QList<menu::ToolbarRow> out;
    for (const DesignRow& r : rows)
        out << toolbarRowOf(r);
    return out;
}

} // namespace vamo::shell::symbols
