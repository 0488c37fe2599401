// Charging definitions: the price sheets built from a definition and its activity types and written back (pure),
// and the form as the operator works it from the menu and from the allocation row editor's command.
#include "DefinitionsMenu.h"

#include "allocation/definitions/PriceSheet.h"
#include "allocation/definitions/TFVerrechnung.h"
#include "framework/controls/TsEdit.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace vamo;
using namespace vamo::allocation;

namespace {

// Builds an offered activity type numbered n and named "Leistung n", with a distinct price in each
// price column. Column i gets n*10+i+1, so activity type 1 gets 11 in the first column and 12 in
// the second. These are the 11,00 and 12,00 the sheet cases below expect for Ist variabel and Ist
// fix.
OfferedActivity activity(int n, bool used)
{
    OfferedActivity a;
    a.leistnr = n;
    a.bezeich = QStringLiteral("Leistung %1").arg(n);
    for (int i = 0; i < priceColumns().size(); ++i)
        a.prices.insert(priceColumns()[i], n * 10 + i + 1);
    // inSelection decides whether the sheet shows the type as "JA - verwenden" with price rows
    // under it, or as "NEIN - nicht verwenden" with none.
    a.inSelection = used;
    return a;
}

// Flattens each sheet row to "id|parent|text|field|value", the form the sheet() strings of the
// form tests also take, so one expected string states a whole row; a parent of 0 marks a top row.
QStringList rowTexts(const std::vector<PriceSheetRow>& rows)
{
    QStringList out;
    for (const PriceSheetRow& r : rows)
        out << QStringList{QString::number(r.id), QString::number(r.parent), r.text, r.field, r.value}.join(u'|');
    return out;
}

// Each case gives the sub-kind (L activity types, F fixed values), the price setting and the
// one-price flag. Setting 2 gives six price rows, 1 gives only Ist variabel and Ist fix, and 3
// gives no price row but a "Nur Preise kalkulieren" row. Ids count from 201, and price rows hang
// under the row they belong to; fixed-value rows hang under 200.
TEST(ChargingSheet, RowsBySubKindPriceSettingAndOnePriceFlag)
{
    // The definition's own prices are given in the German form: "1,5" comes back as "1,50"
    // wherever the sheet lists the definition's prices.
    DefinitionValues definition{{"preisistvar", "1,5"}, {"preisistfix", "2"}, {"preisplanvar", "3"},
                                {"preisplanfix", "4"},  {"preisaplanvar", "5"}, {"preisaplanfix", "6"},
                                {"kznurpreise", "N"}};
    // Only activity type 1 is in the selection, so only it gets price rows; type 2 ends every L
    // sheet as "NEIN".
    const std::vector<OfferedActivity> activities{activity(1, true), activity(2, false)};
    // Common tails of the expected rows; each case appends "JA" or "NEIN" to the flag row.
    const QString all = QStringLiteral("Preise für alle Leistungen|k_verrech.kzlartpreise|");
    const QString one = QStringLiteral("Leistung 1 Leistung 1|k_leistung.leistnr=1|JA - verwenden");
    const QString two = QStringLiteral("Leistung 2 Leistung 2|k_leistung.leistnr=2|NEIN - nicht verwenden");
    struct Case {
        char kind, pricing;
        const char* onePrice;
        QStringList rows;
    } cases[] = {
        {'L', '2', "N",
         {"201|0|" + all + "NEIN", "202|0|" + one, "203|202|Preis Ist variabel|k_leistung.preisistvar|11,00",
          "204|202|Preis Ist fix|k_leistung.preisistfix|12,00", "205|202|Preis Plan variabel|k_leistung.preisplanvar|13,00",
          "206|202|Preis Plan fix|k_leistung.preisplanfix|14,00",
          "207|202|Preis Alternativ-Plan variabel|k_leistung.preisaplanvar|15,00",
          "208|202|Preis Alternativ-Plan fix|k_leistung.preisaplanfix|16,00", "209|0|" + two}},
        {'L', '1', "J",
         {"201|0|" + all + "JA", "202|201|Preis Ist variabel|k_verrech.preisistvar|1,50",
          "203|201|Preis Ist fix|k_verrech.preisistfix|2,00", "204|0|" + one, "205|0|" + two}},
        {'L', '1', "",
         {"201|0|" + all + "NEIN", "202|0|" + one, "203|202|Preis Ist variabel|k_leistung.preisistvar|11,00",
          "204|202|Preis Ist fix|k_leistung.preisistfix|12,00", "205|0|" + two}},
        {'L', '3', "J",
         {"201|0|" + all + "JA", "202|0|Nur Preise kalkulieren|k_verrech.KZNURPREISE|NEIN", "203|0|" + one,
          "204|0|" + two}},
        {'F', '2', "N",
         {"201|200|Ist variabel|preisistvar|1,50", "202|200|Ist fix|preisistfix|2,00",
          "203|200|Plan variabel|preisplanvar|3,00", "204|200|Plan fix|preisplanfix|4,00",
          "205|200|Alternativ-Plan variabel|preisaplanvar|5,00", "206|200|Alternativ-Plan fix|preisaplanfix|6,00"}},
        {'F', '3', "N", {"201|0|Nur Preise kalkulieren|KZNURPREISE|NEIN"}},
    };
    // The same definition serves every case, and only kzlartpreise is replaced on each pass. The
    // third case shows that an empty flag reads as "NEIN" and keeps the prices per activity type.
    for (const Case& c : cases) {
        definition.insert(QStringLiteral("kzlartpreise"), QString::fromLatin1(c.onePrice));
        // The streamed kind, setting and flag name the case that failed.
        EXPECT_EQ(rowTexts(BuildPriceProperties(QLatin1Char(c.kind), QLatin1Char(c.pricing), definition, activities)), c.rows)
            << c.kind << c.pricing << c.onePrice;
    }
}

TEST(ChargingSheet, WriteBackKeepsTheActivityTypesTheSheetDoesNotList)
{
    // Builds a row with only id, field and value set; these are all that these cases give the
    // write-back.
    const auto row = [](int id, const char* field, const char* value) {
        PriceSheetRow r;
        r.id = id;
        r.field = QString::fromLatin1(field);
        r.value = QString::fromUtf8(value);
        return r;
    };
    // Activity type 2 is chosen, with one price under it. Activity type 4 is listed but not used,
    // and a price row follows it.
    const std::vector<PriceSheetRow> sheet{row(201, "k_verrech.kzlartpreise", "NEIN"),
                                           row(202, "k_leistung.leistnr=2", "JA - verwenden"),
                                           row(203, "k_leistung.preisistvar", "7,25"),
                                           row(204, "k_leistung.leistnr=4", "NEIN - nicht verwenden"),
                                           row(205, "k_leistung.preisistvar", "9")};
    // The old selection "1-5,7" is 1,2,3,4,5,7. The listed types 2 and 4 come out of it and the
    // chosen 2 leads, giving 2 and then 1,3,5,7: "2,1,3,5,7".
    const PriceWrite w = WritePriceProperties(QLatin1Char('L'), QLatin1Char('2'), sheet, QStringLiteral("1-5,7"));
    // The flag row's "NEIN" is written as "N".
    EXPECT_EQ(w.definition, (QList<QPair<QString, QString>>{{"kzlartpreise", "N"}}));
    EXPECT_TRUE(w.setsActivities);
    EXPECT_EQ(w.activityList, QStringLiteral("2,1,3,5,7"));
    ASSERT_EQ(w.prices.size(), 1u); // the price below the unused activity type goes nowhere
    EXPECT_EQ(w.prices[0].leistnr, 2);
    EXPECT_EQ(w.prices[0].column, QStringLiteral("preisistvar"));
    EXPECT_EQ(w.prices[0].value, QStringLiteral("7,25"));

    // The fixed-value page's prices are the definition's own: the flag says so whatever the activity page left.
    const std::vector<PriceSheetRow> fixed{row(201, "preisistvar", "1,5"), row(202, "KZNURPREISE", "JA")};
    // On the fixed-value page the upper-case "KZNURPREISE" row is written as lower-case
    // kznurpreise, with "JA" as "J", and kzlartpreise "J" is added after the sheet's own fields.
    EXPECT_EQ(WritePriceProperties(QLatin1Char('F'), QLatin1Char('1'), fixed, QStringLiteral("1")).definition,
              (QList<QPair<QString, QString>>{{"preisistvar", "1,5"}, {"kznurpreise", "J"}, {"kzlartpreise", "J"}}));
    // With an empty old selection, the fixed-value page writes no activity list.
    EXPECT_FALSE(WritePriceProperties(QLatin1Char('F'), QLatin1Char('1'), fixed, {}).setsActivities);
    // With price setting 3, neither the price row nor the "Nur Preise" row of the sheet is
    // written; only the flag remains.
    EXPECT_EQ(WritePriceProperties(QLatin1Char('F'), QLatin1Char('3'), fixed, {}).definition,
              (QList<QPair<QString, QString>>{{"kzlartpreise", "J"}}));

    // A price that is no number is refused with the words of a number cell; a number with comma or point passes.
    for (const char* number : {"", "7,5", "7.5", " 12 ", "-3"})
        EXPECT_TRUE(refusedPriceText(QString::fromLatin1(number)).isEmpty()) << number;
    // Letters, a second separator and a trailing letter are refused, while the loop above shows
    // that empty text, surrounding blanks and a sign pass.
    for (const char* text : {"x", "1,2,3", "7a"})
        EXPECT_FALSE(refusedPriceText(QString::fromLatin1(text)).isEmpty()) << text;
}

// The chosen numbers lead, followed by the old selection with every listed number taken out. A
// range is split around a number removed from it, so "1-5" without 3 becomes "1-2,4-5". Text that
// is no number stays, so "x,7" keeps "x".
TEST(ChargingSheet, ActivitySelectionMerge)
{
    // listed is what the sheet offered, chosen is what it marked "JA", and merged is the expected
    // selection text.
    struct Case {
        const char* old;
        QSet<int> listed;
        QList<int> chosen;
        const char* merged;
    } cases[] = {
        {"1,3", {1, 2}, {1}, "1,3"},       {"1-5", {3}, {}, "1-2,4-5"}, {"", {1, 2}, {2}, "2"},
        {"x,7", {7}, {}, "x"},             {"1,3", {}, {}, "1,3"},      {"2-3", {2, 3}, {2, 3}, "2,3"},
        {"1-3", {1, 3}, {}, "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mergeActivitySelection(QString::fromLatin1(c.old), c.listed, c.chosen), QString::fromLatin1(c.merged))
            << c.old;
}

// A fixture of its own on ChargingMenu, which the key and receiver fixtures below build on.
class ChargingForm : public vamo::allocation::test::ChargingMenu {};

// Opened from the menu the definition has no start account, so only the flag row shows. The save
// still keeps the stored selection "1,3", because no activity type was listed that could be taken
// out of it.
TEST_F(ChargingForm, FromTheMenuASaveKeepsTheActivitySelection)
{
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
        EXPECT_EQ(f.TA_Verrech->FieldByName(QStringLiteral("VERRECHNR")).AsInteger(), 1);
        EXPECT_EQ(f.PC_Mengen->currentWidget(), f.TS_Leistung);
        // No start account: no activity type is offered.
        EXPECT_EQ(sheet(*f.GR_Detail), (QStringList{"201|0|Preise für alle Leistungen|k_verrech.kzlartpreise|NEIN"}));
        // "JA" adds the definition's price rows under the flag row, starting with Ist variabel at
        // 0,00.
        setValue(*f.GR_Detail, 201, QStringLiteral("JA"));
        EXPECT_EQ(sheet(*f.GR_Detail).value(1), QStringLiteral("202|201|Preis Ist variabel|k_verrech.preisistvar|0,00"));
        f.ED_bezeich->setFocus();
        f.ED_bezeich->selectAll();
        QTest::keyClicks(f.ED_bezeich, QStringLiteral("Neu"));
        // Ctrl+S goes to the name edit, which has the focus, not to the grid.
        QTest::keyClick(f.ED_bezeich, Qt::Key_S, Qt::ControlModifier);
        settle();
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse);
    });
    EXPECT_EQ(stored(QStringLiteral("bezeich")), QStringLiteral("Neu"));
    EXPECT_EQ(stored(QStringLiteral("kzlartpreise")), QStringLiteral("J"));
    EXPECT_EQ(stored(QStringLiteral("refleistnr")), QStringLiteral("1,3"));
}

