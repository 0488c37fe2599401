// The mapping of an import definition: stored text, restore after a new source, choice lists.
#include "exchange/import/ImportKinds.h"
#include "exchange/import/Mapping.h"
#include "framework/data/MemTable.h"

#include <gtest/gtest.h>

using namespace vamo::exchange::import;

namespace {

// Rows go to text, back to rows, into the table and out again unchanged. Quotes and "&" in a
// source name survive the text form. A row with length 0 and no target or type also survives. The
// text begins with the FIELDDEF element and the QUELLE then AUTOLEN attributes.
TEST(Mapping, TextRoundTripThroughTheTable)
{
    const std::vector<MappingRow> rows{{QStringLiteral("KST"), 12, QStringLiteral("KSTNR"), {}},
                                       {QStringLiteral("Name \"A&B\""), 30, QStringLiteral("NEU"), QStringLiteral("BRQ_CHAR30")},
                                       {QStringLiteral("leer"), 0, {}, {}}};
    TMemTable table;
    defineMappingTable(table);
    setMappingRows(table, parseMappingText(mappingText(rows)));
    EXPECT_EQ(mappingRows(table), rows);
    EXPECT_TRUE(mappingText(rows).startsWith(QStringLiteral("<FIELDDEF><FIELD QUELLE=\"KST\" AUTOLEN=\"12\"")));
}

// Element and attribute names match regardless of case. Empty text gives no rows, and no rows give
// empty text rather than an empty element.
TEST(Mapping, AttributesAreReadWithoutRegardToCaseAndEmptyMeansNone)
{
    const auto rows = parseMappingText(QStringLiteral("<fielddef><field Quelle=\"a\" Autolen=\"5\" name=\"B\" typ=\"BRQ_DATE\"/></fielddef>"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (MappingRow{QStringLiteral("a"), 5, QStringLiteral("B"), QStringLiteral("BRQ_DATE")}));
    EXPECT_TRUE(parseMappingText(QString()).empty());
    EXPECT_TRUE(mappingText({}).isEmpty());
}

// "Kostenstelle_neu" starts with the saved "Kostenstelle" and so takes over the whole saved row,
// length 12 replacing 20. "Neu" has no saved match. The saved "Weg" has no current column and is
// not added, so the size stays 3.
TEST(Mapping, RestoreKeepsTargetsOfColumnsStillThereByPrefix)
{
    std::vector<MappingRow> current{{QStringLiteral("Kostenstelle_neu"), 20, {}, {}},
                                    {QStringLiteral("Betrag"), 12, {}, {}},
                                    {QStringLiteral("Neu"), 5, {}, {}}};
    const std::vector<MappingRow> saved{{QStringLiteral("Kostenstelle"), 12, QStringLiteral("Kst"), {}},
                                        {QStringLiteral("betrag"), 12, QStringLiteral("Betrag"), {}},
                                        {QStringLiteral("Weg"), 3, QStringLiteral("Ktr"), {}}};
    restoreMapping(current, saved);
    ASSERT_EQ(current.size(), 3u);
    EXPECT_EQ(current[0], saved[0]); // all four values taken over
    EXPECT_EQ(current[1].ziel, QString()) << "prefix match is case-sensitive";
    EXPECT_EQ(current[2].ziel, QString());
}

// The domains are in string order, so BRQ_CHAR100 comes before BRQ_CHAR11.
TEST(Mapping, ChoiceListsInTheirOrder)
{
    EXPECT_EQ(targetDomains().size(), 35);
    EXPECT_EQ(targetDomains().mid(0, 4), (QStringList{QStringLiteral("BRQ_CHAR1"), QStringLiteral("BRQ_CHAR10"),
                                                      QStringLiteral("BRQ_CHAR100"), QStringLiteral("BRQ_CHAR11")}));
    EXPECT_EQ(targetDomains().last(), QStringLiteral("BRQ_SHORT"));
    EXPECT_EQ(postingTargetNames().size(), 23);
    EXPECT_EQ(identTargetNames().size(), 10);
}

// openFilterFor puts the kind's entry before the given filter and does not add it twice. Morva
// replaces the filter entirely. An unknown kind such as CSV gets back the plain default even when
// given the prefixed filter. Only Quila has a settings file of its own.
TEST(ImportKinds, OpenFilterPerKind)
{
    const QString d = kDefaultOpenFilter;
    EXPECT_EQ(openFilterFor(kKindPostingStd, d), QStringLiteral("Standard-Schnittstelle|BRQVAMO.STD|") + d);
    const QString once = openFilterFor(kKindPostingStd, d);
    EXPECT_EQ(openFilterFor(kKindPostingStd, once), once);
    EXPECT_EQ(openFilterFor(kKindIdentStd110, d), QStringLiteral("Standard-Schnittstelle|*.STD|") + d);
    EXPECT_EQ(openFilterFor(kKindMorva, d), QStringLiteral("BRQ-Finanzbuchhaltung|BRQ.GDB;BRQ.FDB"));
    EXPECT_EQ(openFilterFor(QStringLiteral("CSV"), once), d);
    EXPECT_EQ(settingsFileFor(kKindQuila), QStringLiteral("VA_QuilaImportEinstellungen.sel"));
    EXPECT_EQ(settingsFileFor(QStringLiteral("CSV")), QStringLiteral("VA_ImportEinstellungen.sel"));
}

} // namespace
