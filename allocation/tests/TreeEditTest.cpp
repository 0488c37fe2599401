// Editing the calculation tree of the allocation form on the tree client: the keys, buttons and popup of the tree
// write the calculations and assignment rows at once and reload the tree.
#include "TreeClient.h"

#include "allocation/ilv/IlvInputQuery.h"
#include "allocation/ilv/IlvTree.h"
#include "allocation/ilv/IlvTreeEdit.h"
#include "allocation/ilv/TFILVerrechnung.h"
#include "allocation/rows/AllocationRowStore.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "tests/TestApplication.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <thread>

namespace vamo::allocation::test {

class TreeEdit : public TreeClient {
protected:
    std::unique_ptr<TFILVerrechnung> form;
    QStringList asked;      // caption|prompt|initial value of every input dialog
    QStringList entered;    // the answers, in order (Cancel when none is left)
    int level = 0;          // the form's rights level, set before its first show as the menu sets it

    void SetUp() override
    {
        TreeClient::SetUp();
        setInputQuerySeam([this](const InputQueryRequest& r, QString& value) {
            asked << r.caption + QLatin1Char('|') + r.prompt + QLatin1Char('|') + r.value;
            if (entered.isEmpty())
                return false;
            value = entered.takeFirst();
            return true;
        });
    }
    void TearDown() override
    {
        form.reset();
        setInputQuerySeam({});
        TreeClient::TearDown();
    }

    TFILVerrechnung& open()
    {
        const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TFILVerrechnung"));
        form.reset(qobject_cast<TFILVerrechnung*>(factory(nullptr, {})));
        form->Recht = quint8(level);
        form->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        return *form;
    }
    // Makes the row current in the tree, its ancestors expanded.
    void select(const char* owner)
    {
        TMemTable& t = *form->TA_Ver;
        t.SetTreeMode(false);
        ASSERT_TRUE(t.Locate(QStringLiteral("owner"), QString::fromLatin1(owner))) << owner;
        t.TreeExpandParents();
        t.SetTreeMode(true);
        ASSERT_TRUE(t.Locate(QStringLiteral("owner"), QString::fromLatin1(owner)));
    }
    void key(int k) { QTest::keyClick(form->GR_Auswahl, Qt::Key(k)); }
    QString current() { return form->TA_Ver->FieldByName(QStringLiteral("owner")).AsString().trimmed(); }
    QString lastMessage() const { return shown.isEmpty() ? QString() : shown.last(); }
    QStringList calculations()
    {
        QStringList out;
        for (const QVariantList& r : client.rows(QStringLiteral(
                 "select verrechnr, trim(bezeich) from k_verrech where kzverrech = '0' order by verrechnr")))
            out << r[0].toString() + QLatin1Char(':') + r[1].toString();
        return out;
    }
};

class TreeEditEmpty : public TreeEdit {
protected:
    void SetUp() override
    {
        empty = true;
        TreeEdit::SetUp();
    }
};

TEST_F(TreeEditEmpty, TheFirstCalculationIsOneAndLongNamesAreRefused)
{
    open();
    entered = {QStringLiteral("Eine Kalkulation mit einem viel zu langen Namen")};
    key(Qt::Key_Insert);
    EXPECT_EQ(asked.value(0), QStringLiteral("Neuanlage|Name der neuen Kalkulation|"));
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("30"))) << lastMessage().toStdString();
    EXPECT_TRUE(calculations().isEmpty());
    entered = {QStringLiteral("Test")};
    key(Qt::Key_Insert);
    EXPECT_EQ(calculations(), QStringList{QStringLiteral("1:Test")});
    EXPECT_EQ(current(), QStringLiteral("C1"));
}

TEST_F(TreeEdit, ActionsPopupAndButtonsCarryTheirTexts)
{
    open();
    QStringList actions;
    for (QAction* a : {form->InsertKnot, form->UpdateKnot, form->DeleteKnot, form->Umbenennen, form->EinsNachOben,
                       form->EInsNachUnten})
        actions << a->text() + QLatin1Char('=') + a->shortcut().toString();
    EXPECT_EQ(actions, (QStringList{"&Einfügen=Ins", "&Öffnen=Return", "&Löschen=Del", "Umbenennen=F2", "Oben=", "Unten="}));
    QStringList popup;
    for (QAction* a : form->PM_Auswahl->actions())
        popup << a->text();
    EXPECT_EQ(popup, (QStringList{"&Einfügen", "&Ändern", "&Löschen"}));

    // The popup's "&Ändern" on a calculation renames it; F2 as well.
    select("C2");
    entered = {QStringLiteral("Umbenannt")};
    form->PM_Auswahl->actions().at(1)->trigger();
    EXPECT_TRUE(asked.value(0).startsWith(QStringLiteral("Umbenennen|Name der neuen Kalkulation|")));
    EXPECT_EQ(calculations().value(1), QStringLiteral("2:Umbenannt"));
    select("C1");
    entered = {QStringLiteral("Neu")};
    key(Qt::Key_F2);
    EXPECT_EQ(calculations().value(0), QStringLiteral("1:Neu"));
}