// Opened by command with a start account, activity type 1 is in the selection with its price 2,00,
// and type 2 is offered unused.
TEST_F(ChargingForm, ActivityPricesAreWrittenWithTheDefinitionsSaveOnly)
{
    const QString before = price(1, "preisistvar");
    // Typed, then the form closed without saving: K_LEISTUNG keeps its price.
    answers = {int(mrNo)};
    // The command still yields "1" after a close that saved nothing.
    EXPECT_EQ(byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QString::fromLatin1(kStart), [&](TFVerrechnung& f) {
                  EXPECT_EQ(sheet(*f.GR_Detail).mid(0, 3),
                            (QStringList{"201|0|Preise für alle Leistungen|k_verrech.kzlartpreise|NEIN",
                                         "202|0|Leistung 1 Leistung 1|k_leistung.leistnr=1|JA - verwenden",
                                         "203|202|Preis Ist variabel|k_leistung.preisistvar|2,00"}));
                  EXPECT_EQ(sheet(*f.GR_Detail).last(), QStringLiteral("209|0|Leistung 2 Leistung 2|k_leistung.leistnr=2|NEIN - nicht verwenden"));
                  setValue(*f.GR_Detail, 203, QStringLiteral("7,5"));
                  // Using activity type 2 rebuilds the sheet: the typed price stays, 2 gets its price rows.
                  setValue(*f.GR_Detail, 209, QStringLiteral("JA - verwenden"));
                  EXPECT_EQ(sheet(*f.GR_Detail).value(2), QStringLiteral("203|202|Preis Ist variabel|k_leistung.preisistvar|7,50"));
                  // value(9) is the tenth row: the rows of type 2 follow the nine rows 201 to 209,
                  // so 210 is its first price row.
                  EXPECT_EQ(sheet(*f.GR_Detail).value(9), QStringLiteral("210|209|Preis Ist variabel|k_leistung.preisistvar|4,00"));
                  EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
                  // While the form is in edit, K_LEISTUNG still holds the old price; activity
                  // prices reach the database only with the save.
                  EXPECT_EQ(price(1, "preisistvar"), before);
              }),
              QStringLiteral("1"));
    EXPECT_EQ(price(1, "preisistvar"), before);
    // The close without saving leaves the selection as it was stored.
    EXPECT_EQ(stored(QStringLiteral("refleistnr")), QStringLiteral("1,3"));

    // Typed and saved: the price and the selection are stored.
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QString::fromLatin1(kStart), [&](TFVerrechnung& f) {
        setValue(*f.GR_Detail, 203, QStringLiteral("7,5"));
        setValue(*f.GR_Detail, 209, QStringLiteral("JA - verwenden"));
        // Ctrl+S on the grid stores the definition, the activity prices and the selection.
        QTest::keyClick(f.GR_Detail, Qt::Key_S, Qt::ControlModifier);
        settle();
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    EXPECT_DOUBLE_EQ(price(1, "preisistvar").toDouble(), 7.5);
    // Activity types 1 and 2 were listed and both chosen, so they lead; 3 stays from the old
    // "1,3", giving "1,2,3".
    EXPECT_EQ(stored(QStringLiteral("refleistnr")), QStringLiteral("1,2,3"));
}

