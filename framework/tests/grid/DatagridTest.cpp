/*
 * Tests TsDatagrid, a property grid whose sheet (a TMemTable of rows built with gridRow) names
 * fields of a bound data set through its Feldname column. Record supplies a one-record table and
 * source, which SetBoundSource binds before each test reads or writes. Each row's value is read
 * into the sheet's Wert, and a post of that row writes it back according to its Button kind:
 * pick-list line, J/N shown as JA/NEIN, or composite field list. Further tests cover defaults,
 * colours and Anzeige brackets, refused writes, the text round trip with tree filtering, and
 * events named in a form mask.
 */
#include "framework/core/Codec.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSetText.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsDatagrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace vamo::grid;

namespace {

// gridRow puts kGridCell after every cell, the last one included, and closes the row with
// kGridEnd.
const QString kGridCell = QString(QChar(0xA6));
const QString kGridEnd = QString(QChar(0xFF));

QString gridRow(const QStringList& cells) { return cells.join(kGridCell) + kGridCell + kGridEnd; }

// A sheet: ID, Parent, Bezeichnung, Feldname, Button, Liste.
QStringList sheetText(const std::vector<QStringList>& rows)
{
    // Each data row must give its seven cells in this header order, and Liste, the memo column,
    // comes last.
    QStringList lines{gridRow({"ID=I", "Parent=S", "Bezeichnung=C51", "Feldname=C51", "Button=C51", "Visible=C4", "Liste=M"})};
    for (const QStringList& r : rows)
        lines << gridRow(r);
    return lines;
}

// One record (ART 2, AKTIV "N", PLZ and ORT empty) behind a data source. The grid reads from this
// record and writes into it.
struct Record {
    TMemTable table;
    TDataSource source;
    Record()
    {
        table.FieldDefs().Add("ART", ftInteger);
        table.FieldDefs().Add("AKTIV", ftString, 1);
        table.FieldDefs().Add("PLZ", ftString, 5);
        table.FieldDefs().Add("ORT", ftString, 20);
        table.CreateTable();
        table.Open();
        // These starting values are what the tests expect to see first, such as "2 NUR PICKLISTE"
        // for ART and "NEIN" for AKTIV.
        table.AppendRecord({2, "N", "", ""});
        source.SetDataSet(&table);
    }
};

// Each line starts with the number that is stored. Choosing "4 BUTTON PICKLISTE" writes 4 into
// ART, and ART 2 is shown as "2 NUR PICKLISTE". The lines are joined with CRLF.
const QString kKinds = QStringList{"0 KEIN BUTTON", "1 JA/NEIN", "2 NUR PICKLISTE", "3 PICKLISTE", "4 BUTTON PICKLISTE",
                                   "5 BUTTON ELLIPSIS"}.join("\r\n");

// Sets the Wert of the row with that Feldname through the sheet, as the value editor does.
void enter(TsDatagrid& g, const QString& feldname, const QString& text)
{
    TMemTable& s = *g.Sheet();
    ASSERT_TRUE(s.Locate("Feldname", feldname));
    s.Edit();
    s.FieldByName("Wert").SetAsString(text);
    s.Post();
    // Lets events that the sheet's post has queued run before the caller checks the bound record.
    QApplication::processEvents();
}

} // namespace

TEST(Datagrid, KindsShowAndStoreTheirValues)
{
    Record rec;
    TsDatagrid grid;
    // ART uses Button 3 with the kKinds list, and AKTIV uses Button 1. GIBTS names no field of
    // Record.
    grid.SetFielddefs(sheetText({{"1", "0", "Art", "ART", "3", "V", kKinds}, {"2", "0", "Aktiv", "AKTIV", "1", "V", ""},
                                 {"3", "0", "Fremd", "GIBTS", "0", "V", ""}}));
    grid.SetBoundSource(&rec.source);
    struct Case {
        const char* feldname;
        const char* shown;
    };
    // ART's 2 is shown as its list line and AKTIV's "N" as "NEIN". A row with no matching field
    // shows an empty value.
    for (const Case& c : {Case{"ART", "2 NUR PICKLISTE"}, Case{"AKTIV", "NEIN"}, Case{"GIBTS", ""}})
        EXPECT_EQ(grid.GetFieldValue(c.feldname), c.shown) << c.feldname;

    enter(grid, "ART", "4 BUTTON PICKLISTE");
    // Only the leading number of the chosen line reaches the integer field.
    EXPECT_EQ(rec.table.FieldByName("ART").AsInteger(), 4);
    enter(grid, "AKTIV", "JA");
    // "JA" is stored as "J" and is read back as "JA".
    EXPECT_EQ(rec.table.FieldByName("AKTIV").AsString(), "J");
    EXPECT_EQ(grid.GetFieldValue("AKTIV"), "JA");
    // A row whose Feldname is no field keeps its Wert and writes nothing.
    enter(grid, "GIBTS", "x");
    EXPECT_EQ(grid.GetFieldValue("GIBTS"), "x");
    // The table stays in dsEdit from the earlier writes, and the GIBTS row posts nothing that
    // would end that state.
    EXPECT_EQ(rec.table.State(), dsEdit);
    // A new record is read into the sheet.
    rec.table.Post();
    rec.table.AppendRecord({1, "J", "", ""});
    EXPECT_EQ(grid.GetFieldValue("ART"), "1 JA/NEIN");
    EXPECT_EQ(grid.GetFieldValue("AKTIV"), "JA");
}

