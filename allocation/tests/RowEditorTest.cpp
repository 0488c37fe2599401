// The assignment row editor on the tree client, opened modally as the tree and the cost-centre tabs open it and
// driven while it runs.
#include "TreeClient.h"
#include "rows/RowEditorDriver.h"

#include "allocation/rows/TFILVBearbeitung.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsNavBar.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace vamo::allocation::test {

namespace {

// Every test opens the editor through this, passing the start lines, the data set of the caller
// and a callback run while the dialog is modal. The result is compared with the editor's return
// text, such as "verrtabnr=8", which is empty when nothing was opened or stored.
QString runEditor(const QString& start, TDataSet* caller, const std::function<void(TFILVBearbeitung&)>& drive,
                  bool* opened = nullptr)
{
    return driveRowEditor(start, caller, drive, opened);
}

// Reads a column of the editor's current assignment row as text, with an empty string for an empty
// field.
QString field(TFILVBearbeitung& e, const char* name) { return e.TA_Verrtab->FieldByName(QLatin1String(name)).AsString(); }

// Calls Edit only from browse, so a row already in insert or edit keeps its state and several
// calls add to one pending change.
void setField(TFILVBearbeitung& e, const char* name, const QString& value)
{
    if (e.TA_Verrtab->State() == dsBrowse)
        e.TA_Verrtab->Edit();
    e.TA_Verrtab->FieldByName(QLatin1String(name)).SetAsString(value);
}


} // namespace

// rowOf copies a stored K_VERRTAB row into a table the test owns, which serves as the caller. With
// the fill data, (1,4) is the V row valid from 04.2025, (1,5) the V row on K200 and (1,6) the Z
// row.
class RowEditor : public TreeClient {
protected:
    std::unique_ptr<TMemTable> rowOf(int kalknr, int verrtabnr) { return storedAssignmentRow(client, kalknr, verrtabnr); }
};

TEST_F(RowEditor, AnEmptyStartTextOpensNothing)
{
    // Starts true so the test proves that the driver clears the flag when it opens nothing.
    bool opened = true;
    EXPECT_EQ(runEditor(QString(), nullptr, [](TFILVBearbeitung&) {}, &opened), QString());
    EXPECT_FALSE(opened);
}

// Per start text: the caption, the number label, the button, the lookup of the definition and the filter of the
// cost type.
TEST_F(RowEditor, StartTextsSetCaptionsButtonAndLookups)
{
    struct Case {
        const char* start;
        const char* caption;
        const char* label;
        const char* button;
        bool buttonEnabled;
        const char* lookup;
        const char* filter;
    };
    // "I" is taken like "Insert". The case without KzVerrech gets the distribution texts and no
    // cost-type filter, and only the update case enables the definition button.
    const Case cases[] = {
        {"StartArt=Insert\r\nKzVerrech=A\r\nKalkNr=1", "Neuanlage Abgrenzung", "Abgrenzung Nr.", "&Bearbeitung Abgrenzung",
         false, "kabgrenzung", "kontenart=\"3\""},
        {"StartArt=I\r\nKzVerrech=R\r\nKalkNr=1", "Neuanlage Verrechnung", "Verrechnung Nr.", "&Bearbeitung Verrechnung",
         false, "kverrechnung", "kontenart=\"4\""},
        {"StartArt=Insert\r\nKzVerrech=U", "Neuanlage Umlage", "Umlage Nr.", "&Bearbeitung Umlage", false, "kumlage",
         "kontenart=\"5\""},
        {"StartArt=Insert", "Neuanlage Verteilung", "Verteilung Nr.", "&Bearbeitung Verteilung", false, "kverteilung", ""},
        {"StartArt=Update\r\nKzVerrech=Z\r\nKalkNr=1", "Zuschlag ändern", "Zuschlag Nr.", "&Bearbeitung Zuschlag", true,
         "kzuschlag", "kontenart=\"8\""},
    };
    const auto caller = rowOf(1, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        QString caption, label, button, lookup, filter;
        bool enabled = false;
        // The values are taken inside the callback while the dialog is open and compared only
        // after it has closed.
        runEditor(QString::fromLatin1(c.start), caller.get(), [&](TFILVBearbeitung& e) {
            caption = e.windowTitle();
            label = e.LA_Verrechnr->text();
            button = e.SB_Neuanlage->text();
            enabled = e.SB_Neuanlage->isEnabled();
            lookup = e.ED_Verrechnr->Dialog.Dialog;
            filter = e.ED_Koart->Dialog.Filter;
        });
        EXPECT_EQ(caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(label, QString::fromUtf8(c.label));
        EXPECT_EQ(button, QString::fromUtf8(c.button));
        EXPECT_EQ(enabled, c.buttonEnabled);
        EXPECT_EQ(lookup, QString::fromLatin1(c.lookup));
        EXPECT_EQ(filter, QString::fromLatin1(c.filter));
    }
}

// An update takes the row from the caller; an insert only the calculation, then the start lines by field name.
TEST_F(RowEditor, TheCallersRowAndTheStartLines)
{
    // Row 4 is the only fill row with a start period, so it also checks the validity text.
    const auto caller = rowOf(1, 4);
    QStringList update, insert;
    runEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=V"), caller.get(), [&](TFILVBearbeitung& e) {
        for (const char* f : {"kalknr", "verrtabnr", "verrechnr", "ktnr", "koartnr", "abperiode"})
            update << field(e, f);
        update << e.CDT_Gueltig2->text();
    });
    EXPECT_EQ(update, (QStringList{"1", "4", "3", "K100", "4000", "04.2025", "ab 04 (04.2025)"}));
    // The upper-case KTNR still reaches ktnr, so start keys match field names without regard to
    // case. The unknown key is dropped without a message. From the caller only kalknr is taken,
    // leaving the row and definition numbers empty.
    runEditor(QStringLiteral("StartArt=Insert\r\nKzVerrech=V\r\nKTNR=K200\r\nunknown=1"), caller.get(),
              [&](TFILVBearbeitung& e) {
                  for (const char* f : {"kalknr", "verrtabnr", "verrechnr", "ktnr"})
                      insert << field(e, f);
              });
    EXPECT_EQ(insert, (QStringList{"1", "", "", "K200"}));
}

