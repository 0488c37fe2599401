/*
 * Tests the lookup list helpers: parsing start keys typed by a field lookup, building a reply from
 * a row, merging a condition and order into a select, turning search words into a where clause
 * with bound patterns, and placing the popup in a work area. Each test feeds fixed input and
 * compares exact output.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/lookup/LookupList.h"

#include <gtest/gtest.h>

using namespace vamo::lookup;

namespace {

// The four fields each carry a type, so a key's text is converted by the type of its field.
const std::vector<ListField> kFields{{"KSTNR", ftFloat}, {"NR", ftInteger}, {"NAME", ftString}, {"AB", ftDate}};

// Matches case-insensitively, so "kstnr" in the key text resolves to KSTNR.
std::optional<ListField> find(const QString& name)
{
    for (const ListField& f : kFields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return std::nullopt;
}

} // namespace

TEST(LookupList, StartKeysKeepOnlyFieldsOfTheSelectConvertedByType)
{
    // FREMD is no field of kFields and is dropped; "4711,5" reads the comma as a decimal point,
    // and "01.02.2024" is day first, giving 1 February.
    const StartKeys keys = startKeysOf("kstnr=4711,5\r\nFREMD=1\r\nNR=12abc\r\nname=Müller\r\nAB=01.02.2024", find);
    EXPECT_EQ(keys.fields, QStringList({"KSTNR", "NR", "NAME", "AB"}));
    ASSERT_EQ(keys.values.size(), 4);
    EXPECT_DOUBLE_EQ(keys.values[0].toDouble(), 4711.5);
    EXPECT_EQ(keys.values[1].toInt(), 12); // the tolerant parse takes the valid leading part
    EXPECT_EQ(keys.values[2].toString(), "Müller");
    EXPECT_EQ(keys.values[3].toDateTime().date(), QDate(2024, 2, 1));
    // Empty text, or text naming only unknown fields, yields empty keys.
    EXPECT_TRUE(startKeysOf("", find).empty());
    EXPECT_TRUE(startKeysOf("X=1", find).empty());
}

TEST(LookupList, ReplyMapsFieldsAndPassesOtherLinesThrough)
{
    // KSTNR matches in any case, NAME only exactly; TEXT gets nullopt and its line passes through
    // as written.
    const auto row = [](const QString& field) -> std::optional<QString> {
        if (field.compare("KSTNR", Qt::CaseInsensitive) == 0)
            return QStringLiteral("4711");
        if (field == "NAME")
            return QStringLiteral("Zeile 1\r\nO'Neil \"B\"");
        return std::nullopt;
    };
    const QString reply = replyOf("KSTNR=KSTNR\r\nTEXT=Fest\r\nBEZ=NAME", row);
    EXPECT_EQ(sTextValue(reply, "KSTNR"), "4711");
    EXPECT_EQ(sTextValue(reply, "TEXT"), "Fest");
    const QStringList lines = reply.split("\r\n");
    // The CR LF inside the NAME value is masked, so the reply still splits into exactly three
    // lines.
    ASSERT_EQ(lines.size(), 3); // the masked value stays on its line
    // mid(4) skips "BEZ=" to unmask only the value.
    EXPECT_EQ(sMaskSpecial(lines[2].mid(4), false), "Zeile 1\r\nO'Neil \"B\"");
    // The caller's ReturnValue arrives masked; so does the reply to it.
    EXPECT_EQ(replyOf(sMaskSpecial("BEZ=NAME", false), row), "BEZ=" + sMaskSpecial("Zeile 1\r\nO'Neil \"B\"", true));
}

TEST(LookupList, SelectKeepsItsOwnConditionAndTakesTheOrder)
{
    const QString base = "select KSTNR, NAME from KST where KZSPERREN <> 'J' order by NAME";
    // The select's own condition is wrapped in parentheses, so an added condition containing "or"
    // cannot widen it; an empty order keeps the select's order.
    EXPECT_EQ(listSelect(base, {}, {}), "select KSTNR, NAME from KST where (KZSPERREN <> 'J') order by NAME");
    EXPECT_EQ(listSelect(base, "(uppercase(NAME) like :W1)", "KSTNR"),
              "select KSTNR, NAME from KST where (KZSPERREN <> 'J') and ((uppercase(NAME) like :W1)) order by KSTNR");
    EXPECT_EQ(firstOrderField(base), "NAME");
    // The table alias and "desc" are dropped, and only the first of several order fields is
    // returned.
    EXPECT_EQ(firstOrderField("select * from KST k order by k.KSTNR desc, NAME"), "KSTNR");
    EXPECT_EQ(firstOrderField("select * from KST"), "");
}

TEST(LookupList, SearchWordsTable)
{
    // Resets formats to their defaults so number and date parsing here does not depend on earlier
    // tests.
    BasisDefs().formats() = Formats{};
    const std::vector<ListField> cols{{"NR", ftInteger}, {"KSTNR", ftFloat}, {"NAME", ftString}, {"AB", ftDate}};
    struct Case {
        const char* text;
        const char* where;
        QStringList patterns;
    };
    // "+10" gives the prefix pattern "10%" and is tried on all four columns; "mai" fits only NAME
    // and AB; "1.234,5" gets a second pattern without the thousands dot for the float column.
    const Case cases[] = {
        {"+10 mai",
         "(uppercase(NR) like :W1 or uppercase(FloatToStr(KSTNR)) like :W1F or uppercase(NAME) like :W1 or "
         "uppercase(DateTimeToStr(AB)) like :W1) and (uppercase(NAME) like :W2 or uppercase(DateTimeToStr(AB)) like :W2)",
         {"10%", "10%", "%MAI%"}},
        {"-999", "(uppercase(FloatToStr(KSTNR)) like :W1F or uppercase(NAME) like :W1 or uppercase(DateTimeToStr(AB)) like :W1)",
         {"%-999%", "%-999%"}},
        {"1.234,5", "(uppercase(FloatToStr(KSTNR)) like :W1F or uppercase(NAME) like :W1 or uppercase(DateTimeToStr(AB)) like :W1)",
         {"%1.234,5%", "%1234,5%"}},
        {"   ", "", {}},
    };
    for (const Case& c : cases) {
        const auto f = listSearch(QString::fromUtf8(c.text), cols);
        EXPECT_EQ(f.where.toStdString(), std::string(c.where)) << c.text;
        EXPECT_EQ(f.patterns, c.patterns) << c.text;
    }
    // Hostile words stay in the bound patterns; a word no column takes matches nothing.
    const std::vector<ListField> numbers{{"NR", ftInteger}};
    // Quotes, wildcards, a backslash and characters whose upper case differs, where 0xFF becomes
    // 0x178.
    const QString hostile = QStringLiteral("a\"b'c%_\\ ") + QChar(0xA6) + QChar(0xFF);
    const auto f = listSearch(hostile, {{"NAME", ftString}});
    EXPECT_FALSE(f.where.contains('"'));
    EXPECT_FALSE(f.where.contains('\''));
    EXPECT_EQ(f.patterns, QStringList({"%A\"B'C%_\\%", QStringLiteral("%") + QChar(0xA6) + QChar(0x178) + "%"}));
    // "(1=0)" matches no row when no column takes a word, or, as the next check shows, when a word
    // is too long.
    EXPECT_EQ(listSearch("mai", numbers).where, "(1=0)");
    EXPECT_EQ(listSearch("mai " + QString(300, 'x'), {{"NAME", ftString}}).where, "(1=0)");
    EXPECT_TRUE(listSearch(QString(253, 'x'), {{"NAME", ftString}}).where.contains(":W1"));
}

TEST(LookupList, PopupPlacementTable)
{
    const QRect area(0, 0, 1000, 700);
    struct Case {
        QPoint anchor;
        int controlHeight;
        QSize size;
        QRect expected;
    };
    // With height 20, an anchor at y 100 opens at y 121; at y 150 the popup is cut to 700 - 171 =
    // 529; at y 650 there is more room above, so it spans 0 to 650.
    const Case cases[] = {
        {{100, 100}, 20, {300, 200}, {100, 121, 300, 200}}, // below the control
        {{900, 100}, 20, {300, 200}, {700, 121, 300, 200}}, // moved left from the right edge
        {{100, 600}, 20, {300, 200}, {100, 400, 300, 200}}, // more room above: opens above
        {{100, 600}, 0, {300, 200}, {100, 400, 300, 200}},  // a point
        {{100, 150}, 20, {300, 600}, {100, 171, 300, 529}}, // more room below: cut at the bottom
        {{100, 100}, 20, {1200, 200}, {0, 121, 1000, 200}}, // narrowed to the work area
        {{100, 650}, 20, {300, 800}, {100, 0, 300, 650}},   // above, cut at the top
    };
    for (const Case& c : cases)
        EXPECT_EQ(popupGeometry(area, c.anchor, c.controlHeight, c.size), c.expected)
            << c.anchor.x() << "," << c.anchor.y() << " " << c.size.width() << "x" << c.size.height();
}
