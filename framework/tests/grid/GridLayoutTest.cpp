/*
 * Tests the grid's layout files end to end. A TColumnsWrapper is written as text, read back to an
 * equal value and written again to the same bytes, while binary bytes and wrongly typed values
 * throw EVamo. TsGrid::LoadDef looks for a file in the group, client and global scopes under
 * directories taken from BasisDefs, and rescales widths and fonts from the file's zoom to the
 * current one. SaveDef writes the source captions into the layout and the translations into a
 * language file. The Settings fixture points BasisDefs at a temporary directory for each test and
 * restores the previous values afterwards.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/forms/FormBuilder.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/GridDialogs.h"
#include "framework/grid/GridLayout.h"
#include "framework/grid/TsGrid.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vamo::grid;
using vamo::forms::StreamProperty;
using vamo::forms::StreamValue;

namespace {

// A layout that uses many kinds of property, so that a round trip must keep them all: a title
// font, pick and key lists, a named column font, a footer, a colour identifier, an extra property
// the column type does not name, and a hidden auto-fitted column. Column A has only a title font
// and no font of its own, which the zoom test relies on.
TColumnsWrapper richLayout()
{
    TColumnsWrapper w;
    // The zoom the widths and font heights are stored at; the zoom test overwrites it to set the
    // scale the values are taken from.
    w.Zoom = 100;
    TColumnEh a;
    a.FieldName = "KTNR";
    a.Width = 80;
    a.Title.Caption = "Konto";
    a.Title.SortMarker = "smUpEh";
    a.Title.Font = TColumnFont{};
    a.Title.Font->Height = -12;
    a.Title.Font->Style = {"fsBold"};
    a.PickList = {"Start=KTNR=KTNR", "Return=KTNR", "Dialog=Konten"};
    a.ButtonStyle = "cbsEllipsis";
    TColumnEh b;
    b.FieldName = "BETRAG";
    b.Width = 100;
    b.Alignment = "taRightJustify";
    b.DisplayFormat = "#,##0.00";
    b.Font = TColumnFont{};
    b.Font->Height = -16;
    b.Font->Name = "Arial";
    b.Footer.ValueType = TFooterValueType::fvtSum;
    b.Color = StreamValue::ident("clYellow");
    // An unnamed extra property holding an empty collection; the equality check after reading
    // shows it is carried through unchanged.
    b.Extra.push_back(StreamProperty{"Footers", StreamValue(vamo::forms::StreamCollection{}), 0});
    TColumnEh c;
    c.FieldName = "KZ";
    c.AutoFitColWidth = true;
    c.Width = 50;
    c.PickList = {"Ja", "Nein"};
    c.KeyList = {"J", "N"};
    c.Visible = false;
    // A caption with double quotes, a non-ASCII letter and single quotes, so writing must quote
    // them and reading must restore them exactly.
    c.Title.Caption = "Kennz. \"ä\" 'x'";
    w.Columns = {a, b, c};
    return w;
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The BasisDefs values these tests change are saved here and written back in TearDown, so
        // settings from one test never reach the next.
        for (const char* n : {"MandPfad", "ExePath", "GRUPPE", "Zoom", "Sprache", "CanLoadSprache"})
            saved.emplace_back(n, BasisDefs().GetValue(n));
        // Client and group layouts go under M/Grids and global ones under E/Grids, as the path
        // checks below show; language files go under E/Sprachen.
        BasisDefs().SetValue("MandPfad", dir.file("M"));
        BasisDefs().SetValue("ExePath", dir.file("E"));
        BasisDefs().SetValue("GRUPPE", "VERKAUF");
        BasisDefs().SetValue("Zoom", "100");
        // No language is set by default; tests that need a language file set Sprache themselves.
        BasisDefs().SetValue("Sprache", "");
    }
    void TearDown() override
    {
        for (auto& [n, v] : saved)
            BasisDefs().SetValue(n, v);
    }
    vamo::test::TempDir dir;
    std::vector<std::pair<QString, QString>> saved;
};

TEST(GridLayout, WriteReadWriteGivesSameBytes)
{
    const QByteArray first = writeLayoutBytes(richLayout());
    const TColumnsWrapper back = readLayoutBytes(first);
    EXPECT_EQ(back, richLayout());
    // Writing the value that was read must reproduce the first bytes exactly, so reading loses and
    // reorders nothing.
    EXPECT_EQ(writeLayoutBytes(back), first);
    // The text form puts each property on its own line as "Name = value" and quotes strings with
    // single quotes.
    EXPECT_TRUE(first.contains("Zoom = 100"));
    EXPECT_TRUE(first.contains("FieldName = 'BETRAG'"));
}

TEST(GridLayout, BinaryLayoutsAreRefused)
{
    // The length is given explicitly because the bytes contain a zero; constructing from a plain
    // char pointer would stop at that zero.
    EXPECT_THROW(readLayoutBytes(QByteArray("TPF0\x0fTColumnsWrapper\0", 21)), EVamo);
}

TEST(GridLayout, WrongValueKindIsAnError)
{
    // Width takes an integer, so a quoted string for it throws instead of being skipped.
    EXPECT_THROW(readLayoutBytes("object : TColumnsWrapper\r\n  Columns = <\r\n    item\r\n      Width = 'x'\r\n"
                                 "    end>\r\nend\r\n"),
                 EVamo);
}

TEST(GridLayout, ZoomRescalesFixedWidthsAndFonts)
{
    struct Case {
        int fileZoom, zoom;
        // Expected values after the rescale: B's width and font height, A's title font height and
        // C's width.
        int widthB, fontB, titleFontA, widthC;
    };
    // Column C is auto-fitted and keeps its width; a zoom of 0 (or missing) counts as 100.
    const Case cases[] = {
        {100, 125, 125, -20, -15, 50},
        {125, 100, 80, -13, -10, 50},
        {0, 125, 125, -20, -15, 50},
        {100, 0, 100, -16, -12, 50},
        {100, 100, 100, -16, -12, 50},
    };
    for (const Case& c : cases) {
        TColumnsWrapper w = richLayout();
        w.Zoom = c.fileZoom;
        // The expected numbers are each size multiplied by the target zoom over the file's zoom
        // and rounded half away from zero. For example, 125 to 100 turns B's font height of -16
        // into -12.8, which rounds to -13, and A's title height of -12 into -9.6, which rounds to
        // -10.
        w.rescale(c.zoom);
        SCOPED_TRACE(QString("%1 -> %2").arg(c.fileZoom).arg(c.zoom).toStdString());
        // Column A's width of 80 becomes 100 at zoom 125 and 64 when going from 125 to 100; every
        // other case keeps 80.
        EXPECT_EQ(w.Columns[0].Width, c.zoom == 125 ? 100 : (c.fileZoom == 125 ? 64 : 80));
        EXPECT_EQ(w.Columns[1].Width, c.widthB);
        EXPECT_EQ(w.Columns[1].Font->Height, c.fontB);
        EXPECT_EQ(w.Columns[0].Title.Font->Height, c.titleFontA);
        EXPECT_EQ(w.Columns[2].Width, c.widthC);
        // Rescaling must not create a font for a column that used the default one.
        EXPECT_FALSE(w.Columns[0].Font.has_value()); // default font stays default
        EXPECT_EQ(w.Zoom, effectiveZoom(c.zoom));
    }
}

TEST(GridLayout, MulDivRoundsHalfAwayFromZero)
{
    // Half values round away from zero: 5/2 = 2.5 becomes 3 and -2.5 becomes -3, while -13*125/100
    // = -16.25 becomes -16.
    EXPECT_EQ(mulDiv(5, 1, 2), 3);
    EXPECT_EQ(mulDiv(-5, 1, 2), -3);
    EXPECT_EQ(mulDiv(-13, 125, 100), -16);
    // A divisor of zero yields -1 instead of a division.
    EXPECT_EQ(mulDiv(1, 1, 0), -1);
}

TEST_F(Settings, ScopesAreTriedGroupClientGlobal)
{
    TsGrid grid;
    // With no layout files present, and for an empty name, loading reports false.
    EXPECT_FALSE(grid.LoadDef("KONTEN"));
    EXPECT_FALSE(grid.LoadDef(""));

    TColumnsWrapper global;
    global.Columns.resize(1);
    global.Columns[0].FieldName = "GLOBAL";
    writeLayoutFile(layoutPath("KONTEN", scGlobal), global);
    TColumnsWrapper client = global;
    client.Columns[0].FieldName = "CLIENT";
    writeLayoutFile(layoutPath("KONTEN", scClient), client);
    // An empty group file counts as none.
    QDir().mkpath(dir.file("M/Grids"));
    // Opening a file for writing creates no directories, so M/Grids is created first; the file
    // stays zero bytes long.
    QFile empty(layoutPath("KONTEN", scGroup));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    ASSERT_TRUE(grid.LoadDef("KONTEN"));
    EXPECT_EQ(grid.Columns().at(0).FieldName, "CLIENT");
    // DefScope records the scope the loaded file came from. The empty group file was passed over,
    // so the client file won over the global one.
    EXPECT_EQ(grid.DefScope, scClient);

    TColumnsWrapper group = global;
    group.Columns[0].FieldName = "GROUP";
    writeLayoutFile(layoutPath("KONTEN", scGroup), group);
    ASSERT_TRUE(grid.LoadDef("KONTEN"));
    EXPECT_EQ(grid.Columns().at(0).FieldName, "GROUP");
    EXPECT_EQ(grid.DefScope, scGroup);
    // A group file's name carries the operator's group from GRUPPE after an underscore.
    EXPECT_TRUE(layoutPath("KONTEN", scGroup).endsWith("M/Grids/KONTEN_VERKAUF.GDEF"));
    EXPECT_TRUE(layoutPath("KONTEN", scGlobal).endsWith("E/Grids/KONTEN.GDEF"));
}

TEST_F(Settings, LayoutOpenedByPathKeepsItsName)
{
    TColumnsWrapper w = richLayout();
    writeLayoutFile(layoutPath("KONTEN", scGlobal), w);
    TsGrid grid;
    grid.LoadDefs = "KONTEN";
    // Loading by a full path must leave LoadDefs as the bare name, so that the following SaveDef
    // writes KONTEN.GDEF into the client directory.
    ASSERT_TRUE(grid.LoadDef(layoutPath("KONTEN", scGlobal)));
    EXPECT_EQ(grid.LoadDefs, "KONTEN");
    grid.SaveDef(scClient);
    EXPECT_TRUE(QFile::exists(dir.file("M/Grids/KONTEN.GDEF")));
}

TEST_F(Settings, UnsafeNamesAreRefused)
{
    // A name containing ".." and a group containing a slash both throw before any path is built.
    EXPECT_THROW(layoutPath("../x", scClient), EVamo);
    EXPECT_THROW(layoutPath("KONTEN", scGroup, "a/b"), EVamo);
}

TEST_F(Settings, SavedAtZoom100LoadedAt125)
{
    BasisDefs().SetValue("Zoom", "0"); // counts as 100
    TsGrid grid;
    grid.LoadDefs = "KONTEN";
    grid.SetColumns(richLayout().Columns);
    grid.SaveDef(scClient);
    // The saved file records the effective zoom, 100, and not the 0 that was set.
    EXPECT_EQ(readLayoutFile(layoutPath("KONTEN", scClient))->Zoom, 100);

    BasisDefs().SetValue("Zoom", "125");
    TsGrid other;
    ASSERT_TRUE(other.LoadDef("KONTEN"));
    // B grows from 100 to 125 and its font from -16 to -20; C is auto-fitted and keeps its 50.
    EXPECT_EQ(other.Columns()[1].Width, 125);
    EXPECT_EQ(other.Columns()[1].Font->Height, -20);
    EXPECT_EQ(other.Columns()[2].Width, 50);
    // View columns count only the visible columns, so view column 1 is B.
    EXPECT_EQ(other.columnWidth(0), 100); // the shown columns: A, B (C is hidden)
    EXPECT_EQ(other.columnWidth(1), 125);
}

TEST_F(Settings, SavingWritesSourceTextsAndTheLanguageFile)
{
    BasisDefs().SetValue("Sprache", "EN");
    TColumnsWrapper w;
    w.Columns.resize(1);
    w.Columns[0].FieldName = "KTNR";
    w.Columns[0].Title.Caption = "Konto";
    writeLayoutFile(layoutPath("KONTEN", scClient), w);
    // Each language line holds a key naming the property, the source text and the translation.
    vamo::grid::writeLanguageFile(dir.file("E/Sprachen/KONTEN.EN.GDEF"),
                      {{"Columns[KTNR].Title.Caption", "Konto", "Account"}});

    TsGrid grid;
    ASSERT_TRUE(grid.LoadDef("KONTEN"));
    // When the layout is loaded, the caption shows the translation instead of the file's source
    // text.
    EXPECT_EQ(grid.Columns()[0].Title.Caption, "Account");

    grid.Columns()[0].Title.Caption = "Account no.";
    grid.SaveDef(scClient);
    // The layout file keeps the source text; the edited caption goes into the language file as the
    // new translation, and the grid keeps showing it.
    EXPECT_EQ(readLayoutFile(layoutPath("KONTEN", scClient))->Columns[0].Title.Caption, "Konto");
    const auto lines = vamo::grid::readLanguageFile(dir.file("E/Sprachen/KONTEN.EN.GDEF"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], (TLanguageLine{"Columns[KTNR].Title.Caption", "Konto", "Account no."}));
    EXPECT_EQ(grid.Columns()[0].Title.Caption, "Account no.");
}

TEST(GridLayout, LanguageMergeReplacesByKey)
{
    // Lines of the second list replace lines with the same key in the first, and new keys are
    // appended in order. Key "b" replaces "B", which gives three lines with the middle one
    // translated as "z", so keys match regardless of case.
    const auto merged = mergeLanguage({{"A", "a", "x"}, {"B", "b", "y"}}, {{"b", "b", "z"}, {"C", "c", "w"}});
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[1].translation, "z");
    EXPECT_EQ(merged[2].key, "C");
}

TEST(GridLayout, HighlightFontColourByLuminance)
{
    // A light highlight such as lime gets window text, while navy and even mid gray count as dark.
    EXPECT_TRUE(highlightUsesWindowText(QColor(0, 255, 0)));   // clLime
    EXPECT_FALSE(highlightUsesWindowText(QColor(0, 0, 128)));  // clNavy
    EXPECT_FALSE(highlightUsesWindowText(QColor(128, 128, 128)));
}

TEST_F(Settings, DraggedWidthsGoIntoTheColumnsAndAreSaved)
{
    TsGrid grid;
    grid.LoadDefs = "KONTEN";
    grid.SetColumns(richLayout().Columns); // shown: KTNR (80), BETRAG (100); KZ is hidden
    grid.Columns()[1].AutoFitColWidth = true;
    grid.ColumnsChanged();
    // Dragging a header section writes its width into the column's stored Width.
    grid.horizontalHeader()->resizeSection(0, 150);
    EXPECT_EQ(grid.Columns()[0].Width, 150);
    // An auto-fitted column takes the dragged section but keeps its stored width of 100.
    grid.horizontalHeader()->resizeSection(1, 30); // auto-fitted: its stored width stays
    EXPECT_EQ(grid.Columns()[1].Width, 100);
    // A reset of the view keeps the dragged width; the saved layout carries it.
    grid.ColumnsChanged();
    EXPECT_EQ(grid.columnWidth(0), 150);
    grid.SaveDef(scClient);
    EXPECT_EQ(readLayoutFile(layoutPath("KONTEN", scClient))->Columns[0].Width, 150);
}

TEST_F(Settings, SavingWithoutLoadedTextsKeepsTheLanguageFile)
{
    // Language files switched off, or no layout loaded (the design's columns): the shared file stays.
    for (const char* canLoad : {"0", "1"}) {
        SCOPED_TRACE(canLoad);
        BasisDefs().SetValue("Sprache", "EN");
        BasisDefs().SetValue("CanLoadSprache", canLoad);
        const QString language = dir.file("E/Sprachen/KONTEN.EN.GDEF");
        vamo::grid::writeLanguageFile(language, {{"Columns[KTNR].Title.Caption", "Konto", "Account"}});
        // The first round's SaveDef wrote a client layout; removing it makes the second round also
        // start with no layout loaded.
        QFile::remove(layoutPath("KONTEN", scClient));
        TsGrid grid;
        grid.LoadDefs = "KONTEN";
        grid.SetColumns(richLayout().Columns);
        grid.SaveDef(scClient);
        // The language file is read back unchanged: neither round may rewrite its translation.
        EXPECT_EQ(vamo::grid::readLanguageFile(language),
                  (std::vector<TLanguageLine>{{"Columns[KTNR].Title.Caption", "Konto", "Account"}}));
        EXPECT_EQ(readLayoutFile(layoutPath("KONTEN", scClient))->Columns[0].Title.Caption, "Konto");
    }
}

TEST_F(Settings, ABinaryLayoutLeavesTheDesignColumnsAndTheFormOpens)
{
    QDir().mkpath(dir.file("M/Grids"));
    QFile bin(layoutPath("KONTEN", scClient));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    // Twenty-two bytes including two zeros, so the length is passed explicitly.
    bin.write(QByteArray("TPF0\x0fTColumnsWrapper\0\0", 22));
    bin.close();

    // The grid classes are set up before the builder reads a design that names TsGrid.
    vamo::grid::ensureGridClasses();
    const QByteArray design = "object F: TsForm\n"
                              "  object G: TsGrid\n"
                              "    LoadDefs = 'KONTEN'\n"
                              "    Columns = <\n"
                              "      item\n        FieldName = 'KTNR'\n        Width = 70\n      end>\n"
                              "  end\n"
                              "end\n";
    vamo::forms::TsForm form;
    vamo::forms::ComponentBuilder builder(vamo::forms::componentClasses(), [](const vamo::forms::ReaderIssue&) {
        return true;
    });
    // Building the form must not throw even though the grid's stored layout cannot be read.
    EXPECT_NO_THROW(builder.build(vamo::forms::readStreamBytes(design), &form,
                                  *vamo::forms::componentClasses().find("TsForm")));
    auto* grid = form.findChild<TsGrid*>("G");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Columns().size(), 1u);
    EXPECT_EQ(grid->Columns()[0].FieldName, "KTNR");
    // The grid keeps the design's single column with its width of 70.
    EXPECT_EQ(grid->Columns()[0].Width, 70);
    EXPECT_FALSE(grid->LoadDef("KONTEN"));
}

// Runs `act` on the dialog of class D that the grid opens modally next.
template <class D>
void whenModal(TsGrid& grid, std::function<void(D&)> act)
{
    // The zero-delay timer fires inside the modal loop that the next call starts, so whenModal
    // must be called just before the call that opens the dialog. The lambda captures the grid by
    // reference, so the grid must outlive that call.
    QTimer::singleShot(0, &grid, [&grid, act] {
        D* dlg = grid.findChild<D*>();
        if (!dlg) {
            ADD_FAILURE() << "no dialog";
            // Closing whatever modal widget is open ends the modal loop, so a missing dialog fails
            // the test instead of blocking it.
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
            return;
        }
        act(*dlg);
        if (dlg->isVisible()) { // the action did not close it
            ADD_FAILURE() << "dialog left open";
            // Rejecting ends the modal loop that the action left running.
            dlg->reject();
        }
    });
}

TEST_F(Settings, TheGroupChosenInTheDialogsIsTheGroupSaved)
{
    TColumnsWrapper w = richLayout();
    // Only the EINKAUF group has a layout; the operator's own group from SetUp is VERKAUF.
    writeLayoutFile(layoutPath("KONTEN", scGroup, "EINKAUF"), w);
    TsGrid grid;
    grid.LoadDefs = "KONTEN";

    // Opened from the group EINKAUF: saving in the group scope writes that group's file, not the operator's.
    whenModal<TFLoadDefOpen>(grid, [](TFLoadDefOpen& d) {
        d.RB_Gruppe->setChecked(true);
        d.ED_Gruppe->setEditText("EINKAUF");
        EXPECT_TRUE(d.BT_OK->isEnabled());
        d.BT_OK->click();
    });
    grid.LoadDefOpenDialog();
    ASSERT_EQ(grid.Columns().size(), 3u);
    EXPECT_EQ(grid.DefScope, scGroup);
    EXPECT_EQ(grid.DefGroup, "EINKAUF");
    grid.Columns()[0].Width = 99;
    grid.SaveDef(scGroup);
    EXPECT_EQ(readLayoutFile(layoutPath("KONTEN", scGroup, "EINKAUF"))->Columns[0].Width, 99);
    // The operator's group file is never written by the group-scope save.
    EXPECT_FALSE(QFile::exists(layoutPath("KONTEN", scGroup, "VERKAUF")));

    // The save dialog offers that group and saves under the group it shows.
    whenModal<TFLoadDefSave>(grid, [](TFLoadDefSave& d) {
        // The save dialog starts from the group the layout was opened from.
        EXPECT_TRUE(d.CH_Gruppe->isChecked());
        EXPECT_EQ(d.ED_Gruppe->currentText(), "EINKAUF");
        d.ED_Gruppe->setEditText("LAGER");
        d.BT_OK->click();
    });
    grid.LoadDefSaveDialog();
    EXPECT_TRUE(QFile::exists(layoutPath("KONTEN", scGroup, "LAGER")));
    // After saving, DefGroup follows the group shown in the dialog.
    EXPECT_EQ(grid.DefGroup, "LAGER");

    // Loading by name searches the operator's scopes again.
    writeLayoutFile(layoutPath("KONTEN", scGroup, "VERKAUF"), w);
    ASSERT_TRUE(grid.LoadDef("KONTEN"));
    // Loading by name searches the operator's scopes again, finds VERKAUF's file and clears the
    // remembered group.
    EXPECT_TRUE(grid.DefGroup.isEmpty());
}

TEST(GridLayout, FileFiltersInTheQtForm)
{
    // Each "description|patterns" pair becomes "description (patterns)", with ';' turned into
    // spaces as Qt separates patterns, and pairs are joined by ";;". A description that already
    // ends in its own parenthesised list keeps its form, an empty description uses the patterns,
    // and text without '|' is returned unchanged.
    const std::pair<QString, QString> cases[] = {
        {"Fremdsprachedateien(*.GDEF)|*.GDEF", "Fremdsprachedateien(*.GDEF)"},
        {"Layouts|*.GDEF", "Layouts (*.GDEF)"},
        {"Texte (*.txt;*.csv)|*.txt;*.csv|Alle|*.*", "Texte (*.txt *.csv);;Alle (*.*)"},
        {"|*.GDEF", "*.GDEF (*.GDEF)"},
        {"Alle", "Alle"},
    };
    for (const auto& [vcl, qt] : cases)
        EXPECT_EQ(vamo::grid::qtFileFilter(vcl), qt) << vcl.toStdString();
}

} // namespace
