// The receivers of a distribution, opened with a double click from "Kontierschlüssel" by an operator whose menu
// gives that line a level: at "2 - Ändern" a receiver's account may change (F4), but Ctrl+Del and ✓ remove none,
// Down on the last row and ✓ add none and Ins does nothing; at "3 - Nur Lesen" Ins and Ctrl+Del open no lookup,
// change nothing on screen and leave the definition out of edit. What is stored is read back from the database.
#include "allocation/definitions/TFVerteilung.h"
#include "allocation/tests/ReadOnlyEditors.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "masterdata/kontier/TKKontierschluessel.h"

using namespace vamo;
using namespace vamo::allocation::test;

namespace {

class DistributionRights : public DemoClientTest {
protected:
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("TESTE_VAMO"));
        DemoClientTest::SetUp();
        answer = mrYes;
    }
    void TearDown() override
    {
        menu.reset();
        DemoClientTest::TearDown();
    }
    // The operator of a group whose menu gives "Kontierschlüssel" the level; the lookup of a receiver's account
    // answers K1000 and is counted.
    void logOnAt(int level)
    {
        const QString menuText = restrictedMenu({{QStringLiteral("TKKontierschluessel"), level}});
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE, MENUEMEMO) values ('VAMO', ?, ?)"),
                    {readOnlyGroup, menuText});
        logon::InsertOperator(client.db(), QStringLiteral("VAMO"), readOnlyOperator, QStringLiteral("Test"),
                              readOnlyGroup, QStringLiteral("geheim"));
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("BEDNAME"), readOnlyOperator);
        defs.SetValue(QStringLiteral("Bedname"), readOnlyOperator);
        defs.SetValue(QStringLiteral("Gruppe"), readOnlyGroup);
        defs.List(QStringLiteral("Rechte")).clear();
        menu = std::make_unique<vamo::test::MenuWindow>(allocationFormRegistry(), menu::splitLines(menuText));
        menu->window().LoadMenue();
        menu->answer = [this](const CommandRequest& r, QString& reply) {
            if (r.Name.compare(QLatin1String("zqGridBtn.dll"), Qt::CaseInsensitive) == 0) {
                ++lookups;
                reply = QStringLiteral("ktnr=K1000");
                return true;
            }
            return r.Name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive);
        };
    }
    // Opens the distribution of key V2 with a double click on its row and runs `drive` on it.
    void distributionOfV2(int level, const std::function<void(allocation::TFVerteilung&)>& drive)
    {
        bool driven = false;
        ASSERT_TRUE(menu->choose(QStringLiteral("Kontierschlüssel"), QStringLiteral("TKKontierschluessel"),
                                 [&](forms::TsForm& f) {
            auto* keys = qobject_cast<masterdata::TKKontierschluessel*>(&f);
            ASSERT_NE(keys, nullptr);
            EXPECT_EQ(keys->GetRecht(), level);
            ASSERT_TRUE(keys->TA_Verteil->Locate(QStringLiteral("OWNER"), QStringLiteral("V2")));
            settleEditors();
            driven = driveEditor<allocation::TFVerteilung>(
                [&] {
                    QApplication::setActiveWindow(keys);
                    QTest::mouseDClick(keys->GR_Verteilung->viewport(), Qt::LeftButton, {},
                                       keys->GR_Verteilung->visualRect(keys->GR_Verteilung->currentIndex()).center());
                },
                [](allocation::TFVerteilung& e) { return e.LoadedDistribution().has_value(); },
                [&](allocation::TFVerteilung& e) {
                    settleEditors(10);
                    EXPECT_EQ(e.GetRecht(), level);
                    QApplication::setActiveWindow(&e);
                    drive(e);
                });
        }));
        EXPECT_TRUE(driven);
    }
    // The receivers' row and its account column current in the grid of fixed values.
    static void toReceiver(allocation::TFVerteilung& e, const char* ktnr)
    {
        grid::TsGrid& g = *e.GR_Festwerte;
        g.setFocus();
        ASSERT_TRUE(e.TA_Verteil->Locate(QStringLiteral("KTNR"), QString::fromLatin1(ktnr)));
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (const grid::TColumnEh* col = g.ShownColumn(c);
                col && col->FieldName.compare(QLatin1String("ktnr"), Qt::CaseInsensitive) == 0)
                g.SetSelectedIndex(c);
        settleEditors();
    }
    static QStringList shownReceivers(allocation::TFVerteilung& e)
    {
        QStringList out;
        TMemTable& t = *e.TA_Verteil;
        const int at = t.RecNo();
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(QStringLiteral("KTNR")).AsString().trimmed();
        if (at > 0)
            t.SetRecNo(at);
        return out;
    }
    QStringList storedReceivers()
    {
        QStringList out;
        for (const QVariantList& r : client.rows(QStringLiteral(
                 "select v.KTNR from K_VERTEIL v join K_VERRECH d on d.VERTEILNR = v.VERTEILNR "
                 "where d.KZVERRECH = 'V' and d.VERRECHNR = 2 order by v.POSNR")))
            out << r.value(0).toString().trimmed();
        return out;
    }

    std::unique_ptr<vamo::test::MenuWindow> menu;
    int lookups = 0;
};

