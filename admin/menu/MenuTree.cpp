/*
 * Converts the flat [MENUE] entries, whose nesting is given only by their level numbers, into a
 * tree of indices and back. It also merges a menu file's entries into a group's list by caption
 * and derives the stored rights level of an entry. Tree nodes hold indices into the list they were
 * built from, so flattenMenuTree needs that same list.
 */
#include "admin/menu/MenuTree.h"

#include <array>
#include <optional>
#include <vector>

namespace vamo::menu {

namespace {

// A node is addressed by the path of child indices from the roots; nodes are only ever appended, so the path
// of a node stays valid while the tree grows.
using Path = std::vector<qsizetype>;

QList<MenuNode>& childrenAt(QList<MenuNode>& roots, const Path& parent)
{
    QList<MenuNode>* list = &roots;
    for (qsizetype i : parent)
        list = &(*list)[i].children;
    return *list;
}

void flatten(const QList<MenuNode>& nodes, int depth, const QList<MenuEntry>& entries, QList<MenuEntry>& out)
{
    for (const MenuNode& node : nodes) {
        // A node whose index lies outside the list yields no entry, but its children are still
        // written one level deeper.
        if (node.nr >= 0 && node.nr < entries.size()) {
            MenuEntry e = entries[node.nr];
            e.level = depth;
            out << e;
        }
        flatten(node.children, depth + 1, entries, out);
    }
}

} // namespace

QList<MenuNode> buildMenuTree(const QList<MenuEntry>& entries)
{
    QList<MenuNode> roots;
    // last[L] is the path of the latest node placed at level L; levels above 8 are skipped, so 9
    // slots suffice.
    std::array<std::optional<Path>, MaxMenuLevel + 1> last;
    std::optional<int> previousLevel;
    for (int i = 0; i < entries.size(); ++i) {
        const int level = entries[i].level;
        if (level < 0 || level > MaxMenuLevel)
            continue;
        Path parent;
        // Going deeper: with levels 0 then 2, the level-2 entry looks for last[1], finds none and
        // becomes a root.
        if (!previousLevel || *previousLevel < level) {
            if (level > 0 && last[level - 1])
                parent = *last[level - 1];
        } else if (last[level]) {
            // Same or lower level: the entry becomes a sibling of the last node of its own level,
            // under that node's parent.
            parent = *last[level];
            parent.pop_back();
        }
        QList<MenuNode>& siblings = childrenAt(roots, parent);
        siblings.append(MenuNode{i, {}});
        Path self = parent;
        self.push_back(siblings.size() - 1);
        last[level] = self;
        previousLevel = level;
    }
    return roots;
}

QList<MenuEntry> flattenMenuTree(const QList<MenuNode>& roots, const QList<MenuEntry>& entries)
{
    QList<MenuEntry> out;
    flatten(roots, 0, entries, out);
    return out;
}

QList<MenuEntry> mergeMenuEntries(const QList<MenuEntry>& group, const QList<MenuEntry>& file)
{
    QList<MenuEntry> out = group;
    qsizetype anchor = -1; // none
    for (const MenuEntry& e : file) {
        if (e.caption.trimmed().isEmpty())
            continue;
        // A top-level file entry starts a new branch, so an anchor from an earlier branch does not
        // carry into it.
        if (e.level == 0)
            anchor = -1;
        qsizetype match = -1;
        // The search runs over out, so an entry already added from the file can itself become an
        // anchor.
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out[i].caption.compare(e.caption, Qt::CaseInsensitive) == 0) {
                match = i;
                break;
            }
        if (match >= 0) {
            anchor = match;
            continue;
        }
        if (anchor < 0) {
            out << e;
            continue;
        }
        // Skips the anchor's subtree: with out levels 0, 1 (anchor), 2, 2, 1, the new entry is
        // inserted before the second level-1 entry and keeps its own level.
        qsizetype at = anchor + 1;
        while (at < out.size() && out[at].level > out[anchor].level)
            ++at;
        out.insert(at, e);
    }
    return out;
}

int postedRecht(const MenuEntry& entry, std::optional<int> commandLevel)
{
    // Entries without a command word or with an out-of-range level give 0 whatever commandLevel
    // is; recht 1 with command level 3 gives 3.
    if (entry.commandWord().trimmed().isEmpty() || entry.recht < AlleRechte || entry.recht > KeineRechte)
        return AlleRechte;
    return commandLevel ? std::max(entry.recht, *commandLevel) : entry.recht;
}

void raiseFirstEntryRecht(QList<MenuEntry>& entries, const QString& name, int level)
{
    for (MenuEntry& e : entries)
        if (e.commandWord().compare(name, Qt::CaseInsensitive) == 0) {
            // Returning after the first match leaves later entries with the same command word
            // unchanged.
            e.recht = std::max(e.recht, level);
            return;
        }
}

} // namespace vamo::menu