TEST_F(ChargingForm, AnEmptySubKindShowsFixedValuesAndStoresF)
{
    // Price setting 3 leaves the fixed-value sheet with the single "Nur Preise kalkulieren" row.
    client.exec(QStringLiteral("update k_verrech set kzverteil = null, kzpreise = '3', kznurpreise = 'N' "
                               "where kzverrech = 'R' and verrechnr = 1"));
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QStringLiteral("verrechnr=1"), [&](TFVerrechnung& f) {
        EXPECT_EQ(f.ED_KZVERTEIL->QLineEdit::text(), QStringLiteral("F-Festwert"));
        EXPECT_EQ(f.PC_Mengen->currentWidget(), f.TS_Festwerte);
        EXPECT_FALSE(f.GR_Preis->isEnabled());
        EXPECT_EQ(sheet(*f.GR_Preis), (QStringList{"201|0|Nur Preise kalkulieren|KZNURPREISE|NEIN"}));
        // Edit() puts the definition into edit without any typed change, so that Ctrl+S saves it
        // and writes the F the screen shows.
        f.TA_Verrech->Edit();
        QTest::keyClick(f.ED_bezeich, Qt::Key_S, Qt::ControlModifier);
        settle();
    });
    EXPECT_EQ(stored(QStringLiteral("kzverteil")), QStringLiteral("F"));
}

