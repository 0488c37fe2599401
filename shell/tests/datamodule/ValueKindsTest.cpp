/*
 * Tests the plain text functions for value columns and program codes, and the round trip of grid
 * column layouts through Key=Value lines. ValueColumnExpr and PlanColumnExprs build select
 * expressions over alias b from a prefix and a kind number. Kinds 19 and 20, and plan kind 3,
 * combine two expressions as a sum or a difference; kinds outside the handled range give empty
 * results. GridLayoutLines writes columns under a prefix made by GridLayoutPrefix, and
 * ApplyGridLayoutLines reorders and restyles other columns from those lines. MergeGridLayoutLines
 * folds the lines into a stored list without dropping lines it does not write.
 */
#include "shell/datamodule/GridLayoutKeys.h"
#include "shell/datamodule/ValueKinds.h"

#include <gtest/gtest.h>

using namespace vamo::datamodule;
using vamo::grid::TColumnEh;

TEST(ValueKinds, ColumnExpressionsAndCaptions)
{
    // Kind 1 with no prefix gives b.ISTGES; with prefix X, kind 18 gives b.XSTATVAR, so the prefix
    // goes between "b." and the column name.
    EXPECT_EQ(ValueColumnExpr({}, 1, {}, {}), QStringLiteral("b.ISTGES"));
    EXPECT_EQ(ValueColumnExpr(QStringLiteral("X"), 18, {}, {}), QStringLiteral("b.XSTATVAR"));
    // Kinds 19 and 20 take the two given expressions as they are and wrap their sum or difference
    // in spaced parentheses.
    EXPECT_EQ(ValueColumnExpr({}, 19, QStringLiteral("b.ISTGES"), QStringLiteral("b.PLANGES")),
              QStringLiteral(" (b.ISTGES + b.PLANGES) "));
    EXPECT_EQ(ValueColumnExpr({}, 20, QStringLiteral("b.ISTGES"), QStringLiteral("b.PLANGES")),
              QStringLiteral(" (b.ISTGES - b.PLANGES) "));
    // Kinds 0 and 21 lie outside the handled range and yield empty text.
    EXPECT_EQ(ValueColumnExpr({}, 0, {}, {}), QString());
    EXPECT_EQ(ValueColumnExpr({}, 21, {}, {}), QString());
    EXPECT_EQ(ValueColumnCaption(10, 0, 0), QStringLiteral("A-Plan ges."));
    // Caption 19 puts "Sum." before the captions of kinds 1 and 4; caption 20 puts "Abw." before
    // the captions of kinds 2 and 17.
    EXPECT_EQ(ValueColumnCaption(19, 1, 4), QStringLiteral("Sum. Ist ges. / Plan ges."));
    EXPECT_EQ(ValueColumnCaption(20, 2, 17), QStringLiteral("Abw. Ist fix / Stat. fix"));
    EXPECT_EQ(ValueColumnCaption(99, 1, 2), QString());
    // Plan kind 3 fills a, b and c with plan, actual and plan minus actual; kind 4 leaves all
    // three empty.
    EXPECT_EQ(PlanColumnExprs({}, 3),
              (PlanColumns{QStringLiteral("b.PLANGES"), QStringLiteral("b.ISTGES"),
                           QStringLiteral(" (b.PLANGES - b.ISTGES) ")}));
    EXPECT_EQ(PlanColumnExprs(QStringLiteral("P"), 2).a, QStringLiteral("b.PAPLANVAR"));
    EXPECT_EQ(PlanColumnExprs({}, 4), PlanColumns{});
    EXPECT_EQ(PlanColumnCaptions(1).c, QStringLiteral("Plan ges."));
    EXPECT_EQ(PlanColumnCaptions(3).c, QStringLiteral("Abw."));
}

