// The lookup requests of edits, grids and property sheets, the replies written back, and where a list file is
// found.
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "shell/lookup/GridLookupService.h"
#include "shell/lookup/LookupRequests.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace vamo::shell;

namespace {

// Unmasks the request's Start value with sMaskSpecial(..., false) and splits it on CRLF, so each
// start assignment can be compared as a list entry.
QStringList startLines(const QString& request)
{
    return sMaskSpecial(sTextValue(request, "Start"), false).split("\r\n");
}

// A one-row memory table bound to a data source, with one float, integer, date and 20-character
// string field, so each field type's start text and reply parsing can be checked against known
// values.
struct Record {
    TMemTable table;
    TDataSource source;
    Record()
    {
        table.FieldDefs().Add("KSTNR", ftFloat);
        table.FieldDefs().Add("NR", ftInteger);
        table.FieldDefs().Add("AB", ftDate);
        table.FieldDefs().Add("NAME", ftString, 20);
        table.CreateTable();
        table.Open();
        // The name holds an apostrophe so the edit test can show the quote only reaches the
        // request masked; the date carries an empty time.
        table.AppendRecord({4711.5, 12, QDateTime(QDate(2024, 2, 1), QTime()), "O'Neil"});
        source.SetDataSet(&table);
    }
};

} // namespace

// The file is found under Grids ignoring case: KST exists in share and root and root wins ("r"),
// KOART exists in share and client and client wins ("c").
TEST(LookupRequests, ListFileIsFoundInClientDataRootAndShippedFolders)
{
    vamo::test::TempDir dir;
    dir.write("share/Grids/KST.GBTN", "s");
    dir.write("share/Grids/KOART.GBTN", "s");
    dir.write("root/Grids/kst.gbtn", "r");
    dir.write("client/Grids/Koart.GBTN", "c");
    const auto find = [&](const QString& dialog) {
        const auto f = lookupListFile(dialog, dir.file("client/"), dir.file("root/"), dir.file("share/"));
        return f ? vamo::test::readAll(*f) : QByteArray("-");
    };
    EXPECT_EQ(find("KST"), "r");
    EXPECT_EQ(find("koart"), "c");
    // The dialog name may already carry the .GBTN extension and still find the same file.
    EXPECT_EQ(find("KOART.GBTN"), "c");
    EXPECT_EQ(find("FEHLT"), "-");
    // A name carrying a relative path finds nothing, although root/Grids/kst.gbtn exists; an empty
    // name finds nothing too.
    EXPECT_EQ(find("../root/Grids/KST"), "-");
    EXPECT_EQ(find(""), "-");
}

// Start text is normalized by the field's type: decimal comma becomes a point (4711,5 → 4711.5),
// trailing non-digits leave an integer (12abc → 12), a short date is expanded (1.2.24 →
// 01.02.2024), and a string passes unchanged.
TEST(LookupRequests, StartValuesByFieldType)
{
    Record rec;
    struct Case {
        const char* field;
        const char* text;
        const char* start;
    };
    for (const Case& c : {Case{"KSTNR", "4711,5", "4711.5"}, Case{"NR", "12abc", "12"}, Case{"AB", "1.2.24", "01.02.2024"},
                          Case{"NAME", "O'Neil", "O'Neil"}})
        EXPECT_EQ(StartValueText(rec.table.FindField(c.field), c.text), c.start) << c.field;
}

