/*
 * Answers which tree node stands at a view position of a memory table in tree mode, where a cell's
 * fold mark and text go, and which fold a key asks for. Painting and the mouse hit test share
 * these rectangles, so a click lands where the mark was drawn.
 */
#include "framework/grid/GridTree.h"

#include "framework/data/MemTable.h"

#include <QtCore/qnamespace.h>
#include <algorithm>

namespace vamo::grid {

std::optional<TreeNode> treeNodeAt(const TDataSet* dataSet, int position)
{
    // Any data set that is not a TMemTable, one not in tree mode, or a negative position gives
    // nothing.
    const auto* mem = dynamic_cast<const TMemTable*>(dataSet);
    if (!mem || !mem->TreeMode() || position < 0)
        return std::nullopt;
    return TreeNode{mem->TreeLevelAt(position), mem->TreeHasChildrenAt(position), mem->TreeExpandedAt(position)};
}

QRect treeMarkRect(const QRect& cell, int level)
{
    // Level 2 in a cell at left 10 and height 20: mark left 10 + 2 + 32 = 44, top offset (20 - 9)
    // / 2 = 5.
    const int left = cell.left() + 2 + level * TreeIndentStep;
    const int top = cell.top() + (cell.height() - TreeMarkSize) / 2;
    return QRect(left, top, TreeMarkSize, TreeMarkSize);
}

QRect treeTextRect(const QRect& cell, int level)
{
    QRect r = cell;
    // Clamped to the cell's right edge, so a deep level in a narrow cell leaves no room for text
    // instead of a rectangle with negative width.
    r.setLeft(std::min(cell.right(), cell.left() + (level + 1) * TreeIndentStep));
    return r;
}

TreeFold treeFoldForKey(int key, const TreeNode& node)
{
    if (!node.hasChildren)
        return TreeFold::None;
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Right:
        return node.expanded ? TreeFold::None : TreeFold::Expand;
    case Qt::Key_Minus:
    case Qt::Key_Left:
        return node.expanded ? TreeFold::Collapse : TreeFold::None;
    default:
        return TreeFold::None;
    }
}

} // namespace vamo::grid
