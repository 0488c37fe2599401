#pragma once
// The tree column of a TsGrid over a memory table in tree mode: the first shown column is indented by the row's
// level and carries a fold mark ("+" collapsed, "-" expanded) on rows that have children. The geometry is pure,
// so that painting and the mouse hit test agree.
#include <QRect>
#include <optional>

class TDataSet;

namespace vamo::grid {

struct TreeNode {
    int level = 0;
    bool hasChildren = false;
    bool expanded = false;
};

// Pixels per level and the size of the square fold mark.
constexpr int TreeIndentStep = 16;
constexpr int TreeMarkSize = 9;

// The node at a view position of a memory table in tree mode; nothing for any other data set.
std::optional<TreeNode> treeNodeAt(const TDataSet* dataSet, int position);
// The fold mark's square in a cell of the tree column, and the rectangle that is left for the text.
QRect treeMarkRect(const QRect& cell, int level);
QRect treeTextRect(const QRect& cell, int level);

// What a key does to a node: expand, collapse or nothing. "+" and Right expand a collapsed node with children,
// "-" and Left collapse an expanded one.
enum class TreeFold { None, Expand, Collapse };
TreeFold treeFoldForKey(int key, const TreeNode& node);

} // namespace vamo::grid
