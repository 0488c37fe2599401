// The copy and the delete of a cost allocation sheet list on the worked example.
#include "BabClient.h"

#include "allocation/bab/BabListStore.h"

using namespace vamo;
using namespace vamo::allocation;

namespace {

// Adds a comparison of whole lines and a copy call to the sheet client.
class BabList : public vamo::allocation::test::BabClient {
protected:
    // Builds one row per line, ordered by line number, with nulls made empty and cells trimmed and
    // joined by "|". Since the list number is not selected, the strings of a source list and its
    // copy are equal exactly when every selected column was copied.
    QString lines(int list)
    {
        QStringList out;
        for (const QVariantList& r : client.rows(QStringLiteral(
                 "select babnr, kzsummen, coalesce(kzzuord, ''), coalesce(kzkstktr, ''), kzzuschl, babzuschl, zuverrnr, "
                 "babop1, babop2, coalesce(refkst, ''), coalesce(kzrefkst, ''), coalesce(refktr, ''), coalesce(refkoart, ''), "
                 "istfix, coalesce(bezeich, '') from k_bab where listennr = ? order by babnr"),
                 {list})) {
            QStringList cells;
            for (const QVariant& v : r)
                cells << v.toString().trimmed();
            out << cells.join(QLatin1Char('|'));
        }
        return out.join(QLatin1Char('\n'));
    }
    // Copies under the user "TESTER"; the two flags choose whether cost types and surcharge rows
    // go along.
    bab::ListCopyResult copy(int source, const QString& number, bool costTypes, bool surcharges)
    {
        return bab::copyList(client.db(), {source, number, costTypes, surcharges, QStringLiteral("TESTER")});
    }
};

TEST_F(BabList, ACopyToAnExistingNumberWritesNothing)
{
    const int before = count(QStringLiteral("select count(*) from k_bab"));
    // Number 2 already belongs to list 2, so the copy must write no line and no list row.
    const bab::ListCopyResult r = copy(1, QStringLiteral("2"), true, true);
    EXPECT_EQ(r.outcome, bab::ListCopyResult::NumberTaken);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab")), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bablisten")), 2);
}

TEST_F(BabList, AFailingCopyLeavesNothingAndADeleteTakesEverything)
{
    // A missing source list writes nothing.
    const bab::ListCopyResult r = copy(42, QStringLiteral("8"), true, true);
    EXPECT_EQ(r.outcome, bab::ListCopyResult::SourceMissing);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab where listennr = 8")), 0);

    // The delete must clear list 1 from all four tables and leave list 2's six lines alone.
    bab::deleteList(client.db(), 1);
    for (const char* t : {"k_bab", "k_babkoart", "k_babzusch", "k_bablisten"})
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where listennr = 1").arg(QLatin1String(t))), 0) << t;
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_bab where listennr = 2")), 6);
}

TEST_F(BabList, ACopyTakesEveryLineColumnAndTheTickedDependants)
{
    // parts names the dependants actually copied: list 1 has cost types but no surcharge rows,
    // list 2 the reverse. Case "6" ticks nothing, so it gets no parts and no cost-type rows.
    struct Case {
        int source;
        const char* number;
        bool costTypes, surcharges;
        QStringList parts;
    } cases[] = {
        {1, "5", true, true, {QStringLiteral("- Kostenarten-Zuordnungen")}},
        {1, "6", false, false, {}},
        {2, "7", true, true, {QStringLiteral("- Zuschläge pro Kst./Ktr.")}},
    };
    for (const Case& c : cases) {
        const int to = QString::fromLatin1(c.number).toInt();
        const bab::ListCopyResult r = copy(c.source, QString::fromLatin1(c.number), c.costTypes, c.surcharges);
        ASSERT_EQ(r.outcome, bab::ListCopyResult::Copied) << c.number;
        EXPECT_EQ(r.number, to);
        EXPECT_EQ(r.parts, c.parts) << c.number;
        EXPECT_EQ(lines(to), lines(c.source)) << c.number;
        EXPECT_EQ(client.value(QStringLiteral("select kzlistenart from k_bablisten where listennr = ?"), {to}).toString().trimmed(),
                  client.value(QStringLiteral("select kzlistenart from k_bablisten where listennr = ?"), {c.source}).toString().trimmed());
        // Each new list must get exactly one "TI" row for K_BAB, keyed by its number.
        EXPECT_EQ(count(QStringLiteral("select count(*) from brqdef where satzart = 'TI' and ind1 = 'K_BAB' and ind2 = '%1'").arg(to)), 1);
        const int koart = count(QStringLiteral("select count(*) from k_babkoart where listennr = %1").arg(c.source));
        EXPECT_EQ(count(QStringLiteral("select count(*) from k_babkoart where listennr = %1").arg(to)), c.costTypes ? koart : 0);
    }
    EXPECT_EQ(lineCostTypes(5, 10), QStringLiteral("4000"));
    // The surcharge row with its alternative-plan percentages.
    const auto rows = client.rows(QStringLiteral("select trim(ktnr), istfix, istvar, aplanvar, aplanfix from k_babzusch where listennr = 7"));
    ASSERT_EQ(rows.size(), 1u);
    QStringList cells;
    for (const QVariant& v : rows.front())
        cells << v.toString();
    EXPECT_EQ(cells.join(u'|'), QStringLiteral("K200|10|5|3|4"));
}

} // namespace
