// The demo client's content on a new client database (shipped default data, then the demo): its cost allocation
// sheet adds up to its postings.
#include "admin/newclient/DemoData.h"
#include "admin/reorg/DefaultDataImport.h"
#include "tests/client/ClientDb.h"

#include <gtest/gtest.h>

namespace {

class DemoData : public ::testing::Test {
protected:
    void SetUp() override
    {
        vamo::reorg::DefaultDataImport import(client.db(), {});
        import.neuanlage = true;
        import.importFile(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/db/MetaDaten/vorgabe_vamo.xml"), false);
        vamo::newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
    }
    double value(const char* sql) { return client.value(QString::fromLatin1(sql)).toDouble(); }

    vamo::test::ClientDb client;
};

// Every cost type posted is on a line of list 1 that has a level, and its total "Gesamtkosten" over the year is the
// sum of the postings; so is the sum of its level-1 lines.
TEST_F(DemoData, TheCostAllocationSheetAddsUpToThePostings)
{
    const double posted = value("select sum(BETRAG) from K_BUCH");
    ASSERT_GT(posted, 0);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from (select distinct b.KOARTNR from K_BUCH b where not "
                                          "exists (select 1 from K_BABKOART k join K_BAB l on l.LISTENNR = k.LISTENNR "
                                          "and l.BABNR = k.BABNR where k.LISTENNR = 1 and k.KOARTNR = b.KOARTNR and "
                                          "l.KZSUMMEN = '1'))"))
                  .toInt(),
              0);
    client.exec(QStringLiteral("execute procedure BRQ_VAMO_BAB_REF (1, 202601, 202612, 'ADMIN', 'N', 'N')"));
    const auto line = [this](const char* name) {
        return client.value(QStringLiteral("select r.ISTGES from K_BABREPORT r join K_BAB l on l.LISTENNR = "
                                           "r.BABLISTENNR and l.BABNR = r.BABNR where r.BABLISTENNR = 1 and "
                                           "r.BEDIENERNAME = 'ADMIN' and r.KTNR = '' and l.BEZEICH = ?"),
                            {QString::fromUtf8(name)})
            .toDouble();
    };
    EXPECT_NEAR(line("Gesamtkosten"), posted, 0.005);
    EXPECT_NEAR(line("Summe Gemeinkosten"), posted, 0.005);
    EXPECT_NEAR(line("Personalnebenkosten"), 2000 * 3.3 + 500 * 3.3, 0.005);
    EXPECT_NEAR(value("select sum(r.ISTGES) from K_BABREPORT r join K_BAB l on l.LISTENNR = r.BABLISTENNR and "
                      "l.BABNR = r.BABNR where r.BABLISTENNR = 1 and r.BEDIENERNAME = 'ADMIN' and r.KTNR = '' and "
                      "l.KZSUMMEN = '1'"),
                posted, 0.005);
}

} // namespace
