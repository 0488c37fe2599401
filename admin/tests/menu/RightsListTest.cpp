/*
 * Checks the rights list offered for editing. RightsList::build enters each known command word and
 * each plugin with the level [RECHTE] gives it, and rechtOf reads one level from such lines.
 * rightsGridRows and rightsLinesFromGrid carry levels between that list and the edit grid.
 */
#include "admin/menu/RightsList.h"

#include <gtest/gtest.h>

using namespace vamo::menu;

TEST(RightsList, EntersPluginsAndCommandWordsWithTheirConfiguredLevels)
{
    // Name case does not matter, and a two-field value counts by its last field. A negative level
    // is raised to 0, and TRechte is not among the listed words.
    const QList<RightsLine> configured{{"TKKostenstellen=4"}, {"tkkostenarten=1,3"}, {"TRechte=4"},
                                       {"zqArchiv.dll=2"}, {"TBediener=-2"}};
    const RightsList list = RightsList::build(configured, {"zqArchiv.dll", "zqReporter4.dll"});
    EXPECT_EQ(list.level("TKKostenstellen"), 4);
    EXPECT_EQ(list.level("TKKOSTENARTEN"), 3);
    EXPECT_EQ(list.level("zqArchiv.dll"), 2);
    EXPECT_EQ(list.level("TBediener"), 0); // never below 0
    // Names outside the list have no entry, whatever [RECHTE] says.
    EXPECT_EQ(list.level("TRechte"), 0);
    EXPECT_FALSE(list.lines.filter("TRechte=", Qt::CaseInsensitive).size());
    EXPECT_EQ(list.lines.filter("zqreporter4.dll=", Qt::CaseInsensitive).size(), 1);
    // With these two plugins the list grows by exactly one line beyond the command words.
    EXPECT_EQ(list.lines.size(), rightsCommandWords().size() + 1);
    EXPECT_FALSE(list.designerBlocked);
    // The lines are sorted ignoring case.
    for (qsizetype i = 1; i < list.lines.size(); ++i)
        EXPECT_LE(list.lines[i - 1].compare(list.lines[i], Qt::CaseInsensitive), 0);
}

TEST(RightsList, DesignerAtLevelFourIsBlocked)
{
    // Designer at level 4 sets designerBlocked; level 3 does not.
    EXPECT_TRUE(RightsList::build({{"Designer=4"}}, {}).designerBlocked);
    EXPECT_FALSE(RightsList::build({{"Designer=3"}}, {}).designerBlocked);
}

TEST(RightsList, LevelOfAName)
{
    const QStringList lines{"A=1", "B=0,3", "C"};
    // Case is ignored and the last comma field counts; a line without '=' or a missing name gives
    // 0.
    EXPECT_EQ(rechtOf(lines, "a"), 1);
    EXPECT_EQ(rechtOf(lines, "B"), 3);
    EXPECT_EQ(rechtOf(lines, "C"), 0);
    EXPECT_EQ(rechtOf(lines, "D"), 0);
}

TEST(RightsList, GridRowsCarryTheEditedGroupsLevels)
{
    // The rights list was built for the logged-on group (TKKostenstellen=4 there).
    const QStringList rightsList{"_Intern=1", "TKKostenstellen=4", "Backup=0", "tkkostenarten=2"};
    const QList<RightsLine> editedGroup{{"TKKostenarten=1,3"}, {"Backup=-1"}};
    // Rows take their names from the rights list, sorted ignoring case, with _Intern left out;
    // levels come from the edited group, -1 becomes 0 and a name the group lacks gets 0.
    EXPECT_EQ(rightsGridRows(rightsList, editedGroup),
              (QList<RightsRow>{{"Backup", 0}, {"tkkostenarten", 3}, {"TKKostenstellen", 0}}));
}

TEST(RightsList, LinesFromTheGrid)
{
    const QStringList rightsList{"  TKKostenstellen=4 ", "_Intern=1", "   ", "Unbekannt=2"};
    const QList<RightsRow> rows{{"tkkostenstellen", 3}};
    // Names keep the rights list's spelling and blanks around them are trimmed. A grid row's level
    // replaces the listed one, blank lines and _Intern are dropped, and a name without a grid row
    // keeps its listed level.
    EXPECT_EQ(rightsLinesFromGrid(rightsList, rows),
              (QList<RightsLine>{{"TKKostenstellen=3"}, {"Unbekannt=2"}}));
}
