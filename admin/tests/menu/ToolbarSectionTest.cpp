/*
 * Checks how the toolbar section is written. replaceToolbarSection removes any existing
 * [SYMBOLLEISTE] section from the menu lines and appends a new one, numbered from 1 with one line
 * per row. ToolbarLine::parse reads those lines back.
 */
#include "admin/menu/MenuBuild.h"
#include "admin/menu/ToolbarSection.h"

#include <gtest/gtest.h>

using namespace vamo::menu;

namespace {

// Three buttons with different symbols, a separator with neither caption nor command, and a shell
// button with symbol 7.
const QList<ToolbarRow> kFiveRows{
    {ToolbarRow::Button, "Kostenstellen", "TKKostenstellen||||", 4},
    {ToolbarRow::Button, "&Buchen", "TFKBuchen||||", 0},
    {ToolbarRow::Button, "Verrechnung", "TFILVerrechnung||||", -1},
    {ToolbarRow::Separator, {}, {}, -1},
    {ToolbarRow::Button, "Rechner", "shellexecute|open|Calc.exe||", 7},
};

} // namespace

TEST(ToolbarSection, ThreeButtonsASeparatorAndAnUnboundButtonGiveFiveNumberedLines)
{
    // Each line is number=0, quoted caption, quoted command, symbol; a separator writes "-", an
    // empty command and an empty symbol.
    const QStringList out = replaceToolbarSection({"[MENUE]", "1=0,\"&Firma\",\"||||\",,0,\"\",-1"}, kFiveRows);
    EXPECT_EQ(out, (QStringList{"[MENUE]", "1=0,\"&Firma\",\"||||\",,0,\"\",-1", "[SYMBOLLEISTE]",
                                "1=0,\"Kostenstellen\",\"TKKostenstellen||||\",4", "2=0,\"&Buchen\",\"TFKBuchen||||\",0",
                                "3=0,\"Verrechnung\",\"TFILVerrechnung||||\",-1", "4=0,\"-\",\"\",",
                                "5=0,\"Rechner\",\"shellexecute|open|Calc.exe||\",7"}));
    // A row with default fields still writes an empty caption, an empty command and an empty
    // symbol.
    EXPECT_EQ(toolbarLineText(9, {}), "9=0,\"\",\"\",");
    // The reader takes the lines back as written.
    EXPECT_TRUE(ToolbarLine::parse(out[6]).isSeparator());
    EXPECT_EQ(ToolbarLine::parse(out[4]).command, "TFKBuchen||||");
    EXPECT_EQ(ToolbarLine::parse(out[3]).symbol, 4);
}

TEST(ToolbarSection, SavingAgainReplacesTheSectionAndKeepsTheSectionsAfterIt)
{
    // The old section, whatever the case of its header, is removed together with its trailing
    // blank line; the sections after it move up and the new section goes last.
    const QStringList first = replaceToolbarSection({"[MENUE]", "[symbolleiste]", "1=0,\"Alt\",\"X||||\",1", "",
                                                     "[RECHTE]", "TKBUCHEN=2"},
                                                    {kFiveRows[0]});
    EXPECT_EQ(first, (QStringList{"[MENUE]", "[RECHTE]", "TKBUCHEN=2", "[SYMBOLLEISTE]",
                                  "1=0,\"Kostenstellen\",\"TKKostenstellen||||\",4"}));
    // A second save finds the section it wrote, now sitting before [EXTRA], and moves it to the
    // end again.
    const QStringList second = replaceToolbarSection(first + QStringList{"[EXTRA]", "A=1"}, {kFiveRows[3]});
    EXPECT_EQ(second, (QStringList{"[MENUE]", "[RECHTE]", "TKBUCHEN=2", "[EXTRA]", "A=1", "[SYMBOLLEISTE]", "1=0,\"-\",\"\","}));
}