// The form's grids and bar driven as the operator drives them.
class ChargingKeys : public ChargingForm {
protected:
    void SetUp() override
    {
        // The base setup runs first, because it provides the definition that these statements
        // change.
        ChargingForm::SetUp();
        // Definition 1 by fixed values with one receiver K100, prices per cost kind.
        client.exec(QStringLiteral("update k_verrech set kzverteil = 'F', kzpreise = '2' where kzverrech = 'R' and verrechnr = 1"));
        // K100 goes in at position 1 of the definition's distribution table, found by its
        // verteilnr.
        client.exec(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) values (?, 1, 'K100', 10, 0)"),
                    {verteilnr(1)});
    }
    // Reads the definition's verteilnr as the single value of the select, through count().
    int verteilnr(int number)
    {
        return count(QStringLiteral("select verteilnr from k_verrech where kzverrech = 'R' and verrechnr = ?"), {number});
    }
    // "posnr|ktnr" of the stored receivers of a definition.
    QStringList storedReceivers(int number)
    {
        QStringList out;
        // The rows are ordered by posnr, so the list shows the positions the save gave, and each
        // ktnr is trimmed before it is compared.
        for (const QVariantList& r : client.rows(QStringLiteral("select posnr, ktnr from k_verteil where verteilnr = ? order by posnr"),
                                                 {verteilnr(number)}))
            out << r[0].toString() + QLatin1Char('|') + r[1].toString().trimmed();
        return out;
    }
    static QStringList receivers(TMemTable& t)
    {
        QStringList out;
        // A pending insert or edit is ended first, so that a receiver still being typed is listed
        // too.
        t.CheckBrowseMode();
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName(QStringLiteral("KTNR")).AsString().trimmed();
        return out;
    }
    // Clicks the value cell of the sheet's last row and types the text into it.
    static void typeIntoLastRow(grid::TsDatagrid& g, const QString& text)
    {
        // Makes the same click as the list choice below, then types the text into the cell's
        // editor.
        clickLastRow(g);
        typeInto(g, text);
    }
    // Clicks the value cell of the sheet's last row, opens its list with Alt+Down and takes its first line.
    static void chooseFirstLineInLastRow(grid::TsDatagrid& g)
    {
        clickLastRow(g);
        QTest::keyClick(&g, Qt::Key_Down, Qt::AltModifier);
        settle();
        // Alt+Down must have opened the list; without it, Home and Return would act on the grid
        // instead.
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // Home and Return go to the widget focused(g) finds, so Home selects the list's first line
        // and Return takes it.
        QTest::keyClick(focused(g), Qt::Key_Home);
        QTest::keyClick(focused(g), Qt::Key_Return);
        settle();
        // The list closed: its line is taken into the cell at once; an editor still open closes with Return.
        if (auto* box = g.viewport()->findChild<QComboBox*>())
            QTest::keyClick(box, Qt::Key_Return);
        settle();
    }
    static void clickLastRow(grid::TsDatagrid& g)
    {
        // The last row and last column hold the value cell, and the click lands on the centre of
        // its visual rectangle.
        const QModelIndex cell = g.model()->index(g.model()->rowCount() - 1, g.model()->columnCount() - 1);
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(cell).center());
        settle();
    }
};

