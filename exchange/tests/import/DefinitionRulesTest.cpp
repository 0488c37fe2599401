// Target tables and target columns of import definitions.
#include "exchange/import/DefinitionRules.h"

#include <gtest/gtest.h>

using namespace vamo::exchange::import;

namespace {

// The one catalogue handed to every rule below. Of its ten names only KST, KTR and IDENT pass the
// master-data filter, and they come back in catalogue order, not sorted.
const QStringList kTables{QStringLiteral("KST"),      QStringLiteral("KTR"),       QStringLiteral("K_BUCH"),
                          QStringLiteral("K_IDENTBUCH"), QStringLiteral("BRQDEF"),  QStringLiteral("USERTABLE"),
                          QStringLiteral("K_BASIS"),  QStringLiteral("BRQ_LOCKING"), QStringLiteral("MENUES"),
                          QStringLiteral("IDENT")};

TEST(DefinitionRules, MasterDataTablesLeaveOutPostingsSettingsAndOperators)
{
    EXPECT_EQ(masterDataTargetTables(kTables),
              (QStringList{QStringLiteral("KST"), QStringLiteral("KTR"), QStringLiteral("IDENT")}));
}

TEST(DefinitionRules, StoredTargetIsCheckedAgainstKindAndCatalogue)
{
    // Table names match in any case ("kst", "k_buch"), and kind K also accepts K_BUCH with "
    // direkt" after it. A name with anything else appended ("KST; drop"), a name missing from the
    // catalogue, a table of the other kind, and K_BUCH under kind M are all refused.
    struct Case {
        const char* satzart;
        const char* target;
        bool allowed;
    } cases[] = {
        {"S", "kst", true},          {"S", "USERTABLE", false}, {"S", "K_BUCH", false},
        {"S", "KST; drop", false},   {"S", "FEHLT", false},     {"K", "K_BUCH direkt", true},
        {"K", "k_buch", true},       {"K", "KST", false},       {"I", "K_IDENTBUCH", true},
        {"M", "K_BUCH", false},
    };
    // The streamed kind and target name the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(targetAllowed(QString::fromLatin1(c.satzart), QString::fromLatin1(c.target), kTables), c.allowed)
            << c.satzart << " " << c.target;
}

TEST(DefinitionRules, ChangingTheTargetEmptiesTargetsItLacks)
{
    // Row a targets a column only KST has; row b targets a column that KST and KTR share.
    std::vector<MappingRow> rows{{QStringLiteral("a"), 1, QStringLiteral("KSTNR"), {}},
                                 {QStringLiteral("b"), 1, QStringLiteral("BEZEICH1"), {}}};
    // The KTR choices spell bezeich1 in lower case, yet row b keeps BEZEICH1 because the
    // comparison ignores case.
    clearUnknownTargets(rows, targetChoices(QStringLiteral("KTR"), {QStringLiteral("KTRNR"), QStringLiteral("bezeich1")}));
    EXPECT_EQ(rows[0].ziel, QString());
    EXPECT_EQ(rows[1].ziel, QStringLiteral("BEZEICH1"));
    clearUnknownTargets(rows, targetChoices(QStringLiteral("KST"), {QStringLiteral("KSTNR"), QStringLiteral("BEZEICH1")}));
    EXPECT_EQ(rows[0].ziel, QString()) << "changing back does not restore";
    // The two counts pin the built-in K_BUCH choice list (no extra columns given) and the import
    // kinds of K. The last line drops the suffix and upper-cases the table name.
    EXPECT_EQ(targetChoices(QStringLiteral("K_BUCH"), {}).size(), 23);
    EXPECT_EQ(importKindsFor(QStringLiteral("K")).size(), 7);
    EXPECT_EQ(targetTableName(QStringLiteral("k_buch DIREKT")), QStringLiteral("K_BUCH"));
}

TEST(DefinitionRules, AZielIsAnItemOfTheChoicesOnly)
{
    // The K_BUCH list with no extra columns, which every case below is checked against.
    const QStringList choices = targetChoices(QStringLiteral("K_BUCH"), {});
    // An entry is trimmed and matched in any case, and the result is the list's spelling. A blank
    // entry yields an empty target, while text that is only part of an item ("Belegdat", "Datum")
    // yields nullopt.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"Belegdatum", QStringLiteral("Belegdatum")},
        {" belegdatum ", QStringLiteral("Belegdatum")},
        {"", QString()},
        {"   ", QString()},
        {"Datum", std::nullopt},
        {"Text", std::nullopt},
        {"Belegdat", std::nullopt},
    };
    for (const auto& [entry, target] : cases)
        EXPECT_EQ(chosenTarget(QString::fromLatin1(entry), choices), target) << entry;
    // A one-item list from the caller is matched the same way.
    EXPECT_EQ(chosenTarget(QStringLiteral("kstnr"), {QStringLiteral("KSTNR")}), QStringLiteral("KSTNR"));
}

TEST(DefinitionRules, LastRunCellShowsDateAndOperatorOfARunOnly)
{
    // The operator is appended in parentheses only when it is not blank. An invalid date gives an
    // empty cell whatever the operator, and so does the zero date.
    struct Case {
        QDate date;
        const char* operatorName;
        const char* shown;
    } cases[] = {
        {QDate(2025, 3, 4), "MAI", "04.03.2025(MAI)"},
        {QDate(2025, 3, 4), "", "04.03.2025"},
        {QDate(2025, 3, 4), "  ", "04.03.2025"},
        {QDate(1899, 12, 30), "MAI", ""}, // the zero date: never run
        {QDate(), "MAI", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lastRunText(QStringLiteral("04.03.2025"), c.date, QString::fromLatin1(c.operatorName)),
                  QString::fromLatin1(c.shown))
            << c.operatorName;
}

} // namespace
