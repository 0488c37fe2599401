/*
 * Tests TSymbolDesigner, which edits a main window's toolbar from its menu tree, and
 * ToolbarDesign, the list of rows behind it. The Designer helper builds a menu bar and a toolbar
 * from kSymbolMenu and kToolbar, writes the same lines into the Menue settings list followed by an
 * extra section, and records what the form's StoreToolbar hook receives. An edit puts the memory
 * table into insert state, and posting it stores the design. Afterwards the Menue list has the
 * toolbar section behind the other sections.
 */
#include "admin/menu/MenuBuild.h"
#include "admin/menu/MenuText.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "shell/main/MenuWidgets.h"
#include "shell/symbols/TSymbolDesigner.h"

#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <memory>

using namespace vamo;
using namespace vamo::shell::symbols;

namespace {

// The third field holds the command, which is empty for Stammdaten and Buchungen, so the designer
// refuses those two nodes. The last field reappears as the last field of a toolbar row made from
// the entry, which is 0 for Buchen.
const QStringList kSymbolMenu{
    R"(1=0,"&Stammdaten","||||",,0,"",-1)",
    R"(2=1,"Kostenstellen","TKKostenstellen||||",,0,"",4)",
    R"(3=1,"Kostenarten","TKKostenarten||||",,0,"",-1)",
    R"(4=0,"&Buchungen","||||",,0,"",-1)",
    R"(5=1,"Buchen","TFKBuchen||||",,0,"",0)",
};
// A caption of - is a separator. Rechner's command belongs to no menu entry, so its row is bound
// to no menu item.
const QStringList kToolbar{
    R"(1=0,"Kostenstellen","TKKostenstellen||||",4)",
    R"(2=0,"-","",)",
    R"(3=0,"Rechner","shellexecute|open|Calc.exe||",7)",
};

// A main window's menu and toolbar, and the designer on them; saving is captured.
struct Designer {
    QMenuBar bar;
    QToolBar toolBar;
    std::unique_ptr<TSymbolDesigner> form;
    QStringList stored;

    Designer()
    {
        shell::buildMenuBar(&bar, menu::buildMenuItems(kSymbolMenu, {}, true, {}), [](QAction*) {});
        shell::buildToolBar(&toolBar, kToolbar, &bar, [](QAction*) {});
        // The [EXTRA] section after the toolbar section shows whether saving keeps the other
        // sections.
        BasisDefs().List(QStringLiteral("Menue")) = QStringList{"[MENUE]"} + kSymbolMenu + QStringList{"[SYMBOLLEISTE]"} + kToolbar
                                                    + QStringList{"[EXTRA]", "A=1"};
        form.reset(forms::TsForm::create<TSymbolDesigner>(nullptr));
        form->Host = ToolbarHost{&bar, &toolBar, {}, nullptr};
        // The hook receives the edited rows and the Menue list as it was at logon, and the helper
        // records the text that replaceToolbarSection makes from them.
        form->StoreToolbar = [this](const QList<menu::ToolbarRow>& rows, const QStringList& menuAtLogon) {
            stored << menu::joinLines(menu::replaceToolbarSection(menuAtLogon, rows));
        };
        form->FormInit();
    }

    QStringList rowCaptions() const
    {
        QStringList out;
        for (int i = 0; i < form->LV_Toolbar->topLevelItemCount(); ++i)
            out << form->LV_Toolbar->topLevelItem(i)->text(0);
        return out;
    }
    QTreeWidgetItem* node(const QString& caption) const
    {
        for (QTreeWidgetItemIterator it(form->TV_Menu); *it; ++it)
            if ((*it)->text(0) == caption)
                return *it;
        return nullptr;
    }
    // The move buttons act on the current row.
    void selectRow(int row) { form->LV_Toolbar->setCurrentItem(form->LV_Toolbar->topLevelItem(row)); }
};

} // namespace

TEST(SymbolDesigner, ReadsTheToolbarAndSavesTheEditedRowsAsTheGroupsSection)
{
    Designer d;
    ASSERT_NE(d.node("Buchen"), nullptr);
    // Rows read from the toolbar show two leading spaces, and rows added from the tree later have
    // none.
    EXPECT_EQ(d.rowCaptions(), (QStringList{"  Kostenstellen", "---", "  Rechner"}));
    EXPECT_TRUE(d.form->design().rows[0].item);
    ASSERT_TRUE(d.form->design().rows[2].info); // bound to no menu item
    EXPECT_EQ(d.form->design().rows[2].info->command, "shellexecute|open|Calc.exe||");

    // Buchen and then a separator come after Rechner. BT_Bottom then moves the first row down one
    // place, which gives -, Kostenstellen, Rechner, Buchen, -.
    d.form->TV_Menu->setCurrentItem(d.node("Buchen"));
    d.form->BT_RightClick();
    d.form->BT_AddTrennerClick();
    d.selectRow(0);
    d.form->BT_BottomClick();
    EXPECT_EQ(d.form->TA_Mem->State(), dsInsert); // the design is marked as changed
    d.form->TA_Mem->Post();                        // the navigation bar's save

    // The post led to exactly one store. The toolbar section now follows [EXTRA] and is numbered
    // from 1, and Buchen's row carries the last field 0 from its menu line.
    ASSERT_EQ(d.stored.size(), 1);
    const QStringList menue = BasisDefs().List(QStringLiteral("Menue"));
    EXPECT_EQ(menue.mid(menue.indexOf("[EXTRA]")), (QStringList{"[EXTRA]", "A=1", "[SYMBOLLEISTE]",
                                                                 R"(1=0,"-","",)",
                                                                 R"(2=0,"Kostenstellen","TKKostenstellen||||",4)",
                                                                 R"(3=0,"Rechner","shellexecute|open|Calc.exe||",7)",
                                                                 R"(4=0,"Buchen","TFKBuchen||||",0)",
                                                                 R"(5=0,"-","",)"}));
    // Every stored line ends with CR LF, including the last one.
    EXPECT_TRUE(d.stored[0].endsWith("5=0,\"-\",\"\",\r\n"));
}