// Down on the last receiver and Insert add a receiver, Ctrl+Del removes one: the definition keeps all its
// receivers.
TEST_F(ChargingKeys, FixedValuesTakeSeveralReceivers)
{
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QStringLiteral("verrechnr=1"), [&](TFVerrechnung& f) {
        ASSERT_EQ(f.PC_Mengen->currentWidget(), f.TS_Festwerte);
        grid::TsGrid& g = *f.GR_Festwerte;
        g.setFocus();
        toColumn(g, "ktnr");
        const auto typeAccount = [&](const char* ktnr) { typeInto(g, QString::fromLatin1(ktnr)); };
        // Down on the last receiver appends a row in insert.
        QTest::keyClick(&g, Qt::Key_Down);
        settle();
        EXPECT_EQ(f.TA_Verteil->State(), dsInsert);
        typeAccount("K200");
        // Typing a receiver puts the definition into edit as well.
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        QTest::keyClick(&g, Qt::Key_Insert);
        settle();
        EXPECT_EQ(f.TA_Verteil->State(), dsInsert);
        toColumn(g, "ktnr");
        typeAccount("T1");
        // Insert put T1 before the row it was pressed on, K200.
        EXPECT_EQ(receivers(*f.TA_Verteil).join(u',').toStdString(), "K100,T1,K200");
        // The first receiver goes.
        QTest::keyClick(&g, Qt::Key_Home, Qt::ControlModifier);
        settle();
        ASSERT_EQ(f.TA_Verteil->FieldByName(QStringLiteral("KTNR")).AsString().trimmed(), QStringLiteral("K100"));
        QTest::keyClick(&g, Qt::Key_Delete, Qt::ControlModifier);
        settle();
        EXPECT_EQ(receivers(*f.TA_Verteil).join(u',').toStdString(), "T1,K200");
        QTest::keyClick(&g, Qt::Key_S, Qt::ControlModifier);
        settle();
        EXPECT_EQ(f.TA_Verrech->State(), dsBrowse) << shown.join(u'\n').toStdString();
    });
    // The positions are given anew in the order shown: T1 becomes 1 and K200 becomes 2.
    EXPECT_EQ(storedReceivers(1).join(u',').toStdString(), "1|T1,2|K200");
}