// Insert on a kind row opens the row editor for a new row of that kind in that calculation.
TEST_F(TreeEdit, InsertOnAKindRowOpensTheRowEditor)
{
    open();
    select("VK1");
    replies.insert(QStringLiteral("ShowAllocationRowEditor"), QStringLiteral("verrtabnr=5"));
    form->pNavBar1->Click(QStringLiteral("INSERT"));
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, QStringLiteral("ShowAllocationRowEditor"));
    EXPECT_EQ(commands.back().start, QStringLiteral("StartArt=Insert\r\nKzVerrech=V\r\nKalkNr=1"));
    EXPECT_EQ(commands.back().dataSet, form->TA_Ver);
    EXPECT_EQ(current(), QStringLiteral("VK1Z5"));
}

// Opening a detail row opens its assignment row, read with its definition's columns.
TEST_F(TreeEdit, ADetailRowOpensItsRow)
{
    open();
    select("VK1Z4");
    form->TA_Ver->SetTreeNodeExpanded(true);
    select("VK1Z4I");
    QString verrtabnr, bezeich;
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString& result) {
        commands.push_back({r.Name, r.Start, r.DataSet});
        verrtabnr = r.DataSet->FieldByName(QStringLiteral("VERRTABNR")).AsString();
        bezeich = r.DataSet->FieldByName(QStringLiteral("BEZEICH")).AsString().trimmed();
        result = QStringLiteral("verrtabnr=4");
    };
    QTest::mouseClick(form->SB_Vorgabe, Qt::LeftButton);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().start, QStringLiteral("StartArt=Update\r\nKzVerrech=V\r\nKalkNr=1"));
    EXPECT_EQ(commands.back().dataSet, form->TA_Temp);
    EXPECT_EQ(verrtabnr, QStringLiteral("4"));
    EXPECT_EQ(bezeich, QStringLiteral("Verteilung drei"));
    EXPECT_EQ(current(), QStringLiteral("VK1Z4"));
}

// The calculations exchange numbers, rows and all; the moved one stays current; the spare number is not left.
TEST_F(TreeEdit, CalculationSwap)
{
    open();
    select("C1");
    QTest::mouseClick(form->SB_Oben, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_1113:Höher geht nicht!"));
    QTest::mouseClick(form->SB_Unten, Qt::LeftButton);
    EXPECT_EQ(calculations(), (QStringList{"1:Zweite", "2:Erste"}));
    EXPECT_EQ(verrtab(), (QStringList{"2:4:V:3:K100:4000:04.2025:", "2:5:V:4:K200:4100::", "2:6:Z:1:K100:4000::",
                                      "1:7:U:2:K200:4000::"}));
    EXPECT_EQ(current(), QStringLiteral("C2"));
    QTest::mouseClick(form->SB_Unten, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_1115:Tiefer geht nicht!"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrtab where kalknr = 32767")), 0);
}

// Two assignment rows of a kind exchange their contents (validity included) and keep their numbers.
TEST_F(TreeEdit, RowSwapMovesItsValidity)
{
    open();
    select("VK1Z4");
    QTest::mouseClick(form->SB_Unten, Qt::LeftButton);
    EXPECT_EQ(verrtab().mid(0, 2), (QStringList{"1:4:V:4:K200:4100::", "1:5:V:3:K100:4000:04.2025:"}));
    EXPECT_EQ(current(), QStringLiteral("VK1Z5"));
    QTest::mouseClick(form->SB_Unten, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_1115:Tiefer geht nicht!"));
    select("ZK1Z6");
    QTest::mouseClick(form->SB_Oben, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_1113:Höher geht nicht!"));
    // A kind row does not move (its buttons are off; the action says so).
    select("VK1");
    EXPECT_FALSE(form->SB_Oben->isEnabled());
    form->EinsNachOben->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_753:Kann nicht verschoben werden!"));
}

TEST_F(TreeEdit, DeleteRules)
{
    open();
    const QStringList before = verrtab();
    select("C1");
    key(Qt::Key_Delete);
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_624:Knoten nicht leer"));
    select("VK1");
    form->pNavBar1->Click(QStringLiteral("DELETE"));
    EXPECT_EQ(lastMessage(), QStringLiteral("ILV_616:Knoten nicht leer"));
    EXPECT_EQ(verrtab(), before);

    // An assignment row goes after the question; its definition stays.
    select("ZK1Z6");
    answers = {mrNo};
    key(Qt::Key_Delete);
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("ILV_608:Wollen Sie den Knoten \""))) << lastMessage().toStdString();
    EXPECT_EQ(verrtab(), before);
    select("ZK1Z6");
    key(Qt::Key_Delete);
    EXPECT_EQ(verrtab().size(), 3);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrech where kzverrech = 'Z' and verrechnr = 1")), 1);

    // An empty calculation goes with its definition row alone.
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich) values ('0', 3, 'Leer')"));
    form->Laden();
    select("C3");
    key(Qt::Key_Delete);
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("ILV_627:"))) << lastMessage().toStdString();
    EXPECT_EQ(calculations(), (QStringList{"1:Erste", "2:Zweite"}));
    EXPECT_EQ(verrtab().size(), 3);
}