TEST_F(RowEditor, CostTypeZeroIsRefusedAndNothingWritten)
{
    const QStringList before = verrtab();
    const QString result = runEditor(QStringLiteral("StartArt=Insert\r\nKzVerrech=V\r\nKalkNr=1"), nullptr,
                                     [&](TFILVBearbeitung& e) {
                                         setField(e, "verrechnr", QStringLiteral("3"));
                                         setField(e, "ktnr", QStringLiteral("K200"));
                                         setField(e, "koartnr", QStringLiteral("0"));
                                         // The save is refused with a message and the row stays in
                                         // insert.
                                         QTest::mouseClick(e.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton);
                                         answers = {int(mrNo)}; // the refused row stays in edit: closing drops it
                                     });
    EXPECT_EQ(result, QString());
    // The message has no key, so the logged line starts with a colon.
    EXPECT_TRUE(shown.contains(QStringLiteral(":Alle Felder müssen gefüllt sein!"))) << shown.join(u'\n').toStdString();
    EXPECT_EQ(verrtab(), before);
}

// The first save inserts row 8 (the highest number of the whole table + 1), the second updates it.
TEST_F(RowEditor, InsertThenUpdateInOneOpening)
{
    QString afterFirst;
    const QString result = runEditor(QStringLiteral("StartArt=Insert\r\nKzVerrech=V\r\nKalkNr=2"), nullptr,
                                     [&](TFILVBearbeitung& e) {
                                         setField(e, "verrechnr", QStringLiteral("4"));
                                         setField(e, "ktnr", QStringLiteral("K100"));
                                         setField(e, "koartnr", QStringLiteral("4100"));
                                         // Ctrl+S in an edit saves like the nav bar. After this
                                         // insert, ReturnValue names row 8 and StartArt turns to
                                         // "U", so the next save updates.
                                         QTest::keyClick(e.ED_Ktnr, Qt::Key_S, Qt::ControlModifier);
                                         afterFirst = e.ReturnValue + QLatin1Char('|') + QString(e.StartArt());
                                         setField(e, "ktnr", QStringLiteral("K200"));
                                         // Updates row 8 in place, which is why there are five
                                         // rows afterwards (the four filled ones plus one) and not
                                         // six.
                                         e.pNavBar1->Click(QStringLiteral("SAVE"));
                                     });
    EXPECT_EQ(afterFirst, QStringLiteral("verrtabnr=8|U"));
    EXPECT_EQ(result, QStringLiteral("verrtabnr=8"));
    EXPECT_EQ(verrtab().size(), 5);
    EXPECT_EQ(verrtab().last(), QStringLiteral("2:8:V:4:K200:4100::"));
    // The creator column keeps the first five characters of the user name TESTER set in SetUp; the
    // thread test gets "THREA" from "THREAD" the same way.
    EXPECT_EQ(client.value(QStringLiteral("select trim(anlbed) from k_verrtab where verrtabnr = 8")).toString(),
              QStringLiteral("TESTE"));
}

