/*
 * Tests how a flat list of level-numbered menu entries becomes a tree and back again, and how two
 * lists merge. buildMenuTree nests entries by level, and flattenMenuTree writes the tree out again
 * using the same list. mergeMenuEntries adds a file's entries to a group's menu by caption, and
 * postedRecht and raiseFirstEntryRecht settle an entry's rights level.
 */
#include "admin/menu/MenuTree.h"

#include <gtest/gtest.h>

using namespace vamo::menu;

namespace {

// Makes entries from (level, caption) pairs and leaves every other field at its default.
QList<MenuEntry> entries(std::initializer_list<std::pair<int, const char*>> items)
{
    QList<MenuEntry> out;
    for (const auto& [level, caption] : items) {
        MenuEntry e;
        e.level = level;
        e.caption = QString::fromUtf8(caption);
        out << e;
    }
    return out;
}

// "caption/level" per entry, for compact expectations.
QStringList shape(const QList<MenuEntry>& list)
{
    QStringList out;
    for (const MenuEntry& e : list)
        out << e.caption + u'/' + QString::number(e.level);
    return out;
}

} // namespace

TEST(MenuTree, LevelTwoAfterTheFirstLevelZeroHangsAtTheRoot)
{
    // A2 skips level 1 directly after the first level-0 entry, so it becomes a root of its own,
    // giving four roots; its nr is its list index 1, and flattening writes it back at level 0.
    const auto list = entries({{0, "A"}, {2, "A2"}, {0, "B"}, {1, "b1"}, {0, "C"}, {2, "C2"}});
    const QList<MenuNode> tree = buildMenuTree(list);
    ASSERT_EQ(tree.size(), 4); // A, A2, B, C
    EXPECT_EQ(tree[1].nr, 1);
    // C2 follows a later level-0 line: it hangs under the last level-1 entry of the preceding menu.
    EXPECT_EQ(shape(flattenMenuTree(tree, list)), (QStringList{"A/0", "A2/0", "B/0", "b1/1", "C2/2", "C/0"}));
}

TEST(MenuTree, OrdinaryMenuKeepsItsLevels)
{
    const auto list = entries({{0, "A"}, {1, "a"}, {2, "x"}, {2, "y"}, {1, "b"}, {0, "B"}, {1, "c"}});
    // When no entry goes more than one level deeper than the one before it, flattening gives back
    // the list unchanged.
    EXPECT_EQ(shape(flattenMenuTree(buildMenuTree(list), list)), shape(list));
}

TEST(MenuTree, MergeAddsMissingEntriesAfterTheirParentsSubtree)
{
    // "&FIRMA" finds "&Firma" despite the case difference, and new entries go after that menu's
    // subtree in file order. The empty caption is left out, and the unknown "Hilfe" menu is
    // appended together with its child.
    const auto group = entries({{0, "&Firma"}, {1, "Ende"}, {0, "&Zusatz"}, {1, "WordPad"}});
    const auto file = entries({{0, "&FIRMA"}, {1, "Neu 1"}, {1, "Neu 2"}, {0, "&Zusatz"}, {1, "Rechner"},
                               {1, ""}, {0, "Hilfe"}, {1, "Info"}});
    EXPECT_EQ(shape(mergeMenuEntries(group, file)),
              (QStringList{"&Firma/0", "Ende/1", "Neu 1/1", "Neu 2/1", "&Zusatz/0", "WordPad/1", "Rechner/1",
                           "Hilfe/0", "Info/1"}));
}

TEST(MenuTree, MergeMatchesCaptionsAnywhere)
{
    const auto group = entries({{0, "A"}, {1, "Sub"}, {2, "x"}, {0, "B"}});
    const auto file = entries({{0, "A"}, {1, "sub"}, {2, "y"}});
    // "sub" matches the existing entry, which becomes the anchor: "y" goes after its subtree.
    EXPECT_EQ(shape(mergeMenuEntries(group, file)), (QStringList{"A/0", "Sub/1", "x/2", "y/2", "B/0"}));
}

TEST(MenuTree, PostedRechtAndRaisingByTheRightsGrid)
{
    // An entry with a command takes the grid's level when it is higher than its own; a grid value
    // of 0 or none keeps its own 1.
    MenuEntry e;
    e.setCommand("TKKostenstellen", {});
    e.recht = 1;
    EXPECT_EQ(postedRecht(e, 3), 3);
    EXPECT_EQ(postedRecht(e, 0), 1);
    EXPECT_EQ(postedRecht(e, std::nullopt), 1);
    // An own level of 5 lies outside the named levels and posts 0; an entry with no command posts
    // 0 whatever its level.
    e.recht = 5;
    EXPECT_EQ(postedRecht(e, 3), 0);
    MenuEntry submenu;
    submenu.recht = 3;
    EXPECT_EQ(postedRecht(submenu, 4), 0);

    QList<MenuEntry> list(3);
    list[0].setCommand("Other", {});
    list[1].setCommand("TKKostenstellen", {"x"});
    list[2].setCommand("tkkostenstellen", {});
    // Only the first entry whose command word matches, ignoring case, is raised; list[2] stays at
    // 0.
    raiseFirstEntryRecht(list, "TKKOSTENSTELLEN", 3);
    EXPECT_EQ(list[1].recht, 3);
    EXPECT_EQ(list[2].recht, 0);
    list[1].recht = 4;
    // Raising never lowers a level: the entry at 4 keeps 4 when 3 is requested.
    raiseFirstEntryRecht(list, "TKKostenstellen", 3);
    EXPECT_EQ(list[1].recht, 4);
}