TEST(Datagrid, TypingRulesOfTheKinds)
{
    const QStringList list{"0 KEIN BUTTON", "1 JA/NEIN", "2 NUR PICKLISTE"};
    struct Case {
        int kind;
        int caret;
        char c;
        bool allowed;
    };
    // datagridKeyAllowed(kind, list, caret, char). Kind 2 accepts a character only where some list
    // line has it at the caret: '1' at 0 passes and '7' does not. At caret 2, 'J' matches "1
    // JA/NEIN" and 'X' matches nothing. Caret 40 lies past every line. Kind 3 accepts '7' even
    // though no line starts with it. Kind 5 refuses '+' and '-' but takes '4', and kind 0 takes
    // '+'.
    for (const Case& c : {Case{2, 0, '1', true}, Case{2, 0, '7', false}, Case{2, 2, 'J', true}, Case{2, 2, 'X', false},
                          Case{2, 40, 'A', false}, Case{3, 0, '7', true}, Case{5, 0, '+', false}, Case{5, 0, '-', false},
                          Case{5, 0, '4', true}, Case{0, 0, '+', true}})
        EXPECT_EQ(datagridKeyAllowed(c.kind, list, c.caret, QLatin1Char(c.c)), c.allowed) << c.kind << " " << c.c;
}

TEST(Datagrid, ApplyDefaultsWritesTheDefaultsOfTheRows)
{
    Record rec;
    TsDatagrid grid;
    // The Vorgabe column holds each row's default. AKTIV's default is "J", and ART's is empty.
    grid.SetFielddefs({gridRow({"ID=I", "Parent=S", "Feldname=C51", "Vorgabe=C51", "Button=C51"}), gridRow({"1", "0", "AKTIV", "J", "1"}),
                       gridRow({"2", "0", "ART", "", "0"})});
    grid.SetBoundSource(&rec.source);
    // Before the defaults are applied, the record's "N" shows as "NEIN".
    EXPECT_EQ(grid.GetFieldValue("AKTIV"), "NEIN");
    // ApplyDefaults puts the table into edit and writes "J" to AKTIV. ART's empty Vorgabe leaves
    // its 2 untouched.
    grid.ApplyDefaults();
    EXPECT_EQ(rec.table.State(), dsEdit);
    EXPECT_EQ(rec.table.FieldByName("AKTIV").AsString(), "J");
    EXPECT_EQ(rec.table.FieldByName("ART").AsInteger(), 2);
    EXPECT_EQ(grid.GetFieldValue("AKTIV"), "JA");
}

TEST(Datagrid, CompositeRowsShowTheirFieldsInBrackets)
{
    Record rec;
    TsDatagrid grid;
    // The third row's Feldname lists two fields separated by a comma, which makes it a composite
    // row.
    grid.SetFielddefs(sheetText({{"1", "0", "PLZ", "PLZ", "0", "V", ""}, {"2", "0", "Ort", "ORT", "0", "V", ""},
                                 {"3", "0", "Anschrift", "PLZ,ORT", "0", "V", ""}}));
    grid.SetBoundSource(&rec.source);
    enter(grid, "PLZ", "12345");
    EXPECT_EQ(rec.table.FieldByName("PLZ").AsString(), "12345");
    EXPECT_EQ(grid.GetFieldValue("PLZ,ORT"), "[12345]"); // an empty ORT is left out
    enter(grid, "ORT", "Bonn");
    // Each non-empty field gets its own bracket pair, in the order the Feldname lists them.
    EXPECT_EQ(grid.GetFieldValue("PLZ,ORT"), "[12345][Bonn]");
}