TEST(SymbolDesigner, RefusesNodesWithoutCommandAndKeepsTheEnds)
{
    Designer d;
    QStringList keys;
    // Each refusal shows one message, and the seam records its key and answers 1.
    setMessageSeam([&keys](const MessageRequest& r) {
        keys << r.key;
        return 1;
    });
    // Stammdaten has no command, so the single move refuses it. The move of all selected nodes
    // with only Buchungen selected, also without a command, is refused under a second key, and no
    // row is added and the table is not put into insert state.
    d.form->TV_Menu->setCurrentItem(d.node("Stammdaten"));
    d.form->BT_RightClick();
    d.form->TV_Menu->clearSelection();
    d.node("Buchungen")->setSelected(true);
    d.form->BT_RightAllClick();
    setMessageSeam({});
    EXPECT_EQ(keys, (QStringList{"SSYMBOLDESIGNER_257", "SSYMBOLDESIGNER_287"}));
    EXPECT_EQ(d.rowCaptions().size(), 3);
    EXPECT_EQ(d.form->TA_Mem->State(), dsBrowse);

    d.selectRow(0);
    // Moving the first row up or the last row down changes nothing.
    d.form->BT_TopClick();
    d.selectRow(2);
    d.form->BT_BottomClick();
    EXPECT_EQ(d.rowCaptions(), (QStringList{"  Kostenstellen", "---", "  Rechner"}));

    // ">>" takes the selected nodes with a command in tree order; "<<" removes the selected rows.
    d.node("Buchen")->setSelected(true);
    d.node("Kostenarten")->setSelected(true);
    d.form->BT_RightAllClick();
    EXPECT_EQ(d.rowCaptions(), (QStringList{"  Kostenstellen", "---", "  Rechner", "Kostenarten", "Buchen"}));
    d.form->LV_Toolbar->clearSelection();
    d.form->LV_Toolbar->topLevelItem(1)->setSelected(true);
    d.form->LV_Toolbar->topLevelItem(3)->setSelected(true);
    d.form->BT_LeftAllClick();
    EXPECT_EQ(d.rowCaptions(), (QStringList{"  Kostenstellen", "  Rechner", "Buchen"}));
}

TEST(ToolbarDesign, MovesAndRemovesRows)
{
    const auto captions = [](const ToolbarDesign& d) {
        QStringList out;
        for (const DesignRow& r : d.rows)
            out << r.caption;
        return out;
    };
    const auto rowsOf = [](const QStringList& names) {
        ToolbarDesign d;
        for (const QString& n : names)
            d.rows.push_back(DesignRow{-1, n, nullptr, std::nullopt});
        return d;
    };
    ToolbarDesign d = rowsOf({"a", "b", "c", "d"});
    // moveTo takes a row out and puts it back at the target index, so moving a from 0 to 2 gives
    // b, c, a, d.
    d.moveTo(0, 2);
    EXPECT_EQ(captions(d), (QStringList{"b", "c", "a", "d"}));
    d.moveTo(3, 0);
    EXPECT_EQ(captions(d), (QStringList{"d", "b", "c", "a"}));
    // remove takes row indexes in any order, and the repeated 3 removes only one row: rows 3 and 0
    // go, which leaves b and c.
    d.remove({3, 0, 3});
    EXPECT_EQ(captions(d), (QStringList{"b", "c"}));
    // insert returns the index where the rows went in, and an index past the end appends, so 99
    // becomes 3.
    EXPECT_EQ(d.insert(1, {DesignRow::separator()}), 1);
    EXPECT_EQ(d.insert(99, {DesignRow{-1, "z", nullptr, std::nullopt}}), 3);
    EXPECT_EQ(captions(d), (QStringList{"b", "---", "c", "z"}));
    // A row bound to nothing is a position without data; a separator keeps no picture.
    const QList<menu::ToolbarRow> rows = d.toolbarRows();
    EXPECT_EQ(rows[1].kind, menu::ToolbarRow::Separator);
    EXPECT_EQ(rows[0].kind, menu::ToolbarRow::Empty);
}
