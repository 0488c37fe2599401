// The seasonal factors: the sheet's rows and the one parse of the factor texts; the form on the demo client with
// the total shown and stored, a save of the name alone, and a delete that leaves no lock behind.
#include "../kostenarten/CostTypeFixture.h"

#include "framework/core/BasisDefs.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsDatagrid.h"
#include "framework/table/Locking.h"
#include "framework/table/TsTable.h"
#include "masterdata/saison/SeasonalSheet.h"
#include "masterdata/saison/TKSaisonfaktoren.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

using namespace vamo::masterdata;

TEST(SeasonalSheet, RowsAndTheTotalOfTheFactorTexts)
{
    // Indexes 0 to 11 give Periode1 to Periode12, and index 12 gives the total's field.
    EXPECT_EQ(seasonalFieldName(0), QStringLiteral("Periode1"));
    EXPECT_EQ(seasonalFieldName(11), QStringLiteral("Periode12"));
    EXPECT_EQ(seasonalFieldName(12), QStringLiteral("Gesamt"));
    const QStringList defs = seasonalSheetDefs();
    // Fourteen definitions: the first period's sits at index 1 and the total's at 13.
    ASSERT_EQ(defs.size(), 14);
    EXPECT_TRUE(defs[1].contains(QStringLiteral("Periode 01")));
    EXPECT_TRUE(defs[13].contains(QStringLiteral("Gesamt")));
    struct Case {
        QStringList texts;
        double total;
    } cases[] = {{{"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "2"}, 13},
                 {{"1,5"}, 1.5},
                 {{"1.000"}, 1},
                 {{"1.5", " 2 "}, 3.5},
                 {{"", "x", "0,25kg"}, 0.25}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(factorTotal(c.texts), c.total) << c.texts.join(QLatin1Char('|')).toStdString();
    // The comma is the decimal sign, and a whole number has no ",0".
    EXPECT_EQ(factorText(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(factorText(13), QStringLiteral("13"));
}

namespace {

class SeasonalForm : public test::MasterDataClient {
protected:
    // Leaves the form positioned on the record with SAISONNR key, failing the test if there is
    // none.
    TKSaisonfaktoren& open(int key)
    {
        TKSaisonfaktoren& f = show<TKSaisonfaktoren>(QStringLiteral("TKSaisonfaktoren"));
        EXPECT_TRUE(f.TA_Saison->Active());
        EXPECT_TRUE(f.TA_Saison->Locate(QStringLiteral("SAISONNR"), key));
        return f;
    }
    // Types a value into the sheet row of the field, as the value editor does.
    static void enter(TKSaisonfaktoren& f, const QString& field, const QString& text)
    {
        // The sheet has one row per field, found by Feldname, and holds its text in Wert. After
        // the post, events are pumped so the form's reaction runs before the caller checks the
        // total or the table state.
        TMemTable& s = *f.GR_Werte->Sheet();
        ASSERT_TRUE(s.Locate(QStringLiteral("Feldname"), field));
        s.Edit();
        s.FieldByName(QStringLiteral("Wert")).SetAsString(text);
        s.Post();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Reads straight from the database, not the form, so only posted values show. at(0) needs the
    // row to exist.
    QVariantList stored(int key)
    {
        return client.rows(QStringLiteral("select PERIODE1, PERIODE12, GESAMT, BEZEICH from K_SAISON where SAISONNR = ?"),
                           {key})
            .at(0);
    }
};

// Record 1 starts with every factor at 1, total 12. Periode12 set to 2 gives 13. Then Periode1 at
// 1,5 gives 13,5, and Periode12 at 1.000 gives 12,5, and these are the stored values.
TEST_F(SeasonalForm, TheTotalFollowsEveryFactorAndIsStored)
{
    TKSaisonfaktoren& f = open(1);
    EXPECT_EQ(f.SheetValue(QStringLiteral("Gesamt")), QStringLiteral("12"));
    enter(f, QStringLiteral("Periode12"), QStringLiteral("2"));
    EXPECT_EQ(f.SheetValue(QStringLiteral("Gesamt")), QStringLiteral("13"));
    // A sheet entry alone puts the record into edit, so the Post below has something to store.
    EXPECT_EQ(f.TA_Saison->State(), dsEdit);
    f.TA_Saison->Post();
    EXPECT_EQ(stored(1), (QVariantList{1.0, 2.0, 13.0, QStringLiteral("Gleichmäßig")}));

    ASSERT_TRUE(f.TA_Saison->Locate(QStringLiteral("SAISONNR"), 1));
    enter(f, QStringLiteral("Periode1"), QStringLiteral("1,5"));
    EXPECT_EQ(f.SheetValue(QStringLiteral("Gesamt")), QStringLiteral("13,5"));
    enter(f, QStringLiteral("Periode12"), QStringLiteral("1.000"));
    EXPECT_EQ(f.SheetValue(QStringLiteral("Gesamt")), QStringLiteral("12,5"));
    f.TA_Saison->Post();
    EXPECT_EQ(stored(1), (QVariantList{1.5, 1.0, 12.5, QStringLiteral("Gleichmäßig")}));
}

// Record 2 is stored with 0.5, 1.5 and total 12. Changing only the name must leave these untouched
// on save.
TEST_F(SeasonalForm, ANameOnlySaveKeepsTheFactors)
{
    TKSaisonfaktoren& f = open(2);
    f.TA_Saison->Edit();
    f.TA_Saison->FieldByName(QStringLiteral("BEZEICH")).SetAsString(QStringLiteral("Sommer"));
    f.TA_Saison->Post();
    EXPECT_EQ(stored(2), (QVariantList{0.5, 1.5, 12.0, QStringLiteral("Sommer")}));
}

TEST_F(SeasonalForm, DeleteAsksItsOwnQuestionAndLeavesNoLock)
{
    TKSaisonfaktoren& f = open(2);
    // The lock is taken before the delete, so the test can show that deleting releases it.
    f.TA_Saison->Edit(); // the row is locked while it is edited
    answer = mrNo;
    f.DeleteRecord();
    // The first delete is answered no; the form's own question is recorded and the row stays.
    EXPECT_EQ(messages.back().key, QStringLiteral("KSAISON_165"));
    EXPECT_EQ(messages.back().caption, QStringLiteral("LÖSCHEN"));
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_SAISON where SAISONNR = 2")).toInt(), 1);
    answer = mrYes;
    f.DeleteRecord();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_SAISON where SAISONNR = 2")).toInt(), 0);
    // After the yes, the form holds no lock reference.
    EXPECT_TRUE(f.TA_Saison->LockReference().isEmpty());
    // A separate connection can now take the lock on K_SAISON key "2" without error, so the lock
    // is gone from the database as well.
    auto other = client.connect();
    const vamo::table::LockIdentity anna{QStringLiteral("ANNA_VAMO"), QStringLiteral("ANNA"), QStringLiteral("PC2"),
                                         QDateTime::currentDateTime()};
    EXPECT_EQ(vamo::table::callLockProcedure(*other, QStringLiteral("K_SAISON"), QStringLiteral("2"), anna, true).errCode, 0);
}

TEST_F(SeasonalForm, CopyLeavesTheNumberToTheRange)
{
    TKSaisonfaktoren& f = open(2);
    // The preset reply confirms the copy and names record 1, which the form then positions on.
    replies[QStringLiteral("TStammKopieren")] = QStringLiteral("ModalResult=True\r\nsaisonnr=1");
    f.CopyRecord();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, QStringLiteral("TStammKopieren"));
    // Only the leading lines of the start text are pinned: table, key field, caption, the excluded
    // field and the source record 2.
    EXPECT_TRUE(commands.back().start.startsWith(
        QStringLiteral("Tabelle=K_SAISON\r\nKeyfield=saisonnr\r\nCaption=Saisonfaktor\r\nOhne=saisonnr\r\nQuelle=2\r\n")));
    EXPECT_EQ(f.TA_Saison->FieldByName(QStringLiteral("SAISONNR")).AsInteger(), 1);
}

TEST_F(SeasonalForm, AValueConfirmedWithReturnCountsAsAChangeAndIsStoredOnClose)
{
    TKSaisonfaktoren& f = open(1);
    f.activateWindow();
    auto& grid = *f.GR_Werte;
    grid.setFocus();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    TMemTable& sheet = *grid.Sheet();
    ASSERT_TRUE(sheet.Locate(QStringLiteral("Feldname"), QStringLiteral("Periode1")));
    // RecNo counts from 1 and model rows from 0, so record 1 is row 0.
    const int row = sheet.RecNo() - 1;
    int valueColumn = -1;
    // Looks up the value column by its title. If several columns were titled "Wert" the last would
    // win, and -1 remains when none is.
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (grid.model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Wert"))
            valueColumn = c;
    ASSERT_GE(valueColumn, 0);
    grid.setCurrentIndex(grid.model()->index(row, valueColumn));
    QTest::keyClick(&grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, &grid);
    // Selecting everything makes the typed 3 replace the old 1 rather than join it.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
    QTest::keyClicks(editor, QStringLiteral("3"));
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(f.TA_Saison->State(), dsEdit);
    // The total moves from 12 by +2 (1 to 3) to 14.
    EXPECT_EQ(f.SheetValue(QStringLiteral("Gesamt")), QStringLiteral("14"));
    messages.clear();
    answer = mrYes;
    f.close();
    ASSERT_FALSE(messages.empty());
    // Closing asks about the unposted change; yes stores 3 and 14.
    EXPECT_EQ(messages.back().key, QStringLiteral("STABLE_2356"));
    EXPECT_EQ(stored(1).value(0).toDouble(), 3.0);
    EXPECT_EQ(stored(1).value(2).toDouble(), 14.0);
}

// At "3 - Nur Lesen" Ctrl+V in a value cell and Tab leave the record as stored: it is not put into edit, so Tab
// stamps no change, and the sheet keeps its values.
TEST_F(SeasonalForm, PasteAndTabAtReadOnlyStampNothing)
{
    // The user name and level 3 give the read-only right that GetRecht confirms. The row before
    // includes the change stamp columns AENDBED and AENDDATUM.
    BasisDefs().SetValue(QStringLiteral("BedName"), QStringLiteral("LESER"));
    const QString row = QStringLiteral("select PERIODE1, GESAMT, AENDBED, AENDDATUM from K_SAISON where SAISONNR = 1");
    const std::vector<QVariantList> before = client.rows(row);
    level = 3;
    TKSaisonfaktoren& f = open(1);
    ASSERT_EQ(f.GetRecht(), 3);
    QApplication::setActiveWindow(&f);
    auto& grid = *f.GR_Werte;
    grid.setFocus();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    TMemTable& sheet = *grid.Sheet();
    ASSERT_TRUE(sheet.Locate(QStringLiteral("Feldname"), QStringLiteral("Periode1")));
    const QString shownBefore = f.SheetValue(QStringLiteral("Periode1"));
    // Column 1 is taken as the value column here.
    grid.setCurrentIndex(grid.model()->index(sheet.RecNo() - 1, 1));
    QApplication::clipboard()->setText(QStringLiteral("7"));
    QTest::keyClick(&grid, Qt::Key_V, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The paste leaves the record in browse and the shown value as it was.
    EXPECT_EQ(f.TA_Saison->State(), dsBrowse);
    EXPECT_EQ(f.SheetValue(QStringLiteral("Periode1")), shownBefore);
    QTest::keyClick(&grid, Qt::Key_Tab);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // The whole row is compared, so neither the values nor the stamp columns may differ.
    EXPECT_EQ(client.rows(row), before);
    messages.clear();
    f.close();
    // With nothing changed, closing asks nothing.
    EXPECT_TRUE(messages.empty());
}

} // namespace