// The value cells: light green, light yellow in a required row; the fields of a row's Anzeige list follow its value
// in brackets (empty ones left out), in every cell but the focused one.
TEST(Datagrid, ValueCellsShowColoursAndAnzeigeFields)
{
    Record rec;
    rec.table.Edit();
    // ORT is filled before binding so that the Anzeige brackets of row 0 have something to show.
    rec.table.FieldByName("ORT").SetAsString("Bonn");
    rec.table.Post();
    TsDatagrid grid;
    // Mussfeld "M" marks the Art row as required (yellow). Its Anzeige "PLZ,ORT" lists the fields
    // shown after its value.
    grid.SetFielddefs({gridRow({"ID=I", "Parent=S", "Bezeichnung=C51", "Feldname=C51", "Button=C51", "Mussfeld=C3", "Anzeige=M"}),
                       gridRow({"1", "0", "Art", "ART", "0", "M", "PLZ,ORT"}), gridRow({"2", "0", "Aktiv", "AKTIV", "0", "", ""})});
    grid.SetBoundSource(&rec.source);
    auto* model = grid.gridModel();
    ASSERT_EQ(model->rowCount(), 2);
    // Column 1 holds the value cells, and column 0 holds the labels, which get no background.
    const auto cell = [&](int r) { return model->index(r, 1); };
    EXPECT_EQ(cell(0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFE, 0xFA, 0xDE)); // 14613246
    EXPECT_EQ(cell(1).data(Qt::BackgroundRole).value<QColor>(), QColor(0xDF, 0xFF, 0xDF)); // 14680031
    EXPECT_FALSE(model->index(1, 0).data(Qt::BackgroundRole).isValid());
    // ART's 2 is followed by the empty PLZ, which is left out, and then "[Bonn]". The Aktiv row
    // has no Anzeige, so it shows only "N".
    EXPECT_EQ(cell(0).data(Qt::DisplayRole).toString(), "2[Bonn]");
    EXPECT_EQ(cell(1).data(Qt::DisplayRole).toString(), "N");
    // First makes row 0 the current sheet row. Its focused text drops the brackets and keeps "2",
    // while row 1 has nothing to drop.
    grid.Sheet()->First();
    EXPECT_EQ(grid.FocusedCellText(cell(0), "2[Bonn]"), "2");
    EXPECT_EQ(grid.FocusedCellText(cell(1), "N"), "N");
}

TEST(Datagrid, RefusedValueIsReportedAndReadAgain)
{
    Record rec;
    // A read-only ART makes the grid's write of the value fail.
    rec.table.FieldByName("ART").ReadOnly = true;
    std::vector<MessageRequest> messages;
    // Captures the message instead of showing a dialog and answers it with mrOk.
    setMessageSeam([&](const MessageRequest& r) {
        messages.push_back(r);
        return int(mrOk);
    });
    TsDatagrid grid;
    grid.SetFielddefs(sheetText({{"1", "0", "Art", "ART", "3", "V", kKinds}}));
    grid.SetBoundSource(&rec.source);
    // The table is put into edit first, so the test can check that the refusal leaves it in that
    // state.
    rec.table.Edit();
    // The refusal stops the row's post; the row shows the field's value again.
    TMemTable& s = *grid.Sheet();
    ASSERT_TRUE(s.Locate("Feldname", "ART"));
    s.Edit();
    s.FieldByName("Wert").SetAsString("4 BUTTON PICKLISTE");
    // The sheet row's post throws EAbort after the refusal has been reported once through the
    // message seam.
    EXPECT_THROW(s.Post(), EAbort);
    QApplication::processEvents();
    setMessageSeam({});
    EXPECT_EQ(rec.table.State(), dsEdit);
    EXPECT_EQ(rec.table.FieldByName("ART").AsInteger(), 2);
    ASSERT_EQ(messages.size(), 1u);
    // The row reads ART again and shows its unchanged 2.
    EXPECT_EQ(grid.GetFieldValue("ART"), "2 NUR PICKLISTE");
}

