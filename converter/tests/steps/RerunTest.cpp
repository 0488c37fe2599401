// Two runs equal one: the fiscal year a step files its rows under, and the whole conversion of the demo old client
// run twice over the same client, with a posting and a definition typed in between.
#include "converter/steps/ValueStepSupport.h"
#include "converter/tests/steps/OldValueRecords.h"
#include "converter/tests/steps/StepTestSupport.h"
#include "framework/core/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vamo::converter;
using vamo::test::OldRecord;

namespace {

// Appends records to an old file (its first record is the header).
void appendOldRecords(const QString& path, const std::vector<OldRecord>& records)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    for (const OldRecord& r : records)
        file.write(r.bytes());
}

} // namespace

TEST(stepsRerun, FiscalYearOfTheFolderAStepConverts)
{
    test::StepClient t;
    const QString current = t.folder();
    const QString previous = t.folder(true);
    ASSERT_TRUE(QFile::link(previous, t.client.filePath("link")));
    const struct {
        QString folder;
        int year; // 0: refused
    } rows[] = {{current, 2004},
                {previous, 2003},
                {previous + "/", 2003},
                {current + "/./prev/../", 2004},
                {t.client.filePath("link"), 2003},
                {t.client.path(), 0}};
    for (const auto& r : rows) {
        if (r.year)
            EXPECT_EQ(fiscalYearOfFolder(t.c, r.folder), r.year) << r.folder.toStdString();
        else
            EXPECT_THROW(fiscalYearOfFolder(t.c, r.folder), EVamo) << r.folder.toStdString();
    }
    // Without year rows (a single step on its own): the run's current fiscal year.
    t.c.input.years.clear();
    EXPECT_EQ(fiscalYearOfFolder(t.c, t.client.path()), 2004);
}

