// The rules of the line form without database or display.
#include "allocation/bab/BabRules.h"

#include <gtest/gtest.h>

using namespace vamo::allocation::bab;

// listNumberOf reads the text before the first blank of a list-combo entry and gives a number only
// when that text is a plain non-negative integer. Anything else gives std::nullopt, so callers
// must handle an empty optional. lineLookupFilter and lineNameSql then build their filter from
// that number.
TEST(BabRules, TheListNumberIsACheckedIntegerBeforeTheBlank)
{
    // Per case: "12 Kalk" gives 12. A semicolon or quote before the blank, a sign, a leading
    // letter, or empty text each give no number. The bound lies between 9999, which is accepted,
    // and 12345, which is refused.
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1 Kostenarten-BAB", 1}, {"12 Kalk", 12}, {"9999 X", 9999}, {"", std::nullopt}, {"1;drop X", std::nullopt},
        {"1\" or 1=1 x", std::nullopt}, {"12345 X", std::nullopt}, {"-1 X", std::nullopt}, {"x1 Y", std::nullopt}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(listNumberOf(QString::fromLatin1(text)), expected) << text;
    EXPECT_EQ(lineLookupFilter(7), QStringLiteral("listennr=\"7\""));
    // The statement carries the same quoted filter as lineLookupFilter. The line number stays the
    // bound parameter :feldname, not text.
    EXPECT_EQ(lineNameSql(7), QStringLiteral("select BEZEICH ausgabe from K_BAB where listennr=\"7\"  and BABNR = :feldname"));
}

// LineEnabling is compared as five booleans in declaration order. Levels "0", "2" and "*" set only
// the fifth, whatever the flag. Level "1" with "N" adds the second. Level "1" with "J" sets the
// first three and clears the fifth. "P" sets only the fourth.
TEST(BabRules, EnablingByLevelAndSurchargeFlag)
{
    struct Case {
        const char* level;
        const char* surcharge;
        LineEnabling expected;
    } cases[] = {
        {"0", "N", {false, false, false, false, true}}, {"1", "N", {false, true, false, false, true}},
        {"1", "J", {true, true, true, false, false}},   {"2", "J", {false, false, false, false, true}},
        {"P", "N", {false, false, false, true, false}}, {"*", "J", {false, false, false, false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lineEnabling(QLatin1String(c.level), QLatin1String(c.surcharge)), c.expected) << c.level << c.surcharge;
}

// Level "2" and level "P" grey both tabs, even with flag "J". With flag "N", tab 3 is always grey.
// With "J" and level "1", tab 3 turns green only in the case whose last field is 10.
TEST(BabRules, TabColoursByLevelSurchargeAndListKind)
{
    struct Case {
        LineTabState s;
        TabColour tab2, tab3;
    } cases[] = {
        {{"2", "N", false, true, false, 0}, TabColour::Grey, TabColour::Grey},
        {{"1", "N", false, true, false, 0}, TabColour::Green, TabColour::Grey},
        {{"1", "N", false, false, true, 0}, TabColour::Normal, TabColour::Grey},
        {{"1", "N", true, true, false, 0}, TabColour::Normal, TabColour::Grey},
        {{"1", "J", true, false, true, 0}, TabColour::Green, TabColour::Normal},
        {{"1", "J", false, false, false, 10}, TabColour::Normal, TabColour::Green},
        {{"P", "J", true, false, true, 10}, TabColour::Grey, TabColour::Grey},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineTabColour(2, c.s), c.tab2) << c.s.level.toStdString() << c.s.kind2;
        EXPECT_EQ(lineTabColour(3, c.s), c.tab3) << c.s.level.toStdString() << c.s.surchargeBase;
        // Tab 1 keeps the normal colour in every state listed.
        EXPECT_EQ(lineTabColour(1, c.s), TabColour::Normal);
    }
}

TEST(BabRules, SeparatorsLevelsAndReportNames)
{
    for (const char* s : {"*", "+", "-", "_", "="}) {
        const QString text = separatorText(QLatin1String(s));
        // A length of 500 together with 500 matches means the text holds that one character and
        // nothing else.
        EXPECT_EQ(text.size(), 500);
        EXPECT_EQ(text.count(QLatin1Char(s[0])), 500);
    }
    // A level that is not a separator character gives empty text. Level "P" likewise has no list
    // text.
    EXPECT_TRUE(separatorText(QStringLiteral("1")).isEmpty());
    EXPECT_EQ(levelListText(QStringLiteral("1")), QStringLiteral("1 Koart-Summe"));
    EXPECT_EQ(levelListText(QStringLiteral("0")), QStringLiteral("0 Leerzeile"));
    EXPECT_EQ(levelListText(QStringLiteral("4")), QStringLiteral("4 Zeilensumme"));
    EXPECT_EQ(levelListText(QStringLiteral("=")), QStringLiteral("= optisches Zeichen"));
    EXPECT_TRUE(levelListText(QStringLiteral("P")).isEmpty());
    // The "&" of "&BAB" does not reach the pattern. The flag alone switches to the "Kalkulation"
    // pattern.
    EXPECT_EQ(lineReportName(QStringLiteral("&BAB"), false), QStringLiteral("KBAB*.fr4"));
    EXPECT_EQ(lineReportName(QStringLiteral("BAB"), true), QStringLiteral("KBAB Kalkulation*.fr4"));
}
