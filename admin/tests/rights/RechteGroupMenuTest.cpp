// The menu text of an edited group: where it comes from, how its lines hang in the tree, what a menu file adds,
// and what is stored for it.
#include "admin/menu/MenuTree.h"
#include "admin/rights/GroupMenu.h"

#include <gtest/gtest.h>

using namespace vamo::rights;
using vamo::menu::MenuEntry;

namespace {

// "caption/level" per entry after the tree was built and walked again, as the form stores the menu.
QStringList treeShape(const QList<MenuEntry>& entries)
{
    QStringList out;
    for (const MenuEntry& e : vamo::menu::flattenMenuTree(vamo::menu::buildMenuTree(entries), entries))
        out << e.caption + u'/' + QString::number(e.level);
    return out;
}

QStringList shape(const QList<MenuEntry>& entries)
{
    QStringList out;
    for (const MenuEntry& e : entries)
        out << e.caption + u'/' + QString::number(e.level);
    return out;
}

QStringList menu(std::initializer_list<const char*> lines)
{
    QStringList out{QStringLiteral("[MENUE]")};
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out;
}

} // namespace

TEST(RechteGroupMenu, MenuLinesHangUnderTheRightParent)
{
    const struct {
        const char* name;
        QStringList lines;
        QStringList tree;
    } cases[] = {
        {"level 9 and negative levels are ignored",
         menu({"1=0,\"A\",\"\"", "2=9,\"deep\",\"\"", "3=-1,\"neg\",\"\"", "4=1,\"a\",\"TX\""}),
         {"A/0", "a/1"}},
        {"level 2 after the first level 0 hangs at the root",
         menu({"1=0,\"A\",\"\"", "2=2,\"x\",\"\"", "3=1,\"a\",\"\""}),
         {"A/0", "x/0", "a/0"}},
        {"level 2 after a later level 0 hangs under the last level 1 of the menu before",
         menu({"1=0,\"A\",\"\"", "2=1,\"a\",\"\"", "3=0,\"B\",\"\"", "4=2,\"x\",\"\""}),
         {"A/0", "a/1", "x/2", "B/0"}},
        {"blank values are skipped",
         menu({"1=0,\"A\",\"\"", "2=", "3=1,\"a\",\"\""}),
         {"A/0", "a/1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(treeShape(groupDefinition(vamo::menu::joinLines(c.lines), {}).entries), c.tree) << c.name;
}

TEST(RechteGroupMenu, GroupWithoutTextShowsTheLoggedOnGroupsMenuAndStoresIt)
{
    const QStringList loggedOn = menu({"1=0,\"&Firma\",\"\"", "2=1,\"Ende\",\"Exit\""}) << QStringLiteral("[SYMBOLLEISTE]")
                                                                                     << QStringLiteral("1=0,\"Ende\",\"Exit\",3");
    for (const QString& memo : {QString(), QStringLiteral("\r\n  \r\n")}) {
        const vamo::menu::MenuDefinition def = groupDefinition(memo, loggedOn);
        EXPECT_EQ(shape(def.entries), (QStringList{"&Firma/0", "Ende/1"}));
        EXPECT_EQ(def.toolbarLines, QStringList{QStringLiteral("1=0,\"Ende\",\"Exit\",3")});
    }
    // A group's own text wins.
    EXPECT_EQ(shape(groupDefinition(QStringLiteral("[MENUE]\r\n1=0,\"Eigen\",\"\"\r\n"), loggedOn).entries),
              QStringList{"Eigen/0"});
}

TEST(RechteGroupMenu, StoredTextHasTheRightsOfTheGridAndKeepsTheToolbar)
{
    QList<MenuEntry> entries(2);
    entries[0].caption = QStringLiteral("&Firma");
    entries[1].level = 1;
    entries[1].caption = QStringLiteral("Kostenstellen");
    entries[1].setCommand(QStringLiteral("TKKostenstellen"), {});
    entries[1].recht = 3;
    const QStringList rightsList{QStringLiteral("TKKostenstellen=0"), QStringLiteral("_intern=4"), QStringLiteral("Backup=1,2")};
    const QStringList text = groupMenuText(entries, rightsList, {{QStringLiteral("TKKOSTENSTELLEN"), 2}},
                                           {QStringLiteral("1=0,\"Kst\",\"TKKostenstellen\",4")});
    EXPECT_EQ(text, (QStringList{"[MENUE]", "1=0,\"&Firma\",\"||||\",,0,\"\",-1",
                                 "2=1,\"Kostenstellen\",\"TKKostenstellen||||\",,3,\"\",-1", "", "[RECHTE]",
                                 "TKKostenstellen=2", "Backup=1,2", "[SYMBOLLEISTE]", "1=0,\"Kst\",\"TKKostenstellen\",4"}));
}

TEST(RechteGroupMenu, MenuFileReplacesOrMergesOnlyWhenItHasEntries)
{
    const QList<MenuEntry> group = groupDefinition(vamo::menu::joinLines(menu({"1=0,\"&Firma\",\"\"", "2=1,\"Ende\",\"Exit\"",
                                                                               "3=0,\"&Zusatz\",\"\"", "4=1,\"WordPad\",\"\""})),
                                                   {})
                                       .entries;
    const QStringList file = menu({"1=0,\"&FIRMA\",\"\"", "2=1,\"Ende\",\"Exit\"", "3=1,\"Neu\",\"TNeu\"", "4=0,\"&Zusatz\",\"\"",
                                   "5=1,\"Rechner\",\"\""})
                             << QStringLiteral("[RECHTE]") << QStringLiteral("TNeu=4");

    // Merging a file whose level-0 captions all exist adds only the missing sub-entries, each after its parent's subtree.
    EXPECT_EQ(shape(*entriesFromMenuFile(group, file, true)),
              (QStringList{"&Firma/0", "Ende/1", "Neu/1", "&Zusatz/0", "WordPad/1", "Rechner/1"}));
    EXPECT_EQ(shape(*entriesFromMenuFile(group, file, false)),
              (QStringList{"&FIRMA/0", "Ende/1", "Neu/1", "&Zusatz/0", "Rechner/1"}));
    for (const bool merge : {false, true}) {
        EXPECT_FALSE(entriesFromMenuFile(group, {QStringLiteral("[RECHTE]"), QStringLiteral("A=1")}, merge));
        EXPECT_FALSE(entriesFromMenuFile(group, menu({"1=9,\"tief\",\"\""}), merge));
    }
}

TEST(RechteGroupMenu, SettingsSheetSetsItsKeysAndKeepsTheOthers)
{
    const QStringList former{QStringLiteral("Farbe=clRed"), QStringLiteral("standardmaske=NEIN")};
    EXPECT_EQ(storeSettings(former, {{QStringLiteral("Standardmaske"), QStringLiteral("JA")},
                                     {QStringLiteral("ReportDesigner"), QStringLiteral("NEIN")}}),
              (QStringList{"Farbe=clRed", "standardmaske=JA", "ReportDesigner=NEIN"}));
}

TEST(RechteGroupMenu, StandardmaskeIsStoredAsTheMainWindowReadsIt)
{
    const QString yes = QStringLiteral("JA"), no = QStringLiteral("NEIN");
    const struct {
        const char* key;
        const char* stored;
        const char* shown;
    } cases[] = {{"Standardmaske", "1", "JA"},      {"Standardmaske", "0", "NEIN"}, {"standardmaske", "", ""},
                 {"ReportDesigner", "NEIN", "NEIN"}, {"ReportDesigner", "1", "1"}};
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(settingShown(key, QString::fromLatin1(c.stored), yes, no), QString::fromLatin1(c.shown)) << c.key << c.stored;
        EXPECT_EQ(settingStored(key, QString::fromLatin1(c.shown), yes, no), QString::fromLatin1(c.stored)) << c.key << c.shown;
    }
}