// The last row of a scope with allocation postings in an open month stays until they are reset; a row sharing
// the scope may go.
TEST_F(TreeEdit, ARowWithOpenAllocationPostingsStays)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    client.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, verrechnr, kzsh, btrfixvar, betrag) "
                               "values ('IZ', 202506, 'K100', 4000, 1, 'S', 'F', 50)"));
    open();
    select("ZK1Z6");
    key(Qt::Key_Delete);
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("zurücksetzen"))) << lastMessage().toStdString();
    EXPECT_EQ(verrtab().size(), 4);
    client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                               "values (2, 9, 'Z', 1, 'K100', 4000)"));
    form->Laden();
    select("ZK1Z6");
    key(Qt::Key_Delete);
    EXPECT_EQ(verrtab().size(), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrtab where verrtabnr = 6")), 0);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// Two sessions store rows at the same time: every row is stored under a number of its own.
TEST_F(TreeEdit, ConcurrentInsertsGetDistinctNumbers)
{
    constexpr int perThread = 15;
    std::vector<qint64> numbers[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            const std::unique_ptr<TsDatabase> db = client.connect();
            AllocationRowValues row;
            row.kalknr = 1;
            row.kzverrech = QStringLiteral("V");
            row.verrechnr = 3;
            row.ktnr = t == 0 ? QStringLiteral("K100") : QStringLiteral("K200");
            row.koartnr = 4000;
            for (int i = 0; i < perThread; ++i)
                numbers[t].push_back(insertAllocationRow(*db, row, QStringLiteral("THREAD")));
        });
    for (std::thread& t : threads)
        t.join();
    std::vector<qint64> all = numbers[0];
    all.insert(all.end(), numbers[1].begin(), numbers[1].end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrtab where anlbed = 'THREA'")), 2 * perThread);
}

} // namespace vamo::allocation::test

// The tree's keys change only what the form's level allows, and ask nothing about what it forbids: Ins adds a
// calculation up to level 1, Del removes an assignment row only at level 0 (DeleteRules), F2 renames and the
// arrows move up to level 2.
TEST_F(TreeEdit, TheKeysChangeOnlyWhatTheLevelAllows)
{
    struct Case {
        int level;
        bool inserts;
        bool changes;
    };
    const Case cases[] = {{1, true, true}, {2, false, true}, {3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        level = c.level;
        open();
        ASSERT_EQ(form->GetRecht(), c.level);
        const QStringList rows = verrtab();
        const QStringList calcs = calculations();
        asked.clear();
        shown.clear();

        select("C1");
        entered = {QStringLiteral("Neu")};
        key(Qt::Key_Insert);
        EXPECT_EQ(calculations().size(), calcs.size() + (c.inserts ? 1 : 0));
        EXPECT_EQ(asked.size(), c.inserts ? 1 : 0);

        select("ZK1Z6");
        answers = {mrYes};
        shown.clear();
        key(Qt::Key_Delete);
        EXPECT_EQ(verrtab(), rows);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();

        select("C1");
        entered = {QStringLiteral("Umbenannt")};
        key(Qt::Key_F2);
        EXPECT_EQ(calculations().contains(QStringLiteral("1:Umbenannt")), c.changes);

        select("C2");
        QCoreApplication::processEvents();
        EXPECT_EQ(form->SB_Oben->isEnabled(), c.changes);
        EXPECT_EQ(form->SB_Unten->isEnabled(), c.changes);

        form.reset();
        entered.clear();
        client.exec(QStringLiteral("delete from k_verrech where kzverrech = '0' and verrechnr > 2"));
        client.exec(QStringLiteral("update k_verrech set bezeich = 'Erste' where kzverrech = '0' and verrechnr = 1"));
    }
}
