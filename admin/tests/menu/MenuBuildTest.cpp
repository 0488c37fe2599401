/*
 * Tests how menu lines of the form "n=level,caption,command,..." become a tree of MenuItemDef.
 * Each test builds items from literal lines with buildMenuItems, taking rights from
 * RightsList::build and translations from MenuLanguage, and checks the resulting tree. The tests
 * cover the rights-administration line added for administrators, tags and enabling from rights
 * levels, how levels nest, caption translation, toolbar lines, lookup by command and accelerator
 * stripping.
 */
#include "admin/menu/DefaultMenu.h"
#include "admin/menu/MenuBuild.h"
#include "admin/menu/RightsList.h"

#include <gtest/gtest.h>

using namespace vamo::menu;

TEST(MenuBuild, AdministratorGetsTheRightsAdministrationAsThirdLine)
{
    const QStringList lines{"1=0,&Firma", "2=1,Ende,Exit", "3=0,&Zusatz"};
    // For an administrator the rights-administration line is inserted as the third line, giving
    // four.
    const QStringList admin = effectiveMenuLines(lines, true);
    ASSERT_EQ(admin.size(), 4);
    EXPECT_EQ(admin[2], rightsAdministrationLine());
    EXPECT_EQ(effectiveMenuLines(lines, false), lines);
    EXPECT_EQ(effectiveMenuLines({}, true), QStringList{});
    // A single line has no third position, so the rights line is appended instead.
    EXPECT_EQ(effectiveMenuLines({"1=0,A"}, true).size(), 2); // one line: appended, not out of range
    // A line that already names TRechte, in any case, quoted or with trailing "|" parts, prevents
    // a second insertion.
    for (const char* present : {"1=1,R,TRechte", "1=1,R,\"trechte|||\"", "1=1,R,\"TRechte\""})
        EXPECT_EQ(effectiveMenuLines({"1=0,A", QString(present)}, true).size(), 2) << present;

    const QList<MenuItemDef> items = buildMenuItems(admin, {}, true, {});
    ASSERT_EQ(items.size(), 2);
    // The first top item holds "Ende" and the inserted rights entry, which is enabled for an
    // administrator.
    ASSERT_EQ(items[0].children.size(), 2);
    EXPECT_EQ(items[0].children[1].caption, QString::fromUtf8("Menü/Rechteverwaltung"));
    EXPECT_TRUE(items[0].children[1].enabled);
}

TEST(MenuBuild, RightsRaiseTheTagAndLevelFourDisables)
{
    const QStringList lines{"1=0,Stamm", "2=1,Kst,\"TKKostenstellen|x\",N,2", "3=1,Ktr,TKKostentraeger,N,4",
                            "4=1,Arten,TKKostenarten,N,3,Ctrl+A,7", "5=1,Bild,X,N,0,,abc"};
    // The rights give TKKostenstellen level 3 and TKKostenarten level 1.
    const RightsList rights = RightsList::build({{"TKKostenstellen=3"}, {"TKKostenarten=1"}}, {});
    const QList<MenuItemDef> items = buildMenuItems(lines, rights.lines, false, {});
    ASSERT_EQ(items.size(), 1);
    const auto& c = items[0].children;
    ASSERT_EQ(c.size(), 4);
    // The line's level 2 is raised to the rights' 3; the hint keeps the whole quoted command,
    // while the rights matched only "TKKostenstellen".
    EXPECT_EQ(c[0].tag, 3);
    EXPECT_EQ(c[0].hint, "TKKostenstellen|x");
    EXPECT_TRUE(c[0].enabled);
    // The line's own level 4 disables the entry even without a rights entry.
    EXPECT_EQ(c[1].tag, 4);
    EXPECT_FALSE(c[1].enabled);
    // Against rights level 1 the line's own 3 is kept, so the higher of the two wins.
    EXPECT_EQ(c[2].tag, 3);
    EXPECT_EQ(c[2].shortcut, "Ctrl+A");
    EXPECT_EQ(c[2].imageIndex, 7);
    // The image field "abc" is not a number, so the entry has no image (-1).
    EXPECT_EQ(c[3].imageIndex, -1);
}

TEST(MenuBuild, ConfiguredLevelFourDisablesTheEntry)
{
    const RightsList rights = RightsList::build({{"TKKostenstellen=4"}}, {});
    const QList<MenuItemDef> items =
        buildMenuItems({"1=0,Stamm", "2=1,Kostenstellen,TKKostenstellen,N,0"}, rights.lines, false, {});
    EXPECT_EQ(items[0].children[0].tag, 4);
    EXPECT_FALSE(items[0].children[0].enabled);
    EXPECT_EQ(rights.level("TKKostenstellen"), 4); // the dispatcher refuses the command from any form
}

TEST(MenuBuild, AdministrationCommandsFollowTheGroup)
{
    // The three administration forms carry level 0 or 4 on their lines.
    const QStringList lines{"1=0,A", "2=1,N,TNummernkreise,N,0", "3=1,S,TSprachTool,N,4", "4=1,R,TRechte,N,4"};
    for (bool admin : {false, true}) {
        const QList<MenuItemDef> items = buildMenuItems(lines, {}, admin, {});
        // Their enabled state follows only whether the user is an administrator, whatever their
        // level.
        for (const MenuItemDef& item : items[0].children)
            EXPECT_EQ(item.enabled, admin) << item.caption.toStdString();
    }
}

