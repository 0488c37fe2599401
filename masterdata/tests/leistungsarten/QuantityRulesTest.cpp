// The quantity statements of the activity-type and ident-number forms with their parameters, the names of the
// keys, and the access plans of the statements on the client database.
#include "ActivityTypeFixture.h"

#include "framework/db/TsDatabase.h"
#include "masterdata/leistungsarten/QuantityRules.h"

#include <QFile>
#include <QXmlStreamReader>

using namespace vamo::masterdata;

// Each sender item and the ident statement is checked for its source table, key parameter,
// grouping, month condition and the two quantity aliases.
TEST(ActivityTypeRules, TheStatementOfEachSenderItemAndOfAnIdentNumber)
{
    const vamo::ktools::MonthRange months = vamo::ktools::monthRange(202401, 202413, 1);
    struct Case {
        QString statement;
        const char* source;
        const char* keyCondition;
        const char* grouping;
    } cases[] = {
        {activityQuantitiesStatement(quantitySenderOfItem(QStringLiteral("1-Kst. / Ktr.")), months), "from k_Mengen a",
         "a.leistnr = :leistnr", "group by a.ktnr, a.empfktnr"},
        {activityQuantitiesStatement(quantitySenderOfItem(QStringLiteral("2-Identnummern")), months), "from k_identbuch a",
         "a.leistnr = :leistnr", "group by a.identnr, a.empfktnr"},
        {identQuantitiesStatement(months), "from k_identbuch a", "a.identnr = :identnr", "group by a.empfktnr, a.leistnr"},
    };
    for (const Case& c : cases) {
        // Whitespace is collapsed on both sides, so line breaks inside a statement do not affect
        // the contains checks.
        const QString s = c.statement.simplified();
        EXPECT_TRUE(s.contains(QLatin1String(c.source))) << s.toStdString();
        EXPECT_TRUE(s.contains(QLatin1String(c.keyCondition))) << s.toStdString();
        EXPECT_TRUE(s.contains(QLatin1String(c.grouping))) << s.toStdString();
        EXPECT_TRUE(s.contains(months.sqlCondition(QStringLiteral("a.monat")).simplified())) << s.toStdString();
        EXPECT_TRUE(s.contains(QLatin1String("as istmenge")) && s.contains(QLatin1String("as planmenge")));
    }
    // Rows of k_Mengen whose sender key starts with "I" are left out of the account statement.
    EXPECT_TRUE(cases[0].statement.contains(QStringLiteral("not (a.ktnr starting with \"I\")")));
    // The ident statement renames identnr to ktnr, so the form reads both sender items through the
    // same key column.
    EXPECT_TRUE(cases[1].statement.contains(QStringLiteral("a.identnr as ktnr")));
    // An empty item text falls back to the ident-number sender.
    EXPECT_EQ(quantitySenderOfItem(QString()), QuantitySender::IdentNumbers);
    // The key stored for a posting is the ident number prefixed with "I", as in the fixture's
    // 'I4711'.
    EXPECT_EQ(identPostingKey(QStringLiteral("4711")), QStringLiteral("I4711"));
}

TEST(ActivityTypeRules, NamesByTheFirstLetterOfTheKey)
{
    const QString kst = QStringLiteral("Select bezeich1 from kst where kstnr = :kstnr");
    const QString ktr = QStringLiteral("Select bezeich1 from ktr where ktrnr = :ktrnr");
    const QString ident = QStringLiteral("Select bezeich1 from ident where identnr = :identnr");
    const QString lart = QStringLiteral("Select bezeich as bezeich1 from k_leistung where leistnr = :leistnr");
    struct Case {
        const char* key;
        bool withIdents;
        std::optional<NameLookup> expected;
    } cases[] = {
        {"K3000", true, NameLookup{kst, QStringLiteral("kstnr"), 3000.0}},
        {"K1000.5", false, NameLookup{kst, QStringLiteral("kstnr"), 1000.5}},
        {"T100", true, NameLookup{ktr, QStringLiteral("ktrnr"), QStringLiteral("100")}},
        {"TA\"1", false, NameLookup{ktr, QStringLiteral("ktrnr"), QStringLiteral("A\"1")}},
        {"I4711", true, NameLookup{ident, QStringLiteral("identnr"), QStringLiteral("4711")}},
        {"I4711", false, std::nullopt},
        {"2", true, NameLookup{lart, QStringLiteral("leistnr"), 2.0}},
        {"", true, std::nullopt},
        {"Kx", true, std::nullopt},
        {"K", true, std::nullopt},
        {"abc", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = quantityNameLookup(QLatin1String(c.key), c.withIdents);
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.key;
        if (got && c.expected) {
            EXPECT_EQ(got->sql, c.expected->sql) << c.key;
            EXPECT_EQ(got->param, c.expected->param) << c.key;
            // Values are compared by their text, so 3000.0 and an equal number held in another
            // variant type count as the same.
            EXPECT_EQ(got->value.toString(), c.expected->value.toString()) << c.key;
        }
    }
}

namespace {

class ActivityTypePlans : public vamo::masterdata::test::ActivityTypeClient {};

// Each quantity statement's plan must use an index of its source table and contain no NATURAL,
// which marks a table read without an index.
TEST_F(ActivityTypePlans, TheQuantitySelectsUseAnIndex)
{
    const vamo::ktools::MonthRange months = vamo::ktools::monthRange(202407, 202513, 7);
    struct Case {
        QString sql;
        const char* index;
    } cases[] = {{activityQuantitiesStatement(QuantitySender::Accounts, months), "INDEX (K_MENGEN_"},
                 {activityQuantitiesStatement(QuantitySender::IdentNumbers, months), "INDEX (K_IDENTBUCH_"},
                 {identQuantitiesStatement(months), "INDEX (K_IDENTBUCH_"}};
    for (const Case& c : cases) {
        // The statement is prepared on the client database only to ask for its plan.
        TsStatement st(client.db(), c.sql);
        const QString plan = st.Plan();
        EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QLatin1String("NATURAL"))) << plan.toStdString();
    }
}

// The default data must carry the number-range rows of both forms' tables.
TEST(ActivityTypeRules, TheDefaultDataBringsTheNumberRangesOfBothForms)
{
    // Without these rows the insert of both forms has no number range to draw from.
    QFile file(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/db/MetaDaten/vorgabe_vamo.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The names compared are ASCII: the text is read as Latin-1 and the declaration's encoding is not needed.
    QXmlStreamReader xml(QString::fromLatin1(file.readAll()));
    std::map<QString, QString> ranges; // IND1 -> F2
    while (!xml.atEnd()) {
        xml.readNext();
        // Only ROW elements are read, and their attributes hold the columns.
        if (!xml.isStartElement() || xml.name() != QLatin1String("ROW"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // A later row with the same IND1 replaces an earlier one in the map.
        if (a.value(QLatin1String("SATZART")) == QLatin1String("TI") && a.value(QLatin1String("IND2")).isEmpty())
            ranges[a.value(QLatin1String("IND1")).toString()] = a.value(QLatin1String("F2")).toString();
    }
    // A parse error would stop the loop early and leave the map partial, so it is checked before
    // the values.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // A missing table reads as an empty string through operator[], so the comparison fails instead
    // of throwing.
    EXPECT_EQ(ranges[QStringLiteral("K_LEISTUNG")], QStringLiteral("LEISTNR"));
    EXPECT_EQ(ranges[QStringLiteral("IDENT")], QStringLiteral("IDENTNR"));
    EXPECT_EQ(ranges[QStringLiteral("KOART")], QStringLiteral("KOARTNR")); // the reader finds the known rows
}

} // namespace