TEST(Datagrid, FielddefsTextRoundTripAndTree)
{
    TsDatagrid grid;
    // The row with ID 2 has Parent 1, which makes it a child of "Allgemein". Its Visible is empty,
    // unlike the two top-level rows.
    grid.SetFielddefs(sheetText({{"1", "0", "Allgemein", "", "0", "V", ""}, {"2", "1", "Name", "NAME", "3", "", "a\r\nb"},
                                 {"3", "0", "Weiteres", "", "0", "V", ""}}));
    TMemTable& s = *grid.Sheet();
    EXPECT_EQ(s.RecordCount(), 2); // the child of a collapsed row is hidden
    // Filtered, only rows with Visible "V" count. Expanding row 1 would reveal ID 2, but that row
    // is not "V", so the count stays 2.
    grid.SetFiltered(true);
    s.First();
    s.SetTreeNodeExpanded(true);
    EXPECT_EQ(s.RecordCount(), 2); // Visible = 'V' only
    // Unfiltered and with row 1 expanded, all three rows count.
    grid.SetFiltered(false);
    EXPECT_EQ(s.RecordCount(), 3);

    // The written header carries Wert=M right after Bezeichnung, and it also holds an Anzeige=M
    // column, although the input header named neither.
    const QString text = grid.SheetToText();
    EXPECT_TRUE(text.startsWith("ID=I" + kGridCell + "Parent=S" + kGridCell + "Bezeichnung=C51" + kGridCell + "Wert=M" + kGridCell))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Visible=C4" + kGridCell));
    EXPECT_TRUE(text.contains("Anzeige=M" + kGridCell));
    TsDatagrid copy;
    // Rows of the written text are separated by CRLF. Reading the text back and writing it again
    // gives the same text.
    copy.SetFielddefs(text.split("\r\n"));
    EXPECT_EQ(copy.SheetToText(), text);
    // Read into a closed table, every string field of the written text is one character longer.
    TMemTable closed;
    TextToMemTable(closed, text);
    EXPECT_EQ(closed.FieldByName("Bezeichnung").Size(), 51);

    grid.Sheet()->First();
    // AddChild under row 1 takes the next ID, 4, and Parent 1. AddSibling from that new row takes
    // ID 5 and keeps its Parent 1.
    grid.AddChild();
    EXPECT_EQ(s.FieldByName("ID").AsInteger(), 4);
    EXPECT_EQ(s.FieldByName("Parent").AsInteger(), 1);
    grid.AddSibling();
    EXPECT_EQ(s.FieldByName("ID").AsInteger(), 5);
    EXPECT_EQ(s.FieldByName("Parent").AsInteger(), 1);
}

