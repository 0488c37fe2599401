/*
 * Checks carryOverCopy by choice position for every step. The last choice and any index past it
 * copy nothing. Every other choice selects the given month range without period 13. The APLAN
 * statistic copy is also checked for its cost types and key fields.
 */
#include "postings/closing/CarryOver.h"

#include <gtest/gtest.h>

using namespace vamo::postings::closing;

TEST(CarryOver, ChoicesByPosition)
{
    const CarryOverStep steps[] = {CarryOverStep::Leistung, CarryOverStep::Plan, CarryOverStep::APlan,
                                   CarryOverStep::Abgrenzung};
    for (CarryOverStep step : steps) {
        // last is the index of the final choice, the one that copies nothing.
        const int last = int(carryOverChoices(step).size()) - 1;
        // The last item and anything past it copy nothing.
        EXPECT_TRUE(carryOverCopy(step, last, 202407, 202506).select.isEmpty());
        // last + 3 is past the list and still yields the "no carry-over" line.
        EXPECT_EQ(carryOverCopy(step, last + 3, 202407, 202506).line, QStringLiteral("Keine Übernahme."));
        for (int i = 0; i < last; ++i) {
            const CarryOverCopy copy = carryOverCopy(step, i, 202407, 202506);
            EXPECT_TRUE(copy.select.contains(QStringLiteral("monat >= 202407 and monat <= 202506")));
            EXPECT_TRUE(copy.select.contains(QStringLiteral("mod(monat, 100) <> 13")));
        }
    }
    const CarryOverCopy stat = carryOverCopy(CarryOverStep::APlan, 2, 202401, 202412);
    EXPECT_TRUE(stat.select.contains(QStringLiteral("\"APLAN\" as kostendef")));
    EXPECT_TRUE(stat.select.contains(QStringLiteral("kostendef = \"STAT\"")));
    // These key fields identify a K_AUTOBUCH row when the APLAN statistic copy is written.
    EXPECT_EQ(stat.keyFields, QStringLiteral("KOARTNR;KTNR;MONAT;KOSTENDEF;JOURNALNR;POSNR"));
}