TEST_F(DistributionRights, AtLevelTwoReceiversChangeButAreNeitherRemovedNorAdded)
{
    const QStringList before{"K3200", "K4000", "T100"};
    ASSERT_EQ(storedReceivers(), before);
    logOnAt(2);
    distributionOfV2(2, [&](allocation::TFVerteilung& e) {
        grid::TsGrid& g = *e.GR_Festwerte;
        toReceiver(e, "T100");
        QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
        settleEditors();
        EXPECT_EQ(shownReceivers(e), before);
        clickEditorSave(e.pNavBar1);
        EXPECT_EQ(storedReceivers(), before);

        // Down on the last row adds none, and Ins after it neither adds a row nor replaces the current one's
        // account; F4 chooses that account anew, a change.
        toReceiver(e, "T100");
        QTest::keyClick(&g, Qt::Key_Down);
        settleEditors();
        EXPECT_EQ(e.TA_Verteil->RecordCount(), 3);
        QTest::keyClick(&g, Qt::Key_Insert);
        settleEditors();
        EXPECT_EQ(lookups, 0);
        EXPECT_EQ(shownReceivers(e), before);
        clickEditorSave(e.pNavBar1);
        EXPECT_EQ(storedReceivers(), before);
        toReceiver(e, "T100");
        QTest::keyClick(&g, Qt::Key_F4);
        settleEditors();
        EXPECT_EQ(lookups, 1);
        clickEditorSave(e.pNavBar1);
    });
    EXPECT_EQ(storedReceivers(), (QStringList{"K3200", "K4000", "K1000"}));
}

TEST_F(DistributionRights, AtLevelThreeTheReceiversLookupDoesNotOpenAndNothingChanges)
{
    const QStringList before = storedReceivers();
    logOnAt(3);
    distributionOfV2(3, [&](allocation::TFVerteilung& e) {
        grid::TsGrid& g = *e.GR_Festwerte;
        for (int key : {int(Qt::Key_Insert), int(Qt::Key_F4)}) {
            toReceiver(e, "T100");
            QTest::keyClick(&g, Qt::Key(key));
            settleEditors();
            EXPECT_EQ(lookups, 0) << key;
            EXPECT_EQ(shownReceivers(e), before);
            EXPECT_EQ(e.TA_Verrech->State(), dsBrowse);
        }
        QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
        QTest::keyClick(&g, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&g, Qt::Key_Down);
        settleEditors();
        EXPECT_EQ(shownReceivers(e), before);
        EXPECT_EQ(e.TA_Verrech->State(), dsBrowse);
        clickEditorSave(e.pNavBar1);
    });
    EXPECT_EQ(storedReceivers(), before);
}

} // namespace
