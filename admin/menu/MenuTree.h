#pragma once
// The menu entries as the rights administration edits them: a tree built from the [MENUE] lines, written back
// depth-first with the tree depth as level; and the merging of a menu file's entries into a group's entries.
#include "admin/menu/MenuText.h"

#include <QList>
#include <optional>

namespace vamo::menu {

struct MenuNode {
    int nr = 0;            // index of the entry in the list the tree was built from
    QList<MenuNode> children;
    bool operator==(const MenuNode&) const = default;
};

// Builds the tree: an entry whose previous entry has a lower level (or that comes first) becomes the last child of
// the last node so far of level - 1 (a root node for level 0 or when there is none); any other entry becomes the
// last sibling of the last node so far of its own level (a root node when there is none). The table of last
// nodes per level is not reset by entries of lower level.
QList<MenuNode> buildMenuTree(const QList<MenuEntry>& entries);

// The entries in depth-first order, each with its depth in the tree as level.
QList<MenuEntry> flattenMenuTree(const QList<MenuNode>& roots, const QList<MenuEntry>& entries);

// Merges the entries of a menu file into a group's entries, in the file's order, with an anchor that starts as
// none: an entry with a blank caption is skipped; a level-0 entry resets the anchor; when the group's entries
// (those merged so far included) hold an entry with the same caption (regardless of case), that entry becomes the
// anchor and the file's entry is not added; otherwise the entry is inserted after the anchor's subtree (the anchor
// and the following entries of higher level), or appended when there is no anchor.
QList<MenuEntry> mergeMenuEntries(const QList<MenuEntry>& group, const QList<MenuEntry>& file);

// The level a menu entry is stored with: an entry without command word, or with a level outside 0..4, gets 0;
// otherwise its level, raised to the level of its command word in the rights grid when that is higher.
int postedRecht(const MenuEntry& entry, std::optional<int> commandLevel);

// Raises the first entry whose command word equals `name` (regardless of case) to at least `level`; further
// entries of the same command word keep their levels.
void raiseFirstEntryRecht(QList<MenuEntry>& entries, const QString& name, int level);

} // namespace vamo::menu
