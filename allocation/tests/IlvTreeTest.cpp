// The calculation tree of the allocation form without a display: folding, levels, ticking, keys, children calls.
#include "allocation/ilv/IlvTree.h"
#include "framework/data/MemTable.h"

#include <gtest/gtest.h>

using namespace vamo::allocation;

namespace {

IlvRow row(const char* owner, const char* parent, const char* funktion = "", const char* nr = "",
           const char* keyval = "", const char* detail = "0")
{
    IlvRow r;
    r.owner = QString::fromLatin1(owner);
    r.parent = QString::fromLatin1(parent);
    r.funktion = QString::fromLatin1(funktion);
    r.nr = QString::fromLatin1(nr);
    r.keyval = QString::fromLatin1(keyval);
    r.detailInfo = QString::fromLatin1(detail);
    r.kalknr = 1;
    return r;
}

// A calculation with a kind row, two assignment rows with their detail lines, and a second kind row.
std::vector<IlvRow> sample()
{
    return {row("C1", "0", "Muster", "1"),
            row("VK1", "C1", "Verteilung"),
            row("VK1Z10", "VK1", "Kst. 100", "1", "verrtabnr=10"),
            row("VK1Z10I", "VK1Z10", "Kostenart 4100", "Energie", "verrtabnr=10", "1"),
            row("VK1Z11", "VK1", "Kst. 100", "2", "verrtabnr=11"),
            row("VK1Z11I", "VK1Z11", "Kostenart 4000", "Loehne", "verrtabnr=11", "1"),
            row("UK1", "C1", "Umlage")};
}

QString ticks(const std::vector<IlvRow>& rows)
{
    QString out;
    for (const IlvRow& r : rows)
        out += r.kzberech == QLatin1String("1") ? QLatin1Char('x') : QLatin1Char('.');
    return out;
}

} // namespace

TEST(IlvTree, FoldingGivesTheDetailTextToTheRowBefore)
{
    const auto folded = foldDetailRows(sample());
    ASSERT_EQ(5u, folded.size());
    EXPECT_EQ("4100 Energie", folded[2].bezeichner.toStdString());
    EXPECT_EQ("4000 Loehne", folded[3].bezeichner.toStdString());
    // The first row is never folded, even when flagged.
    auto rows = sample();
    rows[0].detailInfo = QStringLiteral("1");
    EXPECT_EQ(5u, foldDetailRows(rows).size());
}

TEST(IlvTree, LevelsComeFromOwnerAndParent)
{
    const auto rows = sample();
    const int expected[] = {1, 2, 3, 4, 3, 4, 2};
    for (int i = 0; i < int(rows.size()); ++i)
        EXPECT_EQ(expected[i], ilvLevel(rows, i)) << rows[size_t(i)].owner.toStdString();
}

TEST(IlvTree, TickingFollowsTheLevels)
{
    struct Case {
        int index;
        const char* before;
        const char* after;
    } cases[] = {
        {0, ".......", "xxxxxxx"}, // a calculation ticks everything below it
        {0, "xxxxxxx", "......."}, // and unticks it
        {1, ".......", "xxxxxx."}, // a kind row its rows and its calculation
        {2, ".......", "xxx...."}, // an assignment row itself and its ancestors
        {2, "xxxxxxx", "xx.xxxx"}, // unticking never touches ancestors or children
        {3, ".......", "...x..."}, // deeper rows change alone
    };
    for (const Case& c : cases) {
        auto rows = sample();
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].kzberech = c.before[i] == 'x' ? QStringLiteral("1") : QString();
        toggleSelection(rows, c.index);
        EXPECT_EQ(c.after, ticks(rows).toStdString()) << c.index << " " << c.before;
    }
}

TEST(IlvTree, DescendantsByAncestryNotByText)
{
    auto rows = sample();
    rows.push_back(row("VK1Z1", "VK1", "Kst. 9", "3", "verrtabnr=1"));
    rows.push_back(row("VK1Z10X", "VK1", "Kst. 8", "4", "verrtabnr=10")); // its parent does not contain VK1Z10
    EXPECT_TRUE(isDescendantOf(rows, 3, 2));
    EXPECT_FALSE(isDescendantOf(rows, 4, 2));
    EXPECT_FALSE(isDescendantOf(rows, 8, 2));
    EXPECT_FALSE(isDescendantOf(rows, 2, 7)); // "VK1Z10" contains "VK1Z1" but is no child of it
}

TEST(IlvTree, KeyvalIsReadStrictly)
{
    EXPECT_EQ(17, verrtabnrOf(QStringLiteral("verrtabnr=17")).value_or(-1));
    EXPECT_EQ(17, verrtabnrOf(QStringLiteral("VERRTABNR=17")).value_or(-1));
    for (const char* bad : {"", "verrtabnr=", "verrtabnr=1 or 1=1", "verrechnr=5", "verrtabnr=-3", "verrtabnr=1;2"})
        EXPECT_FALSE(verrtabnrOf(QString::fromLatin1(bad))) << bad;
}

TEST(IlvTree, ChildrenProcedureByKindAndSubKind)
{
    struct Case {
        const char* kind;
        const char* sub;
        const char* procedure;
    } cases[] = {
        {"Z", "P", "brq_vamo_load_ilv_zuschlag"}, {"A", "", "brq_vamo_load_ilv_abgrenz"},
        {"A", "2", "brq_vamo_load_ilv_abgrenz"},  {"R", "F", "BRQ_VA_LOAD_ILV_VERRECH"},
        {"V", "F", "brq_vamo_load_ilv_verteil"},  {"U", "P", "brq_vamo_load_ilv_verteil"},
        {"V", "L", "brq_vamo_load_ilv_leistung"}, {"U", "T", "brq_vamo_load_ilv_leistung"},
        {"V", "B", "brq_vamo_load_ilv_refber"},   {"U", "K", "brq_vamo_load_ilv_reftab"},
        {"V", "", ""},                             {"V", "X", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.procedure,
                  childrenCall(QString::fromLatin1(c.kind), QString::fromLatin1(c.sub)).procedure.toStdString())
            << c.kind << c.sub;
    const ChildrenCall verteil = childrenCall(QStringLiteral("V"), QStringLiteral("F"));
    EXPECT_EQ("kzverteil,verteilnr,kalknr,parent,keyval,vonmonat,bismonat,bedienernr",
              verteil.parameters.join(QLatin1Char(',')).toStdString());
    EXPECT_TRUE(childrenCallText(verteil).contains(QLatin1String("from brq_vamo_load_ilv_verteil(:kzverteil,")));
}

TEST(IlvTree, RowsGoIntoATreeTableAndBack)
{
    TMemTable table;
    defineIlvFields(table);
    appendIlvRows(table, sample());
    table.SetTreeMode(true);
    // Collapsed rows hide their children from the view, yet every record is read.
    EXPECT_EQ(7u, readIlvRows(table).size());
    EXPECT_EQ("VK1Z10I", readIlvRows(table)[3].owner.toStdString());
    table.First();
    EXPECT_TRUE(table.TreeNodeHasChildren());
}