TEST(ValueKinds, ProgramCodes)
{
    EXPECT_EQ(ProgramCodeText(QStringLiteral("morva")), QStringLiteral("Finanzbuchhaltung"));
    EXPECT_EQ(ProgramCodeText(QStringLiteral("TESKA")), QStringLiteral("Anlagenbuchhaltung"));
    EXPECT_EQ(ProgramCodeText(QStringLiteral("VAMO")), QStringLiteral("Kostenrechnung"));
    EXPECT_EQ(ProgramCodeText(QStringLiteral("OTHER")), QString());
}

namespace {

// Three columns: KTNR with a caption and width 80, BETRAG hidden and formatted, and RKZABSCHL with
// only its name set.
std::vector<TColumnEh> columns()
{
    std::vector<TColumnEh> cols(3);
    cols[0].FieldName = QStringLiteral("KTNR");
    cols[0].Title.Caption = QStringLiteral("Konto");
    cols[0].Width = 80;
    cols[1].FieldName = QStringLiteral("BETRAG");
    cols[1].DisplayFormat = QStringLiteral("#,##0.00");
    cols[1].Visible = false;
    cols[2].FieldName = QStringLiteral("RKZABSCHL");
    return cols;
}

} // namespace

TEST(GridLayoutKeys, RoundTripKeepsHiddenColumnsWidthsAndOtherLines)
{
    const QString p = GridLayoutPrefix(QStringLiteral("FBuch"), QStringLiteral("Grid1"));
    const QStringList keys = GridLayoutLines(columns(), p);
    // Names are numbered from 0: Name1 holds BETRAG, the second column.
    EXPECT_TRUE(keys.contains(QStringLiteral("FBuch.Grid1.Name1=BETRAG")));
    EXPECT_TRUE(keys.contains(QStringLiteral("FBuch.Grid1.BETRAG.Visible=0")));
    EXPECT_FALSE(keys.contains(QStringLiteral("FBuch.Grid1.BETRAG.Caption="))); // empty values are not stored

    // The fresh columns come in another order and spell betrag in lower case; applying the lines
    // must restore the stored order and spelling.
    std::vector<TColumnEh> fresh(3);
    fresh[0].FieldName = QStringLiteral("betrag");
    fresh[0].Title.Caption = QStringLiteral("alt");
    fresh[1].FieldName = QStringLiteral("KTNR");
    fresh[2].FieldName = QStringLiteral("RKZABSCHL");
    ASSERT_TRUE(ApplyGridLayoutLines(fresh, keys, p));
    EXPECT_EQ(fresh[0].FieldName, QStringLiteral("BETRAG")); // order kept, name as stored
    EXPECT_FALSE(fresh[0].Visible);
    EXPECT_EQ(fresh[0].Title.Caption, QString()); // a missing caption empties the title
    EXPECT_EQ(fresh[0].DisplayFormat, QStringLiteral("#,##0.00"));
    EXPECT_EQ(fresh[1].Width, 80);
    EXPECT_EQ(fresh[1].Title.Caption, QStringLiteral("Konto"));
    EXPECT_EQ(fresh[2].KeyList, (QStringList{QStringLiteral(" "), QStringLiteral("A")}));

    // Merging keeps the unrelated line first and keeps a Name3 line under the prefix, although
    // three columns only write Name0 to Name2.
    QStringList stored{QStringLiteral("Sonst=1"), QStringLiteral("FBuch.Grid1.Name3=ALT")};
    stored = MergeGridLayoutLines(stored, columns(), p);
    EXPECT_EQ(stored.first(), QStringLiteral("Sonst=1"));
    EXPECT_TRUE(stored.contains(QStringLiteral("FBuch.Grid1.Name3=ALT")));
}

// These lines have no Name0, so apply returns false and leaves KTNR at width 80 instead of 5.
TEST(GridLayoutKeys, LayoutWithoutFirstNameIsIgnored)
{
    std::vector<TColumnEh> cols = columns();
    const QStringList keys{QStringLiteral("F.G.Name1=KTNR"), QStringLiteral("F.G.KTNR.Width=5")};
    EXPECT_FALSE(ApplyGridLayoutLines(cols, keys, QStringLiteral("F.G")));
    EXPECT_EQ(cols[0].Width, 80);
}
