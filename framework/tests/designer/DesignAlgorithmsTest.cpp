/*
 * Checks the form designer's pure helpers with plain values and no widgets: naming a newly placed
 * component, snapping a coordinate to a grid, aligning a list of rectangles, and building and
 * reading the tab-order list. A name predicate built from a fixed list stands in for the names
 * already on the form. The alignment cases take the first rectangle as the reference and compare
 * the whole moved list.
 */
#include "framework/designer/DesignAlgorithms.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace vamo::designer;

namespace {

// Builds the NameTaken predicate from a list compared without regard to case. The list is captured
// by value, so the drop test rebuilds the predicate after each name it appends.
NameTaken takenFrom(const QStringList& names)
{
    return [names](const QString& n) {
        for (const QString& t : names)
            if (t.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
}

// base is the class name, taken the names already on the form, and expected the name the designer
// should choose.
struct NameCase {
    const char* base;
    QStringList taken;
    const char* expected;
};

} // namespace

TEST(DesignerAlgorithms, UniqueNames)
{
    // The class's first letter is dropped and a number right after the prefix is the starting
    // count (Panel12, then Panel13 when taken). Trailing non-digits are ignored. A number 0 stays
    // in the prefix and counting starts at 1. A digit directly after the dropped letter is part of
    // the prefix.
    const NameCase cases[] = {
        {"TsEdit", {}, "sEdit1"},
        {"TsEdit", {"sEdit1"}, "sEdit2"},
        {"TsEdit", {"SEDIT1", "sedit2"}, "sEdit3"},       // the form's names regardless of case
        {"TLabel", {"Label1"}, "Label2"},
        {"XPanel12", {}, "Panel12"},                      // the number after the prefix is the start
        {"XPanel12", {"Panel12"}, "Panel13"},
        {"XPanel12ab", {}, "Panel12"},                    // tolerant: its valid leading digits
        {"XPanel0", {}, "Panel01"},                       // number 0: the whole is the prefix, start 1
        {"X1abc", {}, "1abc1"},                           // a digit right at the start is no number
        {"T", {}, "1"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(uniqueComponentName(QString::fromLatin1(c.base), takenFrom(c.taken)), QString::fromLatin1(c.expected))
            << c.base;
    // At most 100 characters of the base name count.
    const QString longName = QLatin1Char('T') + QString(150, QLatin1Char('a'));
    // Dropping the 'T' leaves 150 'a's, which are cut to 100 before "1" is appended.
    EXPECT_EQ(uniqueComponentName(longName, {}), QString(100, QLatin1Char('a')) + QLatin1Char('1'));
}

TEST(DesignerAlgorithms, DroppingTwiceOnAFormWithSEdit1GivesSEdit2AndSEdit3)
{
    QStringList names{QStringLiteral("sEdit1")};
    names << uniqueComponentName(QStringLiteral("TsEdit"), takenFrom(names));
    names << uniqueComponentName(QStringLiteral("TsEdit"), takenFrom(names));
    EXPECT_EQ(names, (QStringList{"sEdit1", "sEdit2", "sEdit3"}));
}

TEST(DesignerAlgorithms, SnapToGrid)
{
    const struct {
        int value, step, expected;
    } cases[] = {{21, 8, 24}, {19, 8, 16}, {20, 8, 24}, {-3, 8, 0}, {-5, 8, -8}, {13, 1, 13}, {13, 0, 13}, {13, -4, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(snapToGrid(c.value, c.step), c.expected) << c.value << "/" << c.step;
}

TEST(DesignerAlgorithms, Alignment)
{
    const QSize parent(400, 300);
    // In the first case, Space keeps the outer rectangles (x 10 and 300) and spreads the inner
    // one: span 10..350 is 340, widths total 150, each gap is 95, so the middle one lands at
    // 10+50+95=155. When the widths exceed the span, nothing moves. For centres, 45-31/2 gives 30
    // and 40-11/2 gives 35. In the window-centred case the second rectangle keeps its offset of 50
    // and 60 from the reference.
    const struct {
        const char* what;
        QList<QRect> in;
        HAlign h;
        VAlign v;
        QList<QRect> out;
    } cases[] = {
        {"equal spacing of three buttons",
         {{100, 5, 50, 25}, {10, 5, 50, 25}, {300, 5, 50, 25}}, HAlign::Space, VAlign::Top,
         {{155, 5, 50, 25}, {10, 5, 50, 25}, {300, 5, 50, 25}}},
        {"no gap left: nothing moves",
         {{0, 0, 100, 10}, {50, 0, 100, 10}}, HAlign::Space, VAlign::None, {{0, 0, 100, 10}, {50, 0, 100, 10}}},
        {"vertical spacing, horizontal choice ignored",
         {{0, 0, 10, 20}, {30, 100, 10, 20}, {60, 31, 10, 20}}, HAlign::Left, VAlign::Space,
         {{0, 0, 10, 20}, {30, 100, 10, 20}, {60, 50, 10, 20}}},
        {"one control spaces nothing", {{7, 7, 10, 10}}, HAlign::Space, VAlign::None, {{7, 7, 10, 10}}},
        {"left sides and tops",
         {{20, 30, 50, 20}, {70, 90, 30, 10}}, HAlign::Left, VAlign::Top, {{20, 30, 50, 20}, {20, 30, 30, 10}}},
        {"centres",
         {{20, 30, 50, 20}, {70, 90, 31, 11}}, HAlign::Center, VAlign::Center, {{20, 30, 50, 20}, {30, 35, 31, 11}}},
        {"right sides and bottoms",
         {{20, 30, 50, 20}, {70, 90, 30, 10}}, HAlign::Right, VAlign::Bottom, {{20, 30, 50, 20}, {40, 40, 30, 10}}},
        {"centred in the window: the reference centred, the others keep their distance",
         {{20, 30, 50, 20}, {70, 90, 30, 10}}, HAlign::CenterInWindow, VAlign::CenterInWindow,
         {{174, 139, 50, 20}, {224, 199, 30, 10}}},
        {"centred in a narrow parent moves left (division toward zero)",
         {{20, 0, 50, 20}}, HAlign::CenterInWindow, VAlign::None, {{-25, 0, 50, 20}}},
        {"no change", {{1, 2, 3, 4}}, HAlign::None, VAlign::None, {{1, 2, 3, 4}}},
    };
    for (const auto& c : cases) {
        // The parent size is chosen by the case description: the "narrow" case gets 0x0, so the
        // single 50-wide rectangle goes to -25.
        const QSize p = QString::fromLatin1(c.what).contains(QLatin1String("narrow")) ? QSize(0, 0) : parent;
        EXPECT_EQ(alignRects(c.in, c.h, c.v, p), c.out) << c.what;
    }
}

TEST(DesignerAlgorithms, TabOrderListIsSortedByTabOrderWithoutTheDigits)
{
    const QList<TabControl> controls{{"ED_Ort", "TsEdit", 2}, {"ED_Name", "TsEdit", 0}, {"BT_OK", "TButton", 1}};
    // Entries read "name: class" and are ordered by the tab-order field, not by list order.
    EXPECT_EQ(tabOrderList(controls), (QStringList{"ED_Name: TsEdit", "BT_OK: TButton", "ED_Ort: TsEdit"}));
}

TEST(DesignerAlgorithms, TabOrderAssignments)
{
    const struct {
        const char* entry;
        const char* name;
    } names[] = {{"ED_Name: TsEdit", "ED_Name"}, {":TsEdit", ":TsEdit"}, {"ohne", "ohne"}, {"A:B:C", "A"}};
    // The name is the text before the first colon, or the whole entry if it has none. ":TsEdit"
    // stays whole, so an empty name before the colon is not taken.
    for (const auto& n : names)
        EXPECT_EQ(tabOrderEntryName(QString::fromLatin1(n.entry)), QString::fromLatin1(n.name)) << n.entry;

    // Moving the last entry to the top gives it tab order 0; an unknown name keeps its place but is skipped.
    const QStringList entries{"ED_Ort: TsEdit", "ED_Name: TsEdit", "Weg: TEdit", "BT_OK: TButton"};
    // The predicate says which names exist, and "Weg" is rejected. BT_OK still gets 3, its index
    // in the list, so the tab order follows list position, not the count of accepted names.
    const auto result = tabOrderAssignments(entries, [](const QString& n) { return n != QLatin1String("Weg"); });
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].name, "ED_Ort");
    EXPECT_EQ(result[0].tabOrder, 0);
    EXPECT_EQ(result[1].name, "ED_Name");
    EXPECT_EQ(result[1].tabOrder, 1);
    EXPECT_EQ(result[2].name, "BT_OK");
    EXPECT_EQ(result[2].tabOrder, 3);
}
