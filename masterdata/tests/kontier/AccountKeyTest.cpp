// The account-assignment keys on the group client: the tree of the keys with their receivers, the editor opened
// on the row's key by double click, Enter and INSERT, the delete that names the key's own row, removes the key
// with its receivers, reloads also on No, refuses a key in use and never acts on a key text of another form,
// and the report's start text.
#include "../pattern/TitleClick.h"
#include "../gruppen/GroupClient.h"

#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "masterdata/kontier/DefinitionUse.h"
#include "masterdata/kontier/TKKontierschluessel.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;

// Only "verrechnr=<int>" gives a number. The key name may be in any case and spaces around both
// parts are allowed. Extra text, another key, an empty or decimal value, or a value too large for
// int gives none.
TEST(AccountKeyText, OnlyAVerrechnrKeyWithAWholeNumberNamesADefinition)
{
    struct Case {
        const char* text;
        std::optional<int> number;
    } cases[] = {{"verrechnr=1", 1},           {"VERRECHNR=12", 12},       {" verrechnr = 7 ", 7},
                 {"verrechnr=1 or 1=1", {}},   {"verrechnr=1;drop", {}},   {"kstnr=1", {}},
                 {"verrechnr=", {}},           {"verrechnr=1.5", {}},      {"", {}},
                 {"verrechnr=99999999999", {}}, {"verrechnr=1\r\nx=2", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(definitionNumberOf(QString::fromLatin1(c.text)), c.number) << c.text;
}

namespace {

// What one call of the command handler carried.
struct EditorCall {
    QObject* owner = nullptr;
    QObject* sender = nullptr;
    TDataSet* dataSet = nullptr;
    QString name;
    int modal = 0;
    QString start;
};

class AccountKey : public vamo::masterdata::test::GroupClient {
protected:
    // The handler is installed after the first show, so calls made while the form opens are not
    // recorded.
    TKKontierschluessel& open()
    {
        TKKontierschluessel& f = show<TKKontierschluessel>(QStringLiteral("TKKontierschluessel"));
        EXPECT_TRUE(f.TA_Verteil->Active());
        f.activateWindow();
        settle();
        // Every call of the command handler, with what the form hands over.
        BasisDefs().OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            calls.push_back({r.Owner, r.Sender, r.DataSet, r.Name, r.Modal, r.Start});
            // The result is cleared so the form always gets an empty answer.
            result.clear();
        };
        return f;
    }
    // Moves to a tree row by OWNER. For example, V1 is key 1's own row and V1P2 is key 1's second
    // receiver.
    static void go(TKKontierschluessel& f, const QString& owner)
    {
        ASSERT_TRUE(f.TA_Verteil->Locate(QStringLiteral("OWNER"), owner)) << owner.toStdString();
    }
    static QToolButton* button(TKKontierschluessel& f, const char* word)
    {
        return qobject_cast<QToolButton*>(f.NV_Verteil->Button(QLatin1String(word)));
    }
    // Counts the definitions, the K_VERRECH rows marked 'V'.
    int keys() { return client.value(QStringLiteral("select count(*) from K_VERRECH where KZVERRECH = 'V'")).toInt(); }
    // Counts one key's receivers by joining on VERTEILNR.
    int receivers(int key)
    {
        return client
            .value(QStringLiteral("select count(*) from K_VERTEIL v join K_VERRECH r on r.VERTEILNR = v.VERTEILNR "
                                  "where r.KZVERRECH = 'V' and r.VERRECHNR = ?"),
                   {key})
            .toInt();
    }
    // All receivers of all keys: 6 in this client (2 + 3 + 1).
    int allReceivers() { return client.value(QStringLiteral("select count(*) from K_VERTEIL")).toInt(); }
    std::vector<EditorCall> calls;
};

TEST_F(AccountKey, TheTreeListsEachKeyFollowedByItsReceivers)
{
    TKKontierschluessel& f = open();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Kontierschlüssel"));
    EXPECT_EQ(f.property("HelpKeyword").toString(), QStringLiteral("Kontierschlüssel"));
    EXPECT_TRUE(f.TA_Verteil->TreeMode());
    // In tree order each key row comes before its receivers, of which there are 2, 3 and 1.
    EXPECT_EQ(column(*f.TA_Verteil, QStringLiteral("FUNKTION")),
              (QStringList{"Verteilung 1", "K1000", "K2000", "Verteilung 2", "K1000", "K2000", "K3000", "Verteilung 3",
                           "K3000"}));
    go(f, QStringLiteral("V1P1"));
    EXPECT_EQ(f.TA_Verteil->FieldByName(QStringLiteral("WIST")).AsFloat(), 60);
    EXPECT_EQ(f.TA_Verteil->FieldByName(QStringLiteral("BEZEICHNER")).AsString(), QStringLiteral("Verwaltung"));
    EXPECT_EQ(f.TA_Verteil->FieldByName(QStringLiteral("KEYVAL")).AsString(), QStringLiteral("verrechnr=1"));
    go(f, QStringLiteral("V1P2"));
    EXPECT_EQ(f.TA_Verteil->FieldByName(QStringLiteral("WIST")).AsFloat(), 40);
    EXPECT_EQ(f.TA_Verteil->FieldByName(QStringLiteral("PARENT")).AsString(), QStringLiteral("V1"));
    // The grid cannot be edited and selects whole rows.
    EXPECT_TRUE(f.GR_Verteilung->editTriggers() == QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(f.GR_Verteilung->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_NE(button(f, "PRINTER"), nullptr);
}

TEST_F(AccountKey, DeleteFromAReceiverRowNamesTheKeyAndRemovesItWithItsReceivers)
{
    TKKontierschluessel& f = open();
    // The cursor stands on a receiver row, but the question names the parent key.
    go(f, QStringLiteral("V1P2"));
    answer = mrYes;
    const int before = allReceivers();
    QTest::mouseClick(button(f, "DELETE"), Qt::LeftButton);
    settle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().key, QStringLiteral("KONTIER_105"));
    EXPECT_EQ(messages.back().caption, QStringLiteral("Kontierschlüssel"));
    EXPECT_EQ(messages.back().text, QStringLiteral("Wollen Sie die Verteilung \"Verteilung 1\" wirklich löschen?"));
    EXPECT_EQ(keys(), 2);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERRECH where KZVERRECH = 'V' and VERRECHNR = 1")).toInt(), 0);
    // Key 1's two receivers are removed, and key 2 keeps all three of its own.
    EXPECT_EQ(allReceivers(), before - 2);
    EXPECT_EQ(receivers(2), 3);
    // The tree was read again without key 1.
    EXPECT_FALSE(column(*f.TA_Verteil, QStringLiteral("FUNKTION")).contains(QStringLiteral("Verteilung 1")));
}

TEST_F(AccountKey, TheQuestionNamesTheKeysOwnRowAlsoInASortedGrid)
{
    TKKontierschluessel& f = open();
    // Sorted by the text: the receivers of key 2 come before any key row.
    const int funktion = vamo::masterdata::test::clickTitle(*f.GR_Verteilung, QStringLiteral("Funktion"));
    ASSERT_GE(funktion, 0);
    settle();
    QHeaderView* header = f.GR_Verteilung->horizontalHeader();
    // The title shows the ascending arrow the rows follow.
    EXPECT_EQ(header->sortIndicatorSection(), funktion);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // In this order the key row is not the row above V2P3, yet the question still names key 2.
    go(f, QStringLiteral("V2P3"));
    // No leaves the key in place.
    answer = mrNo;
    QTest::mouseClick(button(f, "DELETE"), Qt::LeftButton);
    settle();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back().text, QStringLiteral("Wollen Sie die Verteilung \"Verteilung 2\" wirklich löschen?"));
    EXPECT_EQ(keys(), 3);
}

TEST_F(AccountKey, NoKeepsTheKeyAndStillReadsTheTreeAgain)
{
    TKKontierschluessel& f = open();
    go(f, QStringLiteral("V2"));
    answer = mrNo;
    // One reload is expected even though nothing is deleted.
    const int opens = sqlOpens;
    QTest::mouseClick(button(f, "DELETE"), Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(keys(), 3);
    EXPECT_EQ(receivers(2), 3);
    EXPECT_EQ(sqlOpens, opens + 1);
}

TEST_F(AccountKey, AKeyAnAssignmentRowUsesIsRefused)
{
    TKKontierschluessel& f = open();
    go(f, QStringLiteral("V3P1"));
    answer = mrYes;
    const int opens = sqlOpens;
    QTest::mouseClick(button(f, "DELETE"), Qt::LeftButton);
    settle();
    ASSERT_EQ(messages.size(), 1u);
    // The refusal names key 3, which an assignment row uses, and the key, its receiver and one
    // reload all remain as before.
    EXPECT_EQ(messages.back().key, QStringLiteral("KONTIER_106"));
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("\"Verteilung 3\""))) << messages.back().text.toStdString();
    EXPECT_EQ(keys(), 3);
    EXPECT_EQ(receivers(3), 1);
    EXPECT_EQ(sqlOpens, opens + 1);
}

TEST_F(AccountKey, AKeyTextOfAnotherFormDeletesNothing)
{
    TKKontierschluessel& f = open();
    go(f, QStringLiteral("V1"));
    f.TA_Verteil->Edit();
    // Stores a key text that definitionNumberOf rejects in the row's KEYVAL.
    f.TA_Verteil->FieldByName(QStringLiteral("KEYVAL")).SetAsString(QStringLiteral("verrechnr=1 or 1=1"));
    f.TA_Verteil->Post();
    answer = mrYes;
    QTest::mouseClick(button(f, "DELETE"), Qt::LeftButton);
    settle();
    // No question is asked and nothing is deleted.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(keys(), 3);
    EXPECT_EQ(allReceivers(), 6);
    // The tree was read again: the row shows its own key once more.
    go(f, QStringLiteral("V1"));
    EXPECT_EQ(f.TA_Verteil->FieldByName(QStringLiteral("KEYVAL")).AsString(), QStringLiteral("verrechnr=1"));
}

TEST_F(AccountKey, DoubleClickEnterAndInsertOpenTheEditorOnTheRowsKeyThenReload)
{
    TKKontierschluessel& f = open();
    go(f, QStringLiteral("V2P1"));
    const int opens = sqlOpens;
    // A double click into the row.
    QTableView& grid = *f.GR_Verteilung;
    // After go the grid's current cell is on the located row.
    const QModelIndex cell = grid.currentIndex();
    ASSERT_TRUE(cell.isValid());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
    settle();
    // Enter in the grid, on key 1.
    go(f, QStringLiteral("V1"));
    grid.setFocus();
    // Return on key 1's own row opens the editor for key 1.
    QTest::keyClick(&grid, Qt::Key_Return);
    settle();
    // INSERT of the bar.
    go(f, QStringLiteral("V3P1"));
    // INSERT on V3P1 opens the editor for key 3 in place of the bar's own insert.
    QTest::mouseClick(button(f, "INSERT"), Qt::LeftButton);
    settle();
    ASSERT_EQ(calls.size(), 3u);
    // V2P1 maps to key 2, V1 to key 1 and V3P1 to key 3, in the order of the three actions.
    const QStringList starts{QStringLiteral("verrechnr=2"), QStringLiteral("verrechnr=1"), QStringLiteral("verrechnr=3")};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].name, QStringLiteral("TFVerteilung"));
        EXPECT_EQ(calls[i].start, starts[int(i)]);
        EXPECT_EQ(calls[i].modal, 1);
        EXPECT_EQ(calls[i].owner, &f);
        EXPECT_EQ(calls[i].sender, &f);
        EXPECT_EQ(calls[i].dataSet, f.TA_Verteil);
    }
    // Each editor call is followed by exactly one reload.
    EXPECT_EQ(sqlOpens, opens + 3);
    // The bar's own insert never ran: no definition was added.
    EXPECT_EQ(keys(), 3);
}

TEST_F(AccountKey, ThePrinterMenuStartsTheReportWithItsNameOnly)
{
    TKKontierschluessel& f = open();
    QToolButton* printer = button(f, "PRINTER");
    ASSERT_TRUE(printer && printer->menu());
    QAction* entry = nullptr;
    // The accelerator ampersand is removed before the text is compared.
    for (QAction* a : printer->menu()->actions())
        if (a->text().remove(QLatin1Char('&')) == QStringLiteral("Kontierschlüssel"))
            entry = a;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    settle();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, QStringLiteral("zqReporter4.dll"));
    // The start text is the report name alone, with no further lines.
    EXPECT_EQ(calls[0].start, QStringLiteral("Reportname=KKontierschlüssel*.fr4"));
}

} // namespace