TEST(stepsRerun, TheDemoOldClientConvertedTwiceEqualsOnce)
{
    test::StepClient t;
    const QString latest = vamo::test::writeDemoOldClient(t.old.path());
    const QDir data = QFileInfo(latest).dir();
    const QDir current(latest);
    // The current year also has allocation definitions, a cost type of accruals with plan costs and quantities.
    appendOldRecords(current.filePath("KSTAM020.DAT"),
                     {OldRecord(256).raw(1, "A").number("KOART", "KOARTNR", 4500, 2).set("KOART", "BEZEICH1", "Abgrenzung")
                          .set("KOART", "KONTENART", "3").set("KOART", "BABNR", "10", OldRecord::Align::Right)});
    OldRecord plan = test::cost(0, "F", "K1000", 4500);
    plan.periods(218, 15, test::periods({{1, 100}, {2, 50}}));
    appendOldRecords(current.filePath("KKOST020.DAT"), {plan});
    OldRecord quantity = test::quantity(0, "L", "K2000", 1, "K1000");
    quantity.periods(41, 15, test::periods({{1, 4}})).periods(236, 15, test::periods({{1, 10}}));
    vamo::test::writeOldFile(current.filePath("KLART020.DAT"), 512, {quantity});
    // Positions from record 3 on (record 2 is the BAB surcharge).
    appendOldRecords(current.filePath("KPOSI020.DAT"),
                     {test::position("K2000", 60, 0, 4), test::position("K1000", 40, 0), test::position("K2000", 1, 2)});
    appendOldRecords(current.filePath("KTABL020.DAT"),
                     {test::key(5, "Fünf", 3), test::definition("VERR_ZUSCHLAG", 'P', "K1000", 4100, "P"),
                      test::definition("VERR_VERRECHNUNG", 'R', "K1000", 4000, "F", 5),
                      test::definition("VERR_VERTEILUNG", 'V', "K1000", 4100, "B"),
                      test::definition("VERR_UMLAGE", 'M', "K2000", 4000, "B")});
    vamo::test::writeOldFile(current.filePath("FILTER.DAT"), 400,
                             {test::filter('V', "K1000", 4100), test::filter('M', "K2000", 4000)});

    RunInput input;
    for (int i = 0; i < 3; ++i)
        input.years.push_back({1995 + i, i, QStringLiteral("01.01.%1").arg(1995 + i), QStringLiteral("31.12.%1").arg(1995 + i),
                               data.filePath(QStringLiteral("KOST9%1").arg(5 + i))});
    input.checked = {true, true, true};
    input.currentIndex = 2;
    input.oldClientName = "Demo Altmandant GmbH";
    input.operatorName = "ADMIN";
    t.c.input = input;
    t.c.operatorName = "ADMIN";
    QStringList protocol;
    t.run.Log = [&](const QString& line) { protocol << line; };
    t.run.Steps = standardStepTable(makeStepOperations(t.c));
    const auto convert = [&] {
        protocol.clear();
        EXPECT_EQ(t.run.Run(false, input), ConversionRun::Outcome::Success) << protocol.join('\n').toStdString();
    };

    // Counts and sums per table.
    const QStringList measures = {
        "count(*), sum(case when KZSH = 'H' then -BETRAG else BETRAG end) from K_BUCH",
        "count(*), sum(BUCHMENGE) from K_IDENTBUCH",
        "count(*), sum(FIXKOST), sum(VARKOST) from K_AUTOBUCH",
        "count(*), sum(ISTMENGE), sum(PLANMENGE) from K_MENGEN",
        "count(*), sum(PLANMENGE) from K_LEISTVOR",
        "count(*), sum(PLANFIX) from K_PLANVOR",
        "count(*), sum(VERTEILNR) from K_VERRECH",
        "count(*), sum(VERRECHNR) from K_VERRTAB",
        "count(*), sum(PLANWERT), sum(ISTWERT) from K_VERTEIL",
        "count(*) from BRQDEF", "count(*) from K_BASIS", "count(*) from KST", "count(*) from KTR",
        "count(*) from KOART", "count(*) from K_BAB", "count(*) from K_BABKOART", "count(*) from K_BABZUSCH",
        "count(*) from IDENT", "count(*) from K_SAISON", "count(*) from K_LEISTUNG", "count(*) from K_IMPORT",
        "count(*) from PERSONAL"};
    const auto snapshot = [&] {
        QStringList list;
        for (const QString& m : measures) {
            QStringList values;
            const auto rows = t.rows("select " + m);
            for (const QVariant& v : rows.at(0))
                values << QString::number(v.toDouble(), 'f', 4);
            list << m.mid(m.lastIndexOf(' ') + 1) + '=' + values.join('/');
        }
        return list;
    };
    const auto postingsPerYear = [&] {
        return t.rows("select cast(MONAT / 100 as integer), count(*) from K_BUCH group by 1 order by 1");
    };

    convert();
    const QStringList once = snapshot();
    for (const char* table : {"K_BUCH", "K_IDENTBUCH", "K_AUTOBUCH", "K_MENGEN", "K_VERRECH", "K_VERRTAB", "K_VERTEIL"})
        EXPECT_FALSE(once.filter(QString(table) + "=").value(0).startsWith(QString(table) + "=0.0000"))
            << table << " is empty: " << once.join(' ').toStdString();
    EXPECT_EQ(postingsPerYear(), (std::vector<QVariantList>{{1995, 3}, {1996, 3}, {1997, 3}}));
    // Every definition step wrote: the calculation scheme, an accrual, charging, an apportionment, the key and a
    // distribution, a surcharge.
    const auto kinds = [&] { return t.rows("select KZVERRECH, count(*) from K_VERRECH group by 1 order by 1"); };
    const std::vector<QVariantList> definitionKinds = {{"0", 1}, {"A", 1}, {"R", 1}, {"U", 1}, {"V", 2}, {"Z", 1}};
    EXPECT_EQ(kinds(), definitionKinds);

    // A posting and a definition typed in between.
    t.db.client.exec("insert into K_BUCH (KTNR, KOARTNR, HERKUNFT, BUDATUM, MONAT, KZSH, BETRAG) "
                     "values ('K1000', 4000, 'M', '1997-02-02', 199702, 'S', 55)");
    t.db.client.exec("insert into K_VERRECH (VERRECHNR, KZVERRECH, BEZEICH) values (500, 'R', 'Neu')");
    const QStringList typed = snapshot();
    EXPECT_NE(typed, once);

    convert();
    EXPECT_EQ(snapshot(), typed);
    EXPECT_EQ(postingsPerYear(), (std::vector<QVariantList>{{1995, 3}, {1996, 3}, {1997, 4}}));
    EXPECT_EQ(t.value("select count(*) from K_BUCH where BETRAG = 55").toInt(), 1);
    EXPECT_EQ(t.value("select count(*) from K_VERRECH where VERRECHNR = 500 and KZVERRECH = 'R'").toInt(), 1);
    std::vector<QVariantList> withTyped = definitionKinds;
    withTyped[2] = {"R", 2};
    EXPECT_EQ(kinds(), withTyped);
    // One journal block per posting step and fiscal year.
    EXPECT_EQ(t.rows("select trim(IND1), trim(IND2), trim(IND3) from BRQDEF where SATZART = 'KKV' and IND2 like '%BUCHUNGEN' "
                     "order by 1, 2"),
              (std::vector<QVariantList>{{"1995", "BUCHUNGEN", "JOURNALNR:1"},
                                         {"1995", "IDENTBUCHUNGEN", "JOURNALNR:1"},
                                         {"1996", "BUCHUNGEN", "JOURNALNR:1"},
                                         {"1996", "IDENTBUCHUNGEN", "JOURNALNR:1"},
                                         {"1997", "BUCHUNGEN", "JOURNALNR:1"},
                                         {"1997", "IDENTBUCHUNGEN", "JOURNALNR:1"}}));
}