// A value typed into the last row of the price sheet counts at once: the close asks and saves it. On the sheet of
// a single row, "JA" for one price for all activity types shows the definition's price rows.
TEST_F(ChargingKeys, AValueTypedIntoTheLastSheetRowCountsAtOnce)
{
    // The fixed-value sheet ends with Alternativ-Plan fix. Typing 5 there and closing without
    // Ctrl+S brings the save question.
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QStringLiteral("verrechnr=1"), [&](TFVerrechnung& f) {
        ASSERT_EQ(sheet(*f.GR_Preis).last(), QStringLiteral("206|200|Alternativ-Plan fix|preisaplanfix|0,00"));
        typeIntoLastRow(*f.GR_Preis, QStringLiteral("5"));
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
    });
    // No answer is set here, and the stored 5 shows that the question ended in a save.
    EXPECT_EQ(shown.join(u'\n').toStdString(), "STABLE_2356:Daten wurden geändert. Speichern?");
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("preisaplanfix")).toDouble(), 5);

    // On the activity page with no start account, the sheet is the flag row alone, which is the
    // last row chooseFirstLineInLastRow works on.
    client.exec(QStringLiteral("update k_verrech set kzverteil = 'L', kzlartpreise = 'N' where kzverrech = 'R' and verrechnr = 1"));
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
        ASSERT_EQ(sheet(*f.GR_Detail), (QStringList{"201|0|Preise für alle Leistungen|k_verrech.kzlartpreise|NEIN"}));
        // The first line of the list is "JA", so the sheet is rebuilt with the definition's price
        // rows under 201.
        chooseFirstLineInLastRow(*f.GR_Detail);
        EXPECT_EQ(sheet(*f.GR_Detail).value(0), QStringLiteral("201|0|Preise für alle Leistungen|k_verrech.kzlartpreise|JA"));
        EXPECT_EQ(sheet(*f.GR_Detail).value(1), QStringLiteral("202|201|Preis Ist variabel|k_verrech.preisistvar|0,00"));
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        QTest::keyClick(f.GR_Detail, Qt::Key_S, Qt::ControlModifier);
        settle();
    });
    EXPECT_EQ(stored(QStringLiteral("kzlartpreise")), QStringLiteral("J"));
}

// "-" on a definition that an allocation row uses: the refusal comes at once with the database's words, and the
// definition stays (closing the form shows nothing more).
TEST_F(ChargingKeys, DeletingADefinitionInUseIsRefusedAtOnce)
{
    // Collects action errors for the count at the end; the refused delete gives one.
    const vamo::test::ExpectedActionErrors expectedFailures;
    // An allocation row on definition 1 puts the definition in use.
    client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                               "values (1, 1, 'R', 1, 'K100', 4000)"));
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QStringLiteral("verrechnr=1"), [&](TFVerrechnung& f) {
        auto* del = qobject_cast<QToolButton*>(f.pNavBar1->Button(QStringLiteral("DELETE")));
        ASSERT_NE(del, nullptr);
        QTest::mouseClick(del, Qt::LeftButton);
        settle();
        const QString said = shown.join(u'\n');
        EXPECT_TRUE(said.contains(QStringLiteral("Die Verrechnung 1 wird in der Leistungsverrechnung verwendet und kann "
                                                 "nicht gelöscht werden")))
            << said.toStdString();
        EXPECT_EQ(f.TA_Verrech->FieldByName(QStringLiteral("VERRECHNR")).AsInteger(), 1);
        EXPECT_EQ(f.TA_Verrech->RecordCount(), 1);
        // Cleared so that the check after the form sees only what closing adds.
        shown.clear();
    });
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString(); // nothing more on closing
    // The definition is still stored, once.
    EXPECT_EQ(count(QStringLiteral("select count(*) from k_verrech where kzverrech = 'R' and verrechnr = 1")), 1);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// A number typed into the key edit shows that definition whole: its page, its sheet and its receivers.