// Leaving a validity edit normalises its period; the empty mask stores nothing; the texts follow.
TEST_F(RowEditor, ValidityEditsAndTexts)
{
    struct Case {
        const char* typed;
        const char* stored;
        const char* text2;
        const char* text1;
    };
    // "14.2025" is cut to period 13 and shown with 12.2025 in brackets. The blank mask clears the
    // period and gives the "always valid" text.
    const Case cases[] = {
        {"4.2025", "04.2025", "ab 04 (04.2025)", "Verteilung ist Gültig\n"},
        {"14.2025", "13.2025", "ab 13 (12.2025)", "Verteilung ist Gültig\n"},
        {"  .    ", "", "", "Verteilung immer gültig."},
    };
    const auto caller = rowOf(1, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QString stored, text2, text1;
        runEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=V"), caller.get(), [&](TFILVBearbeitung& e) {
            e.ED_GueltigAb->SetText(QString::fromLatin1(c.typed));
            QFocusEvent out(QEvent::FocusOut);
            // Sends the focus-out event directly, so the leave handler runs without moving the
            // focus.
            QCoreApplication::sendEvent(e.ED_GueltigAb, &out);
            stored = field(e, "abperiode");
            text2 = e.CDT_Gueltig2->text();
            text1 = e.CDT_Gueltig1->text();
            // Discarding the change means the close asks nothing and every case starts again from
            // the stored row 5.
            e.TA_Verrtab->Cancel();
        });
        EXPECT_EQ(stored, QString::fromLatin1(c.stored));
        EXPECT_EQ(text2, QString::fromLatin1(c.text2));
        EXPECT_EQ(text1, QString::fromUtf8(c.text1));
    }
}

// Accrual rows: the validity is editable only when the company setting says "NEIN".
TEST_F(RowEditor, AccrualValidityFollowsTheCompanySetting)
{
    const auto enabled = [this] {
        bool ab = false, bis = false;
        runEditor(QStringLiteral("StartArt=Insert\r\nKzVerrech=A\r\nKalkNr=1"), nullptr, [&](TFILVBearbeitung& e) {
            ab = e.ED_GueltigAb->isEnabled();
            bis = e.ED_GueltigBis->isEnabled();
        });
        return std::pair{ab, bis};
    };
    EXPECT_EQ(enabled(), std::pair(false, false));
    // The lower-case "nein" is enough, so the setting is read without regard to case. Without an
    // FA1 row both edits stay disabled.
    client.exec(QStringLiteral("insert into brqdef (satzart, ind1, ind2, ind3, m1) values ('FA1', '', '', '', "
                               "'KzILVAbgrenzungKomplett=nein')"));
    EXPECT_EQ(enabled(), std::pair(true, true));
}

