// The subject and keywords of a cost centre's attachment follow the level of the form it is shown from: an
// operator of group TEST'G opens "Kostenstellen" from the menu, opens cost centre 1000 with a double click, goes to
// its attachments and double-clicks the document there. The archive (the test answers for it) returns a changed
// subject and keywords. At "3 - Nur Lesen" the archive is asked to show the document read only and nothing is
// stored in the cost centre's list, whatever it returns; at "2 - Ändern" the change is stored as before.
#include "GroupOperator.h"

#include "framework/data/DataSetText.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/table/TsTable.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

using namespace vamo::masterdata;
using vamo::masterdata::test::AccountMenu;
using vamo::masterdata::test::CostCentreFormOfAGroup;

class CostCentreAttachmentRights : public CostCentreFormOfAGroup {
protected:
    // Cost centre 1000's list: one archived document, as an earlier operator stored it.
    void storeOneDocument()
    {
        TMemTable list;
        vamo::datamodule::TDM_Vamo::DefineAttachmentFields(list.FieldDefs());
        list.Open();
        list.Append();
        list.FieldByName(QStringLiteral("Jahr")).SetAsInteger(2026);
        list.FieldByName(QStringLiteral("Lfdnr")).SetAsInteger(1);
        list.FieldByName(QStringLiteral("Referenz")).SetAsString(QStringLiteral("KST|1000"));
        list.FieldByName(QStringLiteral("Betreff")).SetAsString(QStringLiteral("Rechnung-Eins"));
        list.FieldByName(QStringLiteral("Stichwort")).SetAsString(QStringLiteral("Wartung"));
        list.FieldByName(QStringLiteral("FileSize")).SetAsInteger(5);
        list.FieldByName(QStringLiteral("CreateDatum")).SetAsDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        list.FieldByName(QStringLiteral("CreateBed")).SetAsString(QStringLiteral("ADMIN"));
        list.Post();
        client.exec(QStringLiteral("update KST set ANLAGE = ? where KSTNR = 1000"), {DataSetToText(list)});
    }

    QString anlage() { return client.value(QStringLiteral("select ANLAGE from KST where KSTNR = 1000")).toString(); }
};

TEST_F(CostCentreAttachmentRights, AChangedSubjectIsStoredOnlyWhereTheFormMayChange)
{
    struct LevelCase {
        int level;
        bool stored;
    };
    const LevelCase cases[] = {{3, false}, {2, true}};
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        storeOneDocument();
        const QString before = anlage();
        ASSERT_TRUE(before.contains(QStringLiteral("Rechnung-Eins")));
        AccountMenu menu;
        logOnAsGroupOperator(menu, c.level);
        ASSERT_FALSE(HasFatalFailure());
        QStringList archiveRequests;
        menu.plugin = [&](const CommandRequest& r, QString& result) {
            if (!r.Name.startsWith(QStringLiteral("zqArchiv"), Qt::CaseInsensitive))
                return;
            archiveRequests << r.Start;
            result = QStringLiteral("LfdNr=1\r\nReferenz=KST|1000\r\nBetreff=Rechnung-Geändert\r\nStichwort=Neu\r\n"
                                    "FileSize=5\r\n");
        };
        int recht = -1;
        int listed = -1;
        ASSERT_TRUE(openCostCentre1000(menu, recht, [&](TKKostenstellen& form) {
            TKKostenstellen* f = &form;
            for (int i = 0; i < f->PG_1->count(); ++i)
                if (f->PG_1->widget(i)->isAncestorOf(f->GR_Doku))
                    f->ShowTab(i + 1);
            settle();
            listed = f->TA_Archiv->RecordCount();
            ASSERT_EQ(listed, 1);
            f->TA_Archiv->First();
            settle();
            f->GR_Doku->setFocus();
            QTest::mouseDClick(f->GR_Doku->viewport(), Qt::LeftButton, {},
                               f->GR_Doku->visualRect(f->GR_Doku->currentIndex()).center());
            settle();
        }));
        EXPECT_TRUE(menu.opened);
        EXPECT_EQ(recht, c.level);
        ASSERT_EQ(archiveRequests.size(), 1);
        EXPECT_TRUE(archiveRequests.front().contains(QStringLiteral("Betreff=Rechnung-Eins")));
        EXPECT_EQ(archiveRequests.front().contains(QStringLiteral("NurLesen=1")), !c.stored);
        const QString after = anlage();
        if (c.stored) {
            EXPECT_TRUE(after.contains(QStringLiteral("Rechnung-Geändert"))) << after.toStdString();
            EXPECT_FALSE(after.contains(QStringLiteral("Rechnung-Eins")));
        } else {
            EXPECT_EQ(after, before);
        }
    }
}
