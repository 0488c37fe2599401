// The new master lists on a client created as a new demo client is: the shipped default data (with the number
// ranges of persons, groups and keys) and then the demo content, which continues every range after its numbers.
#include "GroupClient.h"

#include "admin/newclient/DemoData.h"
#include "admin/reorg/DefaultDataImport.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/gruppen/TKGruppen.h"
#include "masterdata/kontier/TKKontierschluessel.h"
#include "masterdata/personal/TKAdressentabelle.h"

#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;

namespace {

// Runs the master lists on a client built the way a new demo client is: the default data import,
// then the demo content, then the settings loaded. The fixture skips GroupClient's own rows and
// deletes every TI range, so only the imported ranges exist. The tests open each list form, press
// INSERT or DELETE on its navigation bar, and check the number drawn or the rows left.
class GroupListDemoClient : public vamo::masterdata::test::GroupClient {
protected:
    void SetUp() override
    {
        CostCentreForm::SetUp(); // without demo content: it follows the default data, as for a new client
        client.exec(QStringLiteral("delete from BRQDEF where SATZART = 'TI'"));
        // neuanlage marks the import as being for a new client; the file is read from the source
        // tree named by VAMO_SOURCE_DIR.
        vamo::reorg::DefaultDataImport import(client.db(), {});
        import.neuanlage = true;
        import.importFile(qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/db/MetaDaten/vorgabe_vamo.xml"), false);
        vamo::newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
        // Reloaded after import and demo data, so the ranges and year they bring are in effect.
        dm->LoadClientSettings();
    }
    // Clicks the named button of a navigation bar and lets the events run, so the insert or delete
    // has finished before the checks.
    static void click(vamo::grid::TsNavBar& bar, const char* word)
    {
        QTest::mouseClick(qobject_cast<QToolButton*>(bar.Button(QLatin1String(word))), Qt::LeftButton);
        settle();
    }
};

// The two demo persons are listed, and an insert takes number 3, right after them.
TEST_F(GroupListDemoClient, PersonnelListsTheDemoPersonsAndInsertsTheThird)
{
    TKAdressentabelle& f = show<TKAdressentabelle>(QStringLiteral("TKAdressentabelle"));
    EXPECT_EQ(column(*f.TA_PERSONAL, QStringLiteral("NAME1")), (QStringList{"Meier", "Schulz"}));
    answer = mrYes;
    click(*f.pNavBar1, "INSERT");
    EXPECT_EQ(client.value(QStringLiteral("select max(PERSONALNR) from PERSONAL")).toInt(), 3);
}

// Each group kind lists next - 1 demo groups and draws next on insert; cost centre groups continue
// at 3.
TEST_F(GroupListDemoClient, EveryGroupKindContinuesAfterItsDemoGroups)
{
    struct Case {
        const char* cls;
        const char* kind;
        int next;
    } cases[] = {{"TKKostenstellenGruppen", "K", 3}, {"TKKostentraegerGruppen", "T", 2}, {"TKKostenartenGruppen", "A", 2},
                 {"TKIdentnummernGruppen", "I", 2},  {"TKLeistungsartenGruppen", "L", 2}};
    // Answers Yes to any question the inserts ask.
    answer = mrYes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        TKGruppen& f = show<TKGruppen>(QString::fromLatin1(c.cls));
        EXPECT_EQ(column(*f.TA_Gruppen, QStringLiteral("GRUPPENNR")).size(), c.next - 1);
        click(*f.pNavBar1, "INSERT");
        EXPECT_EQ(client.value(QStringLiteral("select max(GRUPPENNR) from K_GRUPPEN where SATZART = ?"),
                               {QString::fromLatin1(c.kind)})
                      .toInt(),
                  c.next);
    }
}

TEST_F(GroupListDemoClient, TheDemoKeySharesBetweenAdministrationAndSalesAndCanBeDeleted)
{
    TKKontierschluessel& f = show<TKKontierschluessel>(QStringLiteral("TKKontierschluessel"));
    QStringList rows;
    // Builds one text per row from FUNKTION and the value WIST, for key rows and receiver rows
    // alike.
    for (f.TA_Verteil->First(); !f.TA_Verteil->Eof(); f.TA_Verteil->Next())
        rows << f.TA_Verteil->FieldByName(QStringLiteral("FUNKTION")).AsString() + QLatin1Char(' ') +
                    QString::number(f.TA_Verteil->FieldByName(QStringLiteral("WIST")).AsFloat());
    // The key, then the distribution of the turnery's energy with its three receivers.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Verteilung 1"))) << rows[0].toStdString();
    EXPECT_EQ(rows.mid(1, 2), (QStringList{"K1000 60", "K2000 40"}));
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("Verteilung 2"))) << rows[3].toStdString();
    // The delete acts on the current row, so the cursor is moved to the row whose OWNER is V1P1
    // first.
    ASSERT_TRUE(f.TA_Verteil->Locate(QStringLiteral("OWNER"), QStringLiteral("V1P1")));
    answer = mrYes;
    click(*f.NV_Verteil, "DELETE");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().key, QStringLiteral("KONTIER_105"));
    // Key 1 is gone from K_VERRECH.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = 1")).toInt(), 0);
    // The distribution of calculation 1 keeps its receivers.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERTEIL")).toInt(), 3);
    // Seven rows minus the key and its two receivers.
    EXPECT_EQ(f.TA_Verteil->RecordCount(), 4);
}

} // namespace