TEST_F(ChargingKeys, ANumberTypedIntoTheKeyEditShowsThatDefinitionWhole)
{
    // Definition 2 is on the activity-type page, with one price for all and the selection "1",
    // next to definition 1 on the fixed-value page from SetUp.
    client.exec(QStringLiteral("insert into k_verrech (kzverrech, verrechnr, bezeich, kzverteil, kzpreise, kzlartpreise, "
                               "refleistnr) values ('R', 2, 'Verrechnung zwei', 'L', '2', 'J', '1')"));
    // Definition 1 by fixed values (receiver K100), definition 2 by activity types with one price.
    byCommand<TFVerrechnung>(QStringLiteral("TFVerrechnung"), QStringLiteral("verrechnr=2"), [&](TFVerrechnung& f) {
        ASSERT_EQ(f.TA_Verrech->FieldByName(QStringLiteral("VERRECHNR")).AsInteger(), 2);
        ASSERT_EQ(f.PC_Mengen->currentWidget(), f.TS_Leistung);
        f.ED_Verrechnr->setFocus();
        f.ED_Verrechnr->selectAll();
        QTest::keyClicks(f.ED_Verrechnr, QStringLiteral("1"));
        // Return in the key edit loads the definition whose number was typed.
        QTest::keyClick(f.ED_Verrechnr, Qt::Key_Return);
        settle();
        EXPECT_EQ(f.TA_Verrech->FieldByName(QStringLiteral("VERRECHNR")).AsInteger(), 1);
        EXPECT_EQ(f.ED_KZVERTEIL->QLineEdit::text(), QStringLiteral("F-Festwert"));
        EXPECT_EQ(f.PC_Mengen->currentWidget(), f.TS_Festwerte);
        // The sheet changes with the page: the fixed-value rows hang under 200.
        EXPECT_EQ(sheet(*f.GR_Preis).value(0), QStringLiteral("201|200|Ist variabel|preisistvar|0,00"));
        // The receivers shown are those of definition 1, from its distribution table.
        EXPECT_EQ(receivers(*f.TA_Verteil).join(u',').toStdString(), "K100");
    });
}

// The receivers of fixed values typed as the operator types them: a new row with Down, the account, Ctrl+S.
class ChargingReceivers : public ChargingKeys {
protected:
    // Adds one receiver through the shared helper, on the fixed-value grid.
    static void addReceiver(TFVerrechnung& f, const QString& ktnr) { DefinitionsMenu::addReceiver(*f.GR_Festwerte, ktnr); }
    static void save(TFVerrechnung& f)
    {
        // Ctrl+S goes to the receivers' grid.
        QTest::keyClick(f.GR_Festwerte, Qt::Key_S, Qt::ControlModifier);
        settle();
    }
};

// A receiver must be an existing account, each account once; the account is stored as checked (upper case). A
// refused save stores nothing and keeps the definition in edit.
TEST_F(ChargingReceivers, ReceiversAreCheckedAndStoredInUpperCase)
{
    // Each case types receivers on top of the stored K100 and saves. message is the expected
    // refusal, and stored is the receivers after the form has closed. As the messages show,
    // accounts starting with K are checked as Kostenstelle and those starting with T as
    // Kostenträger.
    struct Case {
        QStringList typed;
        const char* message; // empty: saved
        const char* stored;
    } cases[] = {
        {{"K9999"}, "Kostenstelle \"9999\" nicht angelegt!", "1|K100"},
        {{"T7"}, "Kostenträger \"7\" nicht angelegt!", "1|K100"},
        {{"K200", "K200"}, "Kostenstelle \"200\" ist mehrfach als Empfänger angegeben!", "1|K100"},
        {{"k100"}, "Kostenstelle \"100\" ist mehrfach als Empfänger angegeben!", "1|K100"},
        {{"k200", "t1"}, "", "1|K100,2|K200,3|T1"},
    };
    // The refused cases leave "1|K100" stored, so each case starts from it; only the last case
    // saves.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.join(u',').toStdString());
        // Cleared so that each case checks only its own words.
        shown.clear();
        fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
            ASSERT_EQ(f.PC_Mengen->currentWidget(), f.TS_Festwerte);
            for (const QString& ktnr : c.typed)
                addReceiver(f, ktnr);
            save(f);
            const QString said = shown.join(u'\n');
            // An empty message means the save must pass.
            if (*c.message) {
                EXPECT_TRUE(said.contains(QString::fromUtf8(c.message))) << said.toStdString();
                EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
                answers = {int(mrNo)}; // closing discards the refused edit
            } else {
                EXPECT_TRUE(said.isEmpty()) << said.toStdString();
                EXPECT_EQ(f.TA_Verrech->State(), dsBrowse);
            }
        });
        // Receivers are stored as checked: "k200" and "t1" come out in upper case, at positions 2
        // and 3 after K100.
        EXPECT_EQ(storedReceivers(1).join(u',').toStdString(), c.stored);
    }
}

