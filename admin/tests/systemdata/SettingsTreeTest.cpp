/*
 * Tests SettingsTree, which turns SysTreeEntry lines and document ranges into setting rows,
 * applies stored "key=value" text to them, writes changed values back and derives each row's
 * parent and state image. The tree expands the placeholders #EPreis# and #EPreisLager# from the
 * ranges and fills the document-kind lists of Serien.Belegarten and Chargen.Belegarten. entry()
 * builds an input line from plain strings, and kRanges offers two "E" ranges with a code, one "E"
 * range without a code and one "V" range.
 */
#include "admin/systemdata/SettingsTree.h"

#include <gtest/gtest.h>

namespace vamo::systemdata {
namespace {

// The display name falls back to the field name when none is given, so most cases pass only a
// field and a level.
SysTreeEntry entry(const char* field, const char* level, const char* typ = "", const char* def = "",
                   const char* name = "")
{
    SysTreeEntry e;
    e.fieldName = QString::fromUtf8(field);
    e.level = QString::fromLatin1(level);
    e.typ = QString::fromLatin1(typ);
    e.defaultValue = QString::fromLatin1(def);
    e.name = QString::fromUtf8(*name ? name : field);
    return e;
}

// Each range is kind, code and name. The "E" range with an empty code shows how a range without a
// code is handled.
const std::vector<DocumentRange> kRanges{{"E", "BE", "Bestellung"},
                                         {"E", "FU", "Fremdumlage"},
                                         {"E", "", "ohne Kürzel"},
                                         {"V", "RE", "Rechnung"}};

QStringList fieldnames(const SettingsTree& t)
{
    QStringList out;
    // Rows come back in the order build() added them, so the index of each name is its row
    // position.
    for (const SettingRow& r : t.rows())
        out << r.fieldname;
    return out;
}

TEST(SystemdatenTree, SpecialNamesAreReplacedOrCompletedFromTheDocumentRanges)
{
    SettingsTree t;
    // "#epreis#" in lower case is still expanded. The Serien default "*" and the Chargen default
    // "x" are both replaced, as the expectations below show.
    t.build({entry("", "0", "", "", "Belege"), entry("#epreis#", "2"), entry("#EPreisLager#", "2"),
             entry("Serien.Belegarten", "1", "", "*"), entry("Chargen.Belegarten", "1", "", "x")},
            kRanges);
    EXPECT_EQ(fieldnames(t), (QStringList{"", "EPreis.E.BE", "EPreis.E.BE.Lager", "Serien.Belegarten",
                                          "Chargen.Belegarten"}));
    // The expanded price row takes its display name from the range ("Bestellung"), keeps level 2,
    // gets KalkEK as its default, and its help text names the range in angle brackets.
    const SettingRow& price = t.rows()[1];
    EXPECT_EQ(price.name, QStringLiteral("Bestellung"));
    EXPECT_EQ(price.level, 2);
    EXPECT_EQ(price.defaultValue, QStringLiteral("KalkEK"));
    EXPECT_EQ(price.listValues, QStringLiteral("DurchEK,KalkEK,GleitEK,LetzterEK"));
    EXPECT_EQ(price.hilfe, QStringLiteral("Reihenfolge der Preisfindung bei Einkaufsbelegen\r\naus <Bestellung>"));
    EXPECT_TRUE(t.rows()[2].hilfe.startsWith(QStringLiteral("Reihenfolge der Preisfindung bei Einkaufsbelegen (Lagerartikel)")));
    // The list is "*" followed by "kind.code" for every range with a code, so the coded ranges
    // give "*,E.BE,E.FU,V.RE" and the range without a code adds nothing.
    EXPECT_EQ(t.rows()[3].listValues, QStringLiteral("*,E.BE,E.FU,V.RE"));
    EXPECT_EQ(t.rows()[3].value, QStringLiteral("*"));
    // Whatever the entry's default was, value, default and list all become kBatchDocumentKinds.
    EXPECT_EQ(t.rows()[4].value, kBatchDocumentKinds);
    EXPECT_EQ(t.rows()[4].defaultValue, kBatchDocumentKinds);
    EXPECT_EQ(t.rows()[4].listValues, kBatchDocumentKinds);
    // IDs run from 1 in the order the rows were added.
    for (size_t i = 0; i < t.rows().size(); ++i)
        EXPECT_EQ(t.rows()[i].id, int(i) + 1);
}

TEST(SystemdatenTree, WithoutDocumentRangesThePriceRowsAddNothingAndSerialKindsOfferOnlyTheStar)
{
    SettingsTree t;
    // With no ranges, both price placeholders produce no row, so one row is left and its list
    // holds only "*".
    t.build({entry("#EPreis#", "2"), entry("#EPreisLager#", "2"), entry("Serien.Belegarten", "1", "", "*")}, {});
    ASSERT_EQ(t.rows().size(), 1u);
    EXPECT_EQ(t.rows()[0].listValues, QStringLiteral("*"));
}

TEST(SystemdatenTree, StoredValuesApplyToTheFirstRowOfThatNameWithoutRegardToCase)
{
    SettingsTree t;
    // Two rows differ only in case, so which of them a stored line reaches shows how names are
    // matched.
    t.build({entry("KzA", "0", "B", "NEIN"), entry("kza", "0", "B", "NEIN"), entry("Text", "0", "", "x")}, {});
    // "KZA" reaches only the first row, "KzA". The value is split at the first '=', which keeps
    // "a=b" whole. "Fremd" matches no row and the empty line is skipped.
    t.applyText({"KZA=Ja", "Text=a=b", "Fremd=1", ""});
    EXPECT_EQ(t.rows()[0].value, QStringLiteral("Ja"));
    EXPECT_TRUE(isYes(t.rows()[0].value));
    // The second, case-duplicate row keeps its default "NEIN".
    EXPECT_EQ(t.rows()[1].value, QStringLiteral("NEIN"));
    EXPECT_EQ(t.rows()[2].value, QStringLiteral("a=b"));
}

TEST(SystemdatenTree, WritingKeepsOnlyChangedValuesAndLeavesUnknownLinesAlone)
{
    struct Case {
        const char* name;
        QString value;
        QStringList before;
        QStringList after;
    };
    // Each case starts from a fresh tree whose only setting is KzA with default NEIN. A value
    // equal to the default, in any case, deletes the line. Any other value replaces the line and
    // keeps its key spelling, or is appended with the row's spelling. Lines with unknown keys stay
    // where they are.
    const std::vector<Case> cases{
        {"a default removes its line", "NEIN", {"Fremd=1", "KzA=JA", "Z=2"}, {"Fremd=1", "Z=2"}},
        {"a default in other case removes it", "nein", {"kza=JA"}, {}},
        {"a changed value replaces the line", "JA", {"Fremd=1", "kza=NEIN"}, {"Fremd=1", "kza=JA"}},
        {"a missing line is appended", "JA", {"Fremd=1"}, {"Fremd=1", "KzA=JA"}},
        {"nothing to store, nothing written", "NEIN", {}, {}},
    };
    for (const Case& c : cases) {
        SettingsTree t;
        t.build({entry("", "0", "", "", "Kopf"), entry("KzA", "1", "B", "NEIN")}, {});
        // rows() only hands out const references, so the test edits the value in place the way the
        // form's editors do.
        const_cast<SettingRow&>(t.rows()[1]).value = c.value;
        EXPECT_EQ(t.writeValuesToText(c.before), c.after) << c.name;
    }
}

TEST(SystemdatenTree, RowsHangBelowTheLastRowOfTheLevelAbove)
{
    SettingsTree t;
    // Levels are A0 B1 C2 D1 E0 F2, then G with an empty level and H with 99.
    t.build({entry("A", "0"), entry("B", "1"), entry("C", "2"), entry("D", "1"), entry("E", "0"), entry("F", "2"),
             entry("G", ""), entry("H", "99")},
            {});
    // F finds no level-1 row after E and hangs below D (the last one placed); G has level 0; H is placed at 12.
    EXPECT_EQ(t.parents(), (std::vector<int>{-1, 0, 1, 0, -1, 3, -1, -1}));
    // A level above the maximum is clamped, not rejected.
    EXPECT_EQ(t.rows()[7].level, SettingsTree::kMaxLevel);
}

TEST(SystemdatenTree, ParentsShowChangedWhenARowBelowThemIsChanged)
{
    SettingsTree t;
    t.build({entry("", "0"), entry("A", "1", "", "x"), entry("B", "1", "", "y"), entry("", "0"), entry("C", "1", "", "z")},
            {});
    // Every row starts as 1 because each value equals its default.
    EXPECT_EQ(t.stateImages(), (std::vector<int>{1, 1, 1, 1, 1}));
    const_cast<SettingRow&>(t.rows()[2]).value = QStringLiteral("Y");
    EXPECT_EQ(t.stateImages(), (std::vector<int>{1, 1, 1, 1, 1})) << "case does not count";
    const_cast<SettingRow&>(t.rows()[2]).value = QStringLiteral("neu");
    // Row 2 now differs from its default, so it and its header row 0 show 3. Row 3's group is
    // untouched and stays 1.
    EXPECT_EQ(t.stateImages(), (std::vector<int>{3, 1, 3, 1, 1}));
}

TEST(SystemdatenTree, ListItemsMoveToTheEndOfTheEditsList)
{
    // An empty list becomes the item alone. An item already in the list is removed from its place
    // and appended, and a missing item is appended.
    EXPECT_EQ(moveItemToEnd(QString(), QStringLiteral("E.BE")), QStringLiteral("E.BE"));
    EXPECT_EQ(moveItemToEnd(QStringLiteral("E.BE,V.RE"), QStringLiteral("E.BE")), QStringLiteral("V.RE,E.BE"));
    EXPECT_EQ(moveItemToEnd(QStringLiteral("V.RE"), QStringLiteral("E.BE")), QStringLiteral("V.RE,E.BE"));
}

} // namespace
} // namespace vamo::systemdata
