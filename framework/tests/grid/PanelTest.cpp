/*
 * Tests TsPanel's lazy embedded form: OnCreateForm is called only when the panel is painted. Data
 * set changes made while it is hidden are remembered and delivered to the form once. The fixture's
 * form counts OnDataSetEvent calls and notes the record number each time. Further tests cover
 * proportional sizing of aligned child panels, skin preview lookup, and registering grid classes
 * in the component registry.
 */
#include "framework/data/DataSource.h"
#include "framework/data/MemTable.h"
#include "framework/forms/ComponentClass.h"
#include "framework/forms/StandardClasses.h"
#include "framework/forms/TsForm.h"
#include "framework/grid/GridClasses.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/grid/TsPanel.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace vamo::grid;

namespace {

// Three records numbered 1 to 3, positioned on record 1, and a 200×100 panel under top. Each
// OnCreateForm call counts a request and returns a new form whose data event stores the current
// RecNo.
class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.FieldDefs().Add("NR", ftInteger);
        table.CreateTable();
        table.Open();
        for (int i = 1; i <= 3; ++i)
            table.AppendRecord({i});
        table.First();
        src.SetDataSet(&table);
        panel = new TsPanel(&top);
        panel->resize(200, 100);
        panel->OnCreateForm = [this](TsPanel&, QWidget*& form) {
            ++requested;
            auto* f = new vamo::forms::TsForm();
            f->OnDataSetEvent = [this](vamo::forms::TsForm*, QObject*) { ++dataEvents; lastRecNo = table.RecNo(); };
            form = f;
        };
    }
    QWidget top;
    TMemTable table;
    TDataSource src;
    TsPanel* panel = nullptr;
    int requested = 0;
    int dataEvents = 0;
    int lastRecNo = 0;
};

// Two moves on a never-shown panel request no form but leave a change pending.
TEST_F(PanelFixture, HiddenPanelNeverRequestsItsForm)
{
    panel->SetDataSource(&src);
    table.Next();
    table.Next();
    QApplication::processEvents();
    EXPECT_EQ(requested, 0);
    EXPECT_TRUE(panel->dataChangePending());
}

// The two moves made before showing arrive as a single data event, at record 3. The form is
// parented to the panel. After the form is deleted elsewhere, a later move does not request a new
// one.
TEST_F(PanelFixture, ShownPanelCatchesUpOnce)
{
    panel->SetDataSource(&src);
    table.Next();
    table.Next();
    top.show();
    panel->grab(); // renders through paintEvent whether or not the platform paints
    QApplication::processEvents();
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(dataEvents, 1);
    EXPECT_EQ(lastRecNo, 3);
    ASSERT_NE(panel->Form(), nullptr);
    EXPECT_EQ(panel->Form()->parentWidget(), panel);
    table.Prior();
    EXPECT_EQ(dataEvents, 2);
    // A form freed elsewhere is not requested again.
    delete panel->Form();
    table.First();
    EXPECT_EQ(requested, 1);
}

// Matching "nr" to the field NR shows the name is compared without regard to case.
TEST(Panel, OnlyARecordChangeOrItsOwnFieldReachesTheForm)
{
    TMemTable table;
    table.FieldDefs().Add("NR", ftInteger);
    table.FieldDefs().Add("NAME", ftString, 20);
    table.CreateTable();
    table.Open();
    table.AppendRecord({1, "A"});
    table.AppendRecord({2, "B"});
    table.First();
    TDataSource src;
    src.SetDataSet(&table);
    QWidget top;
    auto* panel = new TsPanel(&top);
    panel->resize(200, 100);
    panel->SetDataField("nr");
    int dataEvents = 0;
    panel->OnCreateForm = [&](TsPanel&, QWidget*& form) {
        auto* f = new vamo::forms::TsForm();
        f->OnDataSetEvent = [&](vamo::forms::TsForm*, QObject*) { ++dataEvents; };
        form = f;
    };
    panel->SetDataSource(&src);
    top.show();
    panel->grab();
    QApplication::processEvents();
    ASSERT_NE(panel->Form(), nullptr);
    ASSERT_EQ(dataEvents, 1);

    table.Edit();
    const int editing = dataEvents;
    table.FieldByName("NAME").SetAsString("changed");
    EXPECT_EQ(dataEvents, editing) << "an edit of another field must not refresh the embedded form";
    // Edits to NAME do not fire, but an edit to NR, the panel's DataField, does, and moving
    // records fires as well.
    table.FieldByName("NR").SetAsInteger(7);
    EXPECT_EQ(dataEvents, editing + 1);
    table.Post();
    const int posted = dataEvents;
    table.Next();
    EXPECT_GT(dataEvents, posted);

    // Without a DataField only record changes count.
    panel->SetDataField(QString());
    table.Edit();
    const int before = dataEvents;
    table.FieldByName("NR").SetAsInteger(8);
    EXPECT_EQ(dataEvents, before);
    table.Cancel();
    // With no DataField, Cancel counts as a record change and fires, while the NR edit before it
    // did not.
    EXPECT_GT(dataEvents, before);
}