// The definition and its receivers are saved in one transaction: when a receiver cannot be stored (another
// workstation saved a row of the same position meanwhile), the renamed definition is not stored either.
TEST_F(ChargingReceivers, ADefinitionIsNeverStoredWithoutItsReceivers)
{
    // Collects the save's failure; one is expected.
    const vamo::test::ExpectedActionErrors expectedFailures;
    // A second connection acts as the other workstation.
    const std::unique_ptr<TsDatabase> other = client.connect();
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
        f.ED_bezeich->setFocus();
        f.ED_bezeich->selectAll();
        QTest::keyClicks(f.ED_bezeich, QStringLiteral("Umbenannt"));
        addReceiver(f, QStringLiteral("K200"));
        // The other workstation fills position 2 before the save, so the receiver added after K100
        // meets a stored row.
        other->ExecuteImmediate(QStringLiteral("insert into k_verteil (verteilnr, posnr, ktnr, planwert, istwert) "
                                               "values (%1, 2, 'T1', 5, 0)")
                                    .arg(verteilnr(1)));
        save(f);
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("Fehler beim Speichern der Verteilungstabelle")))
            << shown.join(u'\n').toStdString();
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        // The rename has not reached the database, while the form keeps it in edit.
        EXPECT_EQ(stored(QStringLiteral("bezeich")), QStringLiteral("Verrechnung eins"));
        // Only the other workstation's T1 is stored at position 2.
        EXPECT_EQ(storedReceivers(1).join(u',').toStdString(), "1|K100,2|T1");
        answers = {int(mrNo)};
    });
    // Closing with No stores nothing either.
    EXPECT_EQ(stored(QStringLiteral("bezeich")), QStringLiteral("Verrechnung eins"));
    EXPECT_EQ(storedReceivers(1).join(u',').toStdString(), "1|K100,2|T1");
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// "-" on a definition in use while it is edited: the refusal stores nothing of the edit, which stays unsaved.
TEST_F(ChargingReceivers, ARefusedDeleteStoresNoUnsavedEdit)
{
    // Collects the refused delete's action error for the count at the end.
    const vamo::test::ExpectedActionErrors expectedFailures;
    // An allocation row puts definition 1 in use.
    client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                               "values (1, 1, 'R', 1, 'K100', 4000)"));
    fromMenu<TFVerrechnung>(QStringLiteral("Verrechnungen"), [&](TFVerrechnung& f) {
        f.ED_bezeich->setFocus();
        f.ED_bezeich->selectAll();
        QTest::keyClicks(f.ED_bezeich, QStringLiteral("Nicht gespeichert"));
        // A receiver is left unsaved along with the name, so the checks cover both parts of the
        // edit.
        addReceiver(f, QStringLiteral("K200"));
        ASSERT_EQ(f.TA_Verrech->State(), dsEdit);
        auto* del = qobject_cast<QToolButton*>(f.pNavBar1->Button(QStringLiteral("DELETE")));
        ASSERT_NE(del, nullptr);
        QTest::mouseClick(del, Qt::LeftButton);
        settle();
        EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("wird in der Leistungsverrechnung verwendet")))
            << shown.join(u'\n').toStdString();
        // The refused delete leaves the edit open, with the typed name still in place.
        EXPECT_EQ(f.TA_Verrech->State(), dsEdit);
        EXPECT_EQ(f.ED_bezeich->text(), QStringLiteral("Nicht gespeichert"));
        EXPECT_EQ(stored(QStringLiteral("bezeich")), QStringLiteral("Verrechnung eins"));
        // Neither the new name nor K200 has reached the database.
        EXPECT_EQ(storedReceivers(1).join(u',').toStdString(), "1|K100");
        // No discards the edit on closing.
        answers = {int(mrNo)};
    });
    EXPECT_EQ(stored(QStringLiteral("bezeich")), QStringLiteral("Verrechnung eins"));
    EXPECT_EQ(storedReceivers(1).join(u',').toStdString(), "1|K100");
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

} // namespace