TEST(LookupRequests, EditRequestAndReply)
{
    Record rec;
    TsEdit edit;
    edit.SetDataSource(&rec.source);
    edit.SetDataField("NAME");
    edit.Dialog.Dialog = "KST";
    // Each Start line is target=source: KSTNR reads the record's field (4711.5), BEZ=Text takes
    // the edit's own text (the NAME field, O'Neil), X=Fest keeps the literal because Fest names no
    // field, and LEER stays empty.
    edit.Dialog.Start = "KSTNR=KSTNR\r\nBEZ=Text\r\nX=Fest\r\nLEER=";
    edit.Dialog.Return = "KSTNR=KSTNR\r\nNAME=BEZEICH1";
    edit.Dialog.Filter = "NAME <> 'x'";
    const QString request = BuildEditLookupParams(&edit);
    EXPECT_EQ(startLines(request), QStringList({"KSTNR=4711.5", "BEZ=O'Neil", "X=Fest", "LEER="}));
    // The raw Start holds the apostrophe only in masked form; sMaskSpecial(..., false) is what
    // restores it.
    EXPECT_FALSE(sTextValue(request, "Start").contains('\''));
    EXPECT_EQ(sMaskSpecial(sTextValue(request, "Return"), false), edit.Dialog.Return);
    EXPECT_EQ(sMaskSpecial(sTextValue(request, "Filter"), false), edit.Dialog.Filter);
    EXPECT_EQ(sTextValue(request, "Dialog"), "KST");
    // Left and Top carry the edit's screen position, which depends on the widget, so only their
    // presence is checked.
    EXPECT_FALSE(sTextValue(request, "Left").isEmpty());
    EXPECT_FALSE(sTextValue(request, "Top").isEmpty());

    // The reply goes into the record from the last line to the first; a multi-line value stays one value.
    ApplyEditLookupResult(&edit, "KSTNR=1000\r\nNAME=" + sMaskSpecial("Zeile\r\nzwei", true) + "\r\nFREMD=1");
    // Applying a reply leaves the table in edit state; FREMD names no field and is skipped.
    EXPECT_EQ(rec.table.State(), dsEdit);
    EXPECT_EQ(rec.table.FieldByName("KSTNR").AsInteger(), 1000);
    EXPECT_EQ(rec.table.FieldByName("NAME").AsString(), "Zeile\r\nzwei");
    // After the reply the edit shows the field's display text.
    EXPECT_EQ(edit.Text(), rec.table.FieldByName("NAME").Text());

    // Without a data set the first line's value becomes the text.
    TsEdit loose;
    // An edit with no data source bound.
    ApplyEditLookupResult(&loose, "A=eins\r\nB=zwei");
    EXPECT_EQ(loose.Text(), "eins");
}

TEST(LookupRequests, SheetRequestTakesStartValuesFromTheRowsAndGridReplyIsApplied)
{
    TMemTable sheet;
    sheet.FieldDefs().Add("Feldname", ftString, 50);
    sheet.FieldDefs().Add("Wert", ftMemo);
    sheet.CreateTable();
    sheet.Open();
    // Property rows: Feldname names the property and Wert holds its value; the grid's start values
    // come from the Wert of the row whose Feldname matches.
    sheet.AppendRecord({"KST", "4711"});
    sheet.AppendRecord({"BEZ", "Zentrale"});
    sheet.First();
    TDataSource source;
    source.SetDataSet(&sheet);
    vamo::grid::TsGrid grid;
    vamo::grid::TColumnEh value;
    value.FieldName = "Wert";
    // The value column's PickList carries the request parts, with ';' between assignments; in the
    // request they become CRLF-separated lines, as the Return check shows.
    value.PickList = {"Dialog=KST", "Start=KSTNR=KST;NAME=BEZ;X=FEHLT", "Return=KST=KSTNR;BEZ=BEZEICH1"};
    grid.SetColumns({value});
    grid.SetDataSource(&source);
    grid.SetSelectedIndex(0);
    const QString request = BuildGridLookupParams(&grid);
    // X=FEHLT names no row, so X gets an empty value rather than the literal, unlike X=Fest in the
    // edit request.
    EXPECT_EQ(startLines(request), QStringList({"KSTNR=4711", "NAME=Zentrale", "X="}));
    EXPECT_EQ(sMaskSpecial(sTextValue(request, "Return"), false), "KST=KSTNR\r\nBEZ=BEZEICH1");
    EXPECT_EQ(sTextValue(request, "Dialog"), "KST");
    // The grid is never shown, so its position comes out as 0.
    EXPECT_EQ(sTextValue(request, "Left"), "0");
    EXPECT_EQ(sheet.FieldByName("Feldname").AsString(), "KST"); // the sheet keeps its row

    Record rec;
    // NR=77x is read as 77, FEHLT names no field and is skipped, and 3.4.2025 is read day first as
    // 3 April 2025.
    ApplyGridLookupResult(&rec.table, "NR=77x\r\nFEHLT=1\r\nAB=3.4.2025");
    EXPECT_EQ(rec.table.FieldByName("NR").AsInteger(), 77);
    EXPECT_EQ(rec.table.FieldByName("AB").AsDateTime().date(), QDate(2025, 4, 3));
    // A field that refuses the value keeps its own.
    rec.table.FieldByName("NR").ReadOnly = true;
    // SetFieldFromText returns false for the read-only field and leaves its value unchanged.
    EXPECT_FALSE(SetFieldFromText(rec.table.FindField("NR"), "5"));
    EXPECT_EQ(rec.table.FieldByName("NR").AsInteger(), 77);
}