// The parent grows from 300×200 to 450×300, a factor of 1.5. The proportional top panel goes from
// 120 to 180 and the left one from 100 to 150, while the fixed panel keeps 50.
TEST_F(PanelFixture, ProportionalChildPanels)
{
    top.resize(400, 400);
    auto* parent = new TsPanel(&top);
    parent->resize(300, 200);
    auto* child = new TsPanel(parent);
    child->Align = "alTop";
    child->ProportionallyResize = true;
    child->resize(300, 120);
    auto* fixed = new TsPanel(parent);
    fixed->Align = "alTop";
    fixed->resize(300, 50);
    auto* side = new TsPanel(parent);
    side->Align = "alLeft";
    side->ProportionallyResize = true;
    side->resize(100, 200);
    top.show();
    parent->resize(450, 300);
    EXPECT_EQ(child->height(), 180);
    EXPECT_EQ(fixed->height(), 50);
    EXPECT_EQ(side->width(), 150);
}

// Neither skin file exists; only Blau.jpg is written. The preview is therefore found by base name
// beside the given path, even with the extension in capitals. Without it, the image is 150×25.
TEST(SkinGraphic, PreviewBesideTheSkinFile)
{
    vamo::test::TempDir dir;
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.file("Blau.jpg"), "JPEG"));
    TSkinGraphic g;
    g.LoadFromFile(dir.file("Blau.SKN"));
    EXPECT_TRUE(g.hasPreview());
    EXPECT_EQ(g.image().size(), QSize(20, 10));
    g.LoadFromFile(dir.file("Gruen.skn"));
    EXPECT_FALSE(g.hasPreview());
    EXPECT_EQ(g.image().size(), QSize(150, 25));
}

// Checks that lookups by class name find the grid, nav bar, panel and tool button, including the
// nested Title.Caption property of a Columns item.
TEST(GridClasses, RegisteredWithTheirProperties)
{
    vamo::forms::ComponentRegistry r;
    vamo::forms::registerStandardClasses(r);
    registerGridClasses(r);
    const auto* grid = r.find("TsGrid");
    ASSERT_NE(grid, nullptr);
    const auto* columns = grid->property("Columns");
    ASSERT_NE(columns, nullptr);
    ASSERT_NE(columns->itemClass, nullptr);
    EXPECT_NE(columns->itemClass->property("Title.Caption"), nullptr);
    EXPECT_NE(grid->property("LoadDefs"), nullptr);
    ASSERT_NE(r.find("TsNavBar"), nullptr);
    EXPECT_NE(r.find("TsNavBar")->property("Options"), nullptr);
    EXPECT_NE(r.find("TsNavBar")->property("OnButtonClick"), nullptr);
    ASSERT_NE(r.find("TsPanel"), nullptr);
    EXPECT_NE(r.find("TsPanel")->property("ProportionallyResize"), nullptr);
    EXPECT_NE(r.find("TsToolButton"), nullptr);

    // Columns set through the class table reach the grid and come back unchanged.
    QWidget parent;
    QObject* o = grid->create(&parent);
    auto* g = qobject_cast<TsGrid*>(o);
    ASSERT_NE(g, nullptr);
    TColumnEh c;
    c.FieldName = "KTNR";
    c.Title.Caption = "Konto";
    // One column turned into a stream item, set through the registry's property and read back
    // equal.
    vamo::forms::StreamCollection items{c.toItem()};
    columns->set(o, vamo::forms::StreamValue(items));
    ASSERT_EQ(g->Columns().size(), 1u);
    EXPECT_EQ(g->Columns()[0].Title.Caption, "Konto");
    EXPECT_EQ(columns->get(o), vamo::forms::StreamValue(items));
}

// Without a data source, the first paint still creates the form and sends it one data event; a
// second paint requests nothing more.
TEST_F(PanelFixture, APanelWithoutDataSourceCreatesItsFormOnTheFirstPaint)
{
    top.show();
    panel->grab();
    QApplication::processEvents();
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(dataEvents, 1);
    ASSERT_NE(panel->Form(), nullptr);
    EXPECT_EQ(panel->Form()->parentWidget(), panel);
    panel->grab();
    QApplication::processEvents();
    EXPECT_EQ(requested, 1);
}

} // namespace