TEST(MenuBuild, SlotsKeepTheirLastItem)
{
    // "2=2,orphan" has no level-1 parent yet and is dropped. "5=2,under a1" follows B but still
    // attaches to a1, the last item of the level-1 slot. "6=9,nine" is dropped, and B gets only
    // b1.
    const QStringList lines{"1=0,A", "2=2,orphan", "3=1,a1", "4=0,B", "5=2,under a1", "6=9,nine", "7=1,b1"};
    const QList<MenuItemDef> items = buildMenuItems(lines, {}, false, {});
    ASSERT_EQ(items.size(), 2);
    ASSERT_EQ(items[0].children.size(), 1);
    EXPECT_EQ(items[0].children[0].children.size(), 1);
    EXPECT_EQ(items[0].children[0].children[0].caption, "under a1");
    EXPECT_EQ(items[1].children.size(), 1);
}

TEST(MenuBuild, CaptionsAreTranslated)
{
    // The language entry maps the caption "&Firma" to "&Company".
    const MenuLanguage lang({QString::fromUtf8("&Firma¦&Firma¦&Companyÿ")});
    const QList<MenuItemDef> items = buildMenuItems({"1=0,&Firma", "2=0,Zwei\\nZeilen", "[Menue]"}, {}, false, lang);
    EXPECT_EQ(items[0].caption, "&Company");
    // A literal backslash-n in a caption becomes a CR LF line break.
    EXPECT_EQ(items[1].caption, "Zwei\r\nZeilen");
}

TEST(MenuBuild, DefaultMenuBuildsThreeMenus)
{
    const QList<MenuItemDef> items = buildMenuItems(sectionLines(defaultMenuLines(), "MENUE"), {}, false, {});
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].caption, "&Firma");
    // In the default menu, Firma holds ten entries, and its second entry holds eight.
    EXPECT_EQ(items[0].children.size(), 10);
    EXPECT_EQ(items[0].children[1].children.size(), 8);
    EXPECT_FALSE(items[0].children[1].children[0].enabled); // TRechte, not an administrator
    // The second top menu's first entry keeps the whole shellexecute command, with its %
    // placeholders, as its hint.
    EXPECT_EQ(items[1].children[0].hint, "shellexecute|open|zqmanager.exe|%DBUncPfad|%ExePATH");
}

TEST(MenuBuild, ToolbarLines)
{
    // A toolbar line yields caption, command and symbol number. A " - " caption marks a separator,
    // and an empty symbol reads as -1.
    EXPECT_EQ(ToolbarLine::parse("0=x,&Kst,TKKostenstellen,5"), (ToolbarLine{"&Kst", "TKKostenstellen", 5}));
    EXPECT_TRUE(ToolbarLine::parse("1=x, - ,,").isSeparator());
    EXPECT_EQ(ToolbarLine::parse("2=x,Hint,Cmd,").symbol, -1);
}

TEST(MenuBuild, FindMenuItemByCommand)
{
    // With false, the whole command must match, ignoring case, so "ZQREPORTER4.DLL|liste" finds
    // Deep but "zqReporter4.dll" alone does not. With true, only the part before '|' is compared,
    // so "TKKostenstellen" finds B. "-" and the empty command are never found.
    const QList<MenuItemDef> items = buildMenuItems(
        {"1=0,A", "2=1,Sub", "3=2,Deep,\"zqReporter4.dll|Liste\"", "4=0,B,TKKostenstellen|x", "5=1,Exit,Exit"}, {},
        false, {});
    EXPECT_EQ(findMenuItemByCommand(items, "ZQREPORTER4.DLL|liste", false)->caption, "Deep");
    EXPECT_EQ(findMenuItemByCommand(items, "zqReporter4.dll", false), nullptr);
    EXPECT_EQ(findMenuItemByCommand(items, "zqReporter4.dll|other", true)->caption, "Deep");
    EXPECT_EQ(findMenuItemByCommand(items, "TKKostenstellen", true)->caption, "B");
    EXPECT_EQ(findMenuItemByCommand(items, "exit", false)->caption, "Exit");
    EXPECT_EQ(findMenuItemByCommand(items, "-", true), nullptr);
    EXPECT_EQ(findMenuItemByCommand(items, "", true), nullptr);
}

TEST(MenuBuild, StripAccelerator)
{
    // A single & is removed, a doubled && becomes one &, and a trailing & is dropped.
    EXPECT_EQ(stripAccelerator("&Firma"), "Firma");
    EXPECT_EQ(stripAccelerator("Drucken && Senden"), "Drucken & Senden");
    EXPECT_EQ(stripAccelerator("Ende&"), "Ende");
}

TEST(MenuBuild, AQuotedLevelReadsLikeAnUnquotedOne)
{
    // Quoted levels, including " 2" with a leading space, read as numbers, and a quoted caption
    // keeps its comma.
    const QStringList lines{"1=\"0\",\"Stamm\"", "2=\"1\",\"Kst, alle\",\"TKKostenstellen\"", "3=\" 2\",\"tief\""};
    const QList<MenuItemDef> items = buildMenuItems(lines, {}, false, {});
    ASSERT_EQ(items.size(), 1);
    ASSERT_EQ(items[0].children.size(), 1);
    EXPECT_EQ(items[0].children[0].caption, "Kst, alle");
    ASSERT_EQ(items[0].children[0].children.size(), 1);
    EXPECT_EQ(items[0].children[0].children[0].caption, "tief");
}
