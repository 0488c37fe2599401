// The per-operator grid layouts in USERTABLE.EINSTELLUNG of a client database, over a real grid of a form that
// sits in an MDI area as the cost forms do.
#include "framework/core/MessageDialog.h"
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/TsGrid.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/client/ClientDb.h"

#include <QHeaderView>
#include <QMdiArea>
#include <gtest/gtest.h>

using namespace vamo::datamodule;
using vamo::grid::TColumnEh;
using vamo::grid::TsGrid;
using vamo::test::ClientDb;

namespace {

// Builds a grid column for a field with width, caption, visibility and display format.
TColumnEh column(const char* field, int width, const char* caption, bool visible = true, const char* format = "")
{
    TColumnEh c;
    c.FieldName = QString::fromLatin1(field);
    c.Width = width;
    c.Title.Caption = QString::fromLatin1(caption);
    c.Visible = visible;
    c.DisplayFormat = QString::fromLatin1(format);
    return c;
}

// Operator MAI has a row holding one unrelated setting, and ANNA has a row holding a layout that
// no test may change. The grid DBGrid1 sits on form KKostenstellen, an MDI child of area FHaupt,
// over a memory table with four fields and one row. Layout keys are "form.grid.…".
class GridLayoutStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("BedName"), QStringLiteral("MAI"));
        setMessageSeam([this](const MessageRequest& m) {
            messages << m.key + u'|' + m.text;
            return int(mrOk);
        });
        const QString insert = QStringLiteral(
            "insert into USERTABLE (PROGRAMM, BEDIENERNR, BEDIENERNAME, EINSTELLUNG) values ('VAMO', ?, ?, ?)");
        client.exec(insert, {QStringLiteral("MAI"), QStringLiteral("Maier"), QStringLiteral("Sonst=1\r\n")});
        client.exec(insert, {QStringLiteral("ANNA"), QStringLiteral("Anna"), anna});

        table.FieldDefs().Add(QStringLiteral("KTNR"), ftString, 13);
        table.FieldDefs().Add(QStringLiteral("BEZEICH"), ftString, 40);
        table.FieldDefs().Add(QStringLiteral("BETRAG"), ftFloat);
        table.FieldDefs().Add(QStringLiteral("MONAT"), ftInteger);
        table.CreateTable();
        table.Open();
        table.AppendRecord({QStringLiteral("K4711"), QStringLiteral("Werkstatt"), 1234.5, 202501});
        source.SetDataSet(&table);

        // The form is an MDI child: its grid's window is the main window's area, not the form.
        area.setObjectName(QStringLiteral("FHaupt"));
        area.resize(800, 600);
        form = new vamo::forms::TsForm;
        form->setObjectName(QStringLiteral("KKostenstellen"));
        grid = new TsGrid(form);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        grid->resize(700, 400);
        grid->SetDataSource(&source);
        area.addSubWindow(form);
        area.show();
    }
    void TearDown() override { setMessageSeam({}); }

    // The stored EINSTELLUNG text of the given operator for VAMO.
    QString stored(const char* bediener)
    {
        return client
            .value(QStringLiteral("select EINSTELLUNG from USERTABLE where PROGRAMM = 'VAMO' and BEDIENERNR = ?"),
                   {QString::fromLatin1(bediener)})
            .toString();
    }
    // Field names of the columns the model shows, in display order. A hidden column is not among
    // them.
    QStringList shownFields()
    {
        QStringList out;
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            out << grid->ShownColumn(i)->FieldName;
        return out;
    }

    const QString anna = QStringLiteral("KKostenstellen.DBGrid1.Name0=KTNR\r\nKKostenstellen.DBGrid1.KTNR.Width=11\r\n");
    ClientDb client;
    TBasisDefs defs;
    TDM_Vamo dm{defs};
    QStringList messages;
    TMemTable table;
    TDataSource source;
    QMdiArea area;
    vamo::forms::TsForm* form = nullptr;
    TsGrid* grid = nullptr;
};