// "&Bearbeitung" opens the definition form of the kind with the row's values and takes the number it returns.
TEST_F(RowEditor, DefinitionFormOfTheKind)
{
    // The definition form's reply "9" becomes the row's definition number.
    replies.insert(QStringLiteral("TFZuschlag"), QStringLiteral("9"));
    const auto caller = rowOf(1, 6);
    TDataSet* editorTable = nullptr;
    QString number;
    const QString result = runEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=Z"), caller.get(),
                                     [&](TFILVBearbeitung& e) {
                                         // Kept so the test can check that the command got the
                                         // editor's own table and not the caller's.
                                         editorTable = e.TA_Verrtab;
                                         QTest::mouseClick(e.SB_Neuanlage, Qt::LeftButton);
                                         number = field(e, "verrechnr");
                                         e.TA_Verrtab->Cancel();
                                     });
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back().name, QStringLiteral("TFZuschlag"));
    EXPECT_EQ(commands.back().start, QStringLiteral("verrechnr=1\r\nktnr=K100\r\nkoartnr=4000"));
    EXPECT_EQ(commands.back().dataSet, editorTable);
    EXPECT_EQ(number, QStringLiteral("9"));
    // The return text names the opened row even though the change was discarded.
    EXPECT_EQ(result, QStringLiteral("verrtabnr=6"));

    // Accruals through their command.
    client.exec(QStringLiteral("insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr) "
                               "values (1, 9, 'A', 1, 'K100', 4000)"));
    const auto accrual = rowOf(1, 9);
    runEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=A"), accrual.get(),
              [&](TFILVBearbeitung& e) { QTest::mouseClick(e.SB_Neuanlage, Qt::LeftButton); });
    EXPECT_EQ(commands.back().name, QStringLiteral("ShowAccrualEditor"));
}

// A row whose scope has allocation postings in an open month keeps its scope; its validity may change.
TEST_F(RowEditor, TheScopeOfABookedRowStays)
{
    const vamo::test::ExpectedActionErrors expectedFailures;
    // The posting is in the open month 202506, on the scope K100, cost type 4000 and definition 1,
    // which is row 6's scope.
    client.exec(QStringLiteral("insert into k_buch (herkunft, monat, ktnr, koartnr, verrechnr, kzsh, btrfixvar, betrag) "
                               "values ('IZ', 202506, 'K100', 4000, 1, 'S', 'F', 50)"));
    const auto caller = rowOf(1, 6);
    const QStringList before = verrtab();
    runEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=Z"), caller.get(), [&](TFILVBearbeitung& e) {
        setField(e, "ktnr", QStringLiteral("K200"));
        QTest::mouseClick(e.pNavBar1->Button(QStringLiteral("SAVE")), Qt::LeftButton); // refused: the row stays in edit
        // Puts the row back into edit explicitly before the scope is restored and only the end
        // period is changed.
        e.TA_Verrtab->Edit();
        e.TA_Verrtab->FieldByName(QStringLiteral("ktnr")).SetAsString(QStringLiteral("K100"));
        e.TA_Verrtab->FieldByName(QStringLiteral("bisperiode")).SetAsString(QStringLiteral("12.2025"));
        e.pNavBar1->Click(QStringLiteral("SAVE"));
    });
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("zurücksetzen"))) << shown.join(u'\n').toStdString();
    QStringList after = before;
    // Index 2 is row 6, since verrtab orders by number (4, 5, 6, 7).
    after[2] = QStringLiteral("1:6:Z:1:K100:4000::12.2025");
    EXPECT_EQ(verrtab(), after);
    // Only the refused scope change counts as an error; the validity change is stored.
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

// Closing with changes asks: Cancel keeps the dialog, No drops the change, Yes stores it.
TEST_F(RowEditor, CloseQuestion)
{
    const auto caller = rowOf(1, 5);
    const auto edit = [&](int answer) {
        bool stayed = false;
        runEditor(QStringLiteral("StartArt=Update\r\nKzVerrech=V"), caller.get(), [&](TFILVBearbeitung& e) {
            setField(e, "ktnr", QStringLiteral("K100"));
            // Cancel answers the close question, so the dialog stays visible with the change still
            // pending.
            answers = {mrCancel};
            e.close();
            stayed = e.isVisible();
            // This answer is used when the dialog is closed again after the callback returns.
            answers = {answer};
        });
        return stayed;
    };
    // The first close was cancelled, so the dialog stayed open. With No, row 5 keeps its stored
    // K200.
    EXPECT_TRUE(edit(mrNo));
    EXPECT_TRUE(shown.contains(QStringLiteral("STABLE_2356:Daten wurden geändert. Speichern?")))
        << shown.join(u'\n').toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select trim(ktnr) from k_verrtab where verrtabnr = 5")).toString(),
              QStringLiteral("K200"));
    // With Yes, the close stores the pending K100.
    edit(mrYes);
    EXPECT_EQ(client.value(QStringLiteral("select trim(ktnr) from k_verrtab where verrtabnr = 5")).toString(),
              QStringLiteral("K100"));
}

} // namespace vamo::allocation::test