// The events a mask names reach the form's handlers; OnDataChange fires on every change typed into the value editor.
TEST(Datagrid, EventsNamedInAMaskAreConnectedAndDataChangeFires)
{
    // Called before the build so that the TsDatagrid the mask names can be built.
    vamo::grid::ensureGridClasses();
    vamo::forms::TsForm root;
    // Each On… property names a handler by string. Nothing is connected until bindComponents
    // matches these names against the handler table.
    const char* mask = "object F: TsForm\n"
                       "  object DG_1: TsDatagrid\n"
                       "    Left = 0\n    Top = 0\n    Width = 300\n    Height = 200\n"
                       "    Designer = False\n"
                       "    OnsButtonClick = DG_1ButtonClick\n"
                       "    OnsFieldUpdate = DG_1FieldUpdate\n"
                       "    OnsEditButtonstyle = DG_1Buttonstyle\n"
                       "    OnsEditModify = DG_1EditModify\n"
                       "    OnDataChange = DG_1DataChange\n"
                       "  end\n"
                       "end\n";
    std::vector<vamo::forms::ReaderIssue> issues;
    // Collects every reader issue. The test requires that there be none.
    vamo::forms::ComponentBuilder builder(vamo::forms::componentClasses(), [&](const vamo::forms::ReaderIssue& i) {
        issues.push_back(i);
        return true;
    });
    builder.build(vamo::forms::readStreamBytes(mask), &root,
                  *vamo::forms::componentClasses().find(QStringLiteral("TsForm")));
    // The streamed issues[0] is evaluated only when the assertion fails, that is, only when an
    // issue exists.
    ASSERT_TRUE(issues.empty()) << issues[0].message.toStdString();
    int buttonClicks = 0, fieldUpdates = 0, buttonstyles = 0, modifyQuestions = 0, dataChanges = 0;
    // The handler names must equal the strings in the mask, or binding reports them.
    vamo::forms::HandlerTable handlers;
    handlers.add(QStringLiteral("DG_1ButtonClick"),
                 TsDatagrid::ValueEvent([&](QWidget*, TMemTable&, QString&) { ++buttonClicks; }));
    handlers.add(QStringLiteral("DG_1FieldUpdate"), TsDatagrid::ValueEvent([&](QWidget*, TMemTable&, QString& text) {
                     ++fieldUpdates;
                     // Upper-casing the text in place changes what gets stored: the typed "Ulm"
                     // reaches ORT as "ULM".
                     text = text.toUpper();
                 }));
    handlers.add(QStringLiteral("DG_1Buttonstyle"),
                 TsDatagrid::ButtonstyleEvent([&](const TColumnEh&, QString&, QString&) { ++buttonstyles; }));
    handlers.add(QStringLiteral("DG_1EditModify"), TsDatagrid::CellAllowedEvent([&](TsDatagrid& g, int, bool&, const TColumnEh&) {
                     ++modifyQuestions;
                 }));
    handlers.addNotify(QStringLiteral("DG_1DataChange"), [&](QObject*) { ++dataChanges; });
    const vamo::forms::BindResult bound = vamo::forms::bindComponents(&root, handlers);
    ASSERT_TRUE(bound.ok()) << bound.text().toStdString();

    auto* grid = root.findChild<TsDatagrid*>(QStringLiteral("DG_1"));
    ASSERT_NE(grid, nullptr);
    Record rec;
    grid->SetFielddefs(sheetText({{"1", "0", "Ort", "ORT", "0", "V", ""}, {"2", "0", "PLZ", "PLZ", "0", "V", ""}}));
    grid->SetBoundSource(&rec.source);
    root.show();
    // Once shown, the grid has asked the Buttonstyle and EditModify handlers at least once for its
    // cells.
    EXPECT_GT(buttonstyles, 0);
    EXPECT_GT(modifyQuestions, 0);

    // Typing into the value cell of the first row.
    grid->setFocus();
    // Selects the value cell of row 0, the Ort row.
    grid->setCurrentIndex(grid->model()->index(0, 1));
    const auto key = [](QWidget* w, int k, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(w, &release);
    };
    // F2 opens a QLineEdit in the viewport, which the test then types into.
    key(grid, Qt::Key_F2);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    key(editor, Qt::Key_U, QStringLiteral("U"));
    key(editor, Qt::Key_L, QStringLiteral("l"));
    key(editor, Qt::Key_M, QStringLiteral("m"));
    // One data change for each of the three typed keys.
    EXPECT_EQ(dataChanges, 3);
    key(editor, Qt::Key_Return);
    QApplication::processEvents();
    key(grid, Qt::Key_Down); // leaving the row stores it
    QApplication::processEvents();
    // The field update runs once, when the row is stored, and its upper-casing is what reaches the
    // record.
    EXPECT_EQ(fieldUpdates, 1);
    EXPECT_EQ(rec.table.FieldByName("ORT").AsString(), "ULM");
    // A WM_DATAGRIDBUTTON event posted to the grid reaches the ButtonClick handler once.
    QCoreApplication::postEvent(grid, new QEvent(WM_DATAGRIDBUTTON));
    QApplication::processEvents();
    EXPECT_EQ(buttonClicks, 1);
}

// A form stream names a grid file that is gone: the sheet keeps the Fielddefs the stream carried.
TEST(Datagrid, AGridFileThatIsGoneKeepsTheStreamedFielddefs)
{
    TsDatagrid grid;
    // While loading, the streamed Fielddefs are set first. The missing grid file then returns
    // false and leaves them in place, and Loaded ends the loading. Griddefs still keeps the file
    // name.
    grid.SetLoading(true);
    grid.SetFielddefs(sheetText({{"1", "0", "Name", "NAME", "0", "V", ""}, {"2", "0", "Ort", "ORT", "0", "V", ""}}));
    EXPECT_FALSE(grid.SetGriddefs(QStringLiteral("GibtEsNicht_Datagrid.txt")));
    grid.Loaded();
    EXPECT_EQ(grid.Sheet()->RecordCount(), 2);
    EXPECT_EQ(grid.Griddefs(), QStringLiteral("GibtEsNicht_Datagrid.txt"));
}