// Saving adds the layout lines to MAI's settings after "Sonst=1": field order as Name<i>, width,
// visibility, display format and caption. Loading from the database puts the same lines into the
// list and brings the grid back to that layout.
TEST_F(GridLayoutStore, SavedLayoutIsShownAgainAfterLoading)
{
    grid->SetColumns({column("KTNR", 80, "Konto"), column("BEZEICH", 200, "Bezeichnung"),
                      column("BETRAG", 90, "Betrag", true, "#,##0.00"), column("MONAT", 50, "Monat", false)});
    // The operator widens the designation in the title row.
    grid->horizontalHeader()->resizeSection(1, 150);
    dm.SaveGridLayout(*grid);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    const QStringList lines = stored("MAI").split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), "Sonst=1");
    for (const char* key : {"KKostenstellen.DBGrid1.Name0=KTNR", "KKostenstellen.DBGrid1.Name3=MONAT",
                            "KKostenstellen.DBGrid1.BEZEICH.Width=150", "KKostenstellen.DBGrid1.MONAT.Visible=0",
                            "KKostenstellen.DBGrid1.BETRAG.Display=#,##0.00",
                            "KKostenstellen.DBGrid1.KTNR.Caption=Konto"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(key))) << key;
    EXPECT_EQ(stored("ANNA"), anna);

    // Changed in every respect the layout keeps...
    grid->SetColumns({column("KTNR", 64, "K"), column("BEZEICH", 64, "B"), column("BETRAG", 64, "X"),
                      column("MONAT", 64, "M")});
    ASSERT_EQ(shownFields().size(), 4);
    // ... and loaded back from the database.
    QStringList list;
    // true reads MAI's stored text. The list then holds exactly the stored lines, and they are
    // applied to the grid.
    dm.LoadGridLayout(*grid, list, true);
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(list, lines);

    // MONAT was saved with Visible=0, so three columns show.
    EXPECT_EQ(shownFields(), QStringList({"KTNR", "BEZEICH", "BETRAG"}));
    EXPECT_EQ(grid->columnWidth(0), 80);
    EXPECT_EQ(grid->columnWidth(1), 150);
    EXPECT_EQ(grid->columnWidth(2), 90);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Bezeichnung");
    EXPECT_EQ(grid->Columns()[2].DisplayFormat, "#,##0.00");
    EXPECT_EQ(stored("ANNA"), anna);
}

// The grid's column order wins over stored Name lines. Stored BETRAG before KTNR still shows KTNR
// before BETRAG, but the stored widths of 70 and 120 are applied. GetGridLayoutText then writes
// the grid's own order.
TEST_F(GridLayoutStore, LoadingKeepsTheGridsColumnOrder)
{
    QStringList list;
    // Fills the list with the given lines and applies them to a grid that has no columns yet.
    dm.ApplyGridLayoutText(*grid, list,
                           QStringLiteral("KKostenstellen.DBGrid1.Name0=BETRAG\r\nKKostenstellen.DBGrid1.Name1=KTNR\r\n"
                                          "KKostenstellen.DBGrid1.KTNR.Width=70\r\n"
                                          "KKostenstellen.DBGrid1.KTNR.AutoFitColWidth=0\r\n"
                                          "KKostenstellen.DBGrid1.BETRAG.Width=120\r\n"
                                          "KKostenstellen.DBGrid1.BETRAG.AutoFitColWidth=0\r\n"));
    EXPECT_TRUE(grid->Columns().empty()); // a grid showing every field has no columns to lay out
    grid->SetColumns({column("KTNR", 64, "K"), column("BETRAG", 64, "B")});
    // false applies the list already held without reading the database.
    dm.LoadGridLayout(*grid, list, false);
    EXPECT_EQ(shownFields(), QStringList({"KTNR", "BETRAG"}));
    EXPECT_EQ(grid->columnWidth(0), 70);
    EXPECT_EQ(grid->columnWidth(1), 120);
    EXPECT_TRUE(dm.GetGridLayoutText(*grid).startsWith(
        QStringLiteral("KKostenstellen.DBGrid1.Name0=KTNR\r\nKKostenstellen.DBGrid1.KTNR.")));
}

// For operator NEU, who has no USERTABLE row, saving inserts no row, changes no other operator's
// text and shows no message.
TEST_F(GridLayoutStore, OperatorWithoutRowStoresNothing)
{
    defs.SetValue(QStringLiteral("BedName"), QStringLiteral("NEU"));
    grid->SetColumns({column("KTNR", 80, "Konto")});
    dm.SaveGridLayout(*grid);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from USERTABLE")).toInt(), 2);
    EXPECT_EQ(stored("MAI"), "Sonst=1\r\n");
    EXPECT_EQ(stored("ANNA"), anna);

    // Loading for that operator leaves the list and the grid as they are.
    QStringList list{QStringLiteral("KKostenstellen.DBGrid1.Name0=KTNR"),
                     QStringLiteral("KKostenstellen.DBGrid1.KTNR.Width=99"),
                     QStringLiteral("KKostenstellen.DBGrid1.KTNR.AutoFitColWidth=0")};
    // With no stored row, the list keeps its three lines, and the width 99 given there is the one
    // the grid ends with instead of 80.
    dm.LoadGridLayout(*grid, list, true);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(grid->columnWidth(0), 99);
}

} // namespace
