#include "converter/steps/ValueStepSupport.h"
#include "framework/core/Errors.h"

#include <gtest/gtest.h>

using namespace vamo::converter;

namespace {

struct Added {
    QVariantList key;
    double fix, var;
    QVariantList others;
};

std::vector<QVariantList> written(const SummedLines& lines)
{
    std::vector<QVariantList> rows;
    lines.forEach([&](const QVariantList& values) { rows.push_back(values); });
    return rows;
}

} // namespace

// Lines found through their group and item sum as lines found through their whole key: the same rows, in the
// order their keys first came, whatever order the groups come in and whatever type a number has.
TEST(stepsSummedLines, LinesFoundThroughTheirGroupSumAsThroughTheirWholeKey)
{
    const QString k1 = QStringLiteral("K100"), k2 = QStringLiteral("K200"), plan = QStringLiteral("PLAN");
    const std::vector<Added> added = {
        {{k1, 4000.0, 200407, plan}, 1, 2, {}},
        {{k1, 4000.0, 200408, plan}, 3, 4, {}},
        {{k2, 4000.0, 200407, plan}, 5, 6, {}},
        {{k1, 4000, 200407, plan}, 10, 20, {}},      // an int meets the double: first line
        {{k1, 4000.0, 200408.0, plan}, 30, 40, {}},  // a double month meets the int: second line
        {{k1, 4000.0, 200408, QStringLiteral("IST")}, 7, 8, {}},
        {{k2, 4000.0, 200407, plan}, 50, 60, {}},    // back to an earlier group
        {{k1, 4001.0, 200407, plan}, 9, 9, {}},
        {{k1, 4000.0, 200409, plan}, 11, 12, {}},    // a new item of an earlier group comes last
    };
    SummedLines byItem({"KTNR", "KOARTNR", "MONAT", "KOSTENDEF"}, {"FIX", "VAR"}, {}, QStringLiteral("MONAT"));
    SummedLines byKey({"KTNR", "KOARTNR", "MONAT", "KOSTENDEF"}, {"FIX", "VAR"});
    for (const Added& a : added) {
        byItem.add(a.key, {a.fix, a.var}, a.others);
        byKey.add(a.key, {a.fix, a.var}, a.others);
    }
    const std::vector<QVariantList> expected = {
        {k1, 4000.0, 200407, plan, 11.0, 22.0},
        {k1, 4000.0, 200408, plan, 33.0, 44.0},
        {k2, 4000.0, 200407, plan, 55.0, 66.0},
        {k1, 4000.0, 200408, QStringLiteral("IST"), 7.0, 8.0},
        {k1, 4001.0, 200407, plan, 9.0, 9.0},
        {k1, 4000.0, 200409, plan, 11.0, 12.0},
    };
    EXPECT_EQ(written(byItem), expected);
    EXPECT_EQ(written(byKey), expected);
}

TEST(stepsSummedLines, OtherValuesOfTheLastLineAreKept)
{
    SummedLines lines({"KTNR", "MONAT"}, {"PLAN"}, {"VON"}, QStringLiteral("MONAT"));
    lines.add({"K1", 1}, {1.0}, {3});
    lines.add({"K1", 2}, {2.0}, {4});
    lines.add({"K1", 1}, {5.0}, {7});
    lines.add({"K1", 2}, {1.0});
    const std::vector<QVariantList> expected = {{"K1", 1, 6.0, 7}, {"K1", 2, 3.0, 4}};
    EXPECT_EQ(written(lines), expected);
    EXPECT_THROW(SummedLines({"KTNR"}, {"PLAN"}, {}, QStringLiteral("MONAT")), EVamo);
}
