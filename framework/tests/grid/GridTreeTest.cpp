/*
 * Checks the tree mode of the grid on a small account tree held in a memory table with ID/PARENT
 * links. One test covers the helpers that map a key and a node state to a fold action and place
 * the fold mark and the text in a cell. The other drives a shown grid with key presses and mouse
 * clicks and counts the visible rows after each fold.
 */
#include "framework/data/DataSource.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/GridTree.h"
#include "framework/grid/TsGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace vamo::grid;

namespace {

// 1 Kosten (1.1 Personal (1.1.1 Löhne), 1.2 Material), 2 Erlöse
std::unique_ptr<TMemTable> tree()
{
    // Builds two roots, "1" and "2", under the empty parent. Only "1" has children, and only "1.1"
    // has a grandchild. The cursor is left on the first record, "Kosten".
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add("ID", ftString, 10);
    t->FieldDefs().Add("PARENT", ftString, 10);
    t->FieldDefs().Add("NAME", ftString, 20);
    t->CreateTable();
    t->Open();
    for (auto [id, parent, name] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"1", "", "Kosten"}, {"1.1", "1", "Personal"}, {"1.1.1", "1.1", "Löhne"}, {"1.2", "1", "Material"},
             {"2", "", "Erlöse"}})
        t->AppendRecord({id, parent, name});
    // Tree mode needs the ID and PARENT fields named first, so the table can link each record to
    // the record whose ID equals its PARENT.
    t->SetTreeFields("ID", "PARENT");
    t->SetTreeMode(true);
    t->First();
    return t;
}

// Sends the event straight to the widget, so it is handled before the next line runs. The text is
// passed for keys such as plus and minus that also produce a character.
void press(QWidget& w, int key, const QString& text = {})
{
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST(GridTree, KeyFoldingTable)
{
    // Each case pairs a key with one of these three node states and gives the fold that key should
    // cause; keys that do not fold, or nodes already in the wanted state, give None.
    const TreeNode leaf{2, false, false}, closed{0, true, false}, open{1, true, true};
    struct Case {
        int key;
        TreeNode node;
        TreeFold fold;
    };
    for (const Case& c : std::vector<Case>{{Qt::Key_Plus, closed, TreeFold::Expand},
                                           {Qt::Key_Right, closed, TreeFold::Expand},
                                           {Qt::Key_Plus, open, TreeFold::None},
                                           {Qt::Key_Minus, open, TreeFold::Collapse},
                                           {Qt::Key_Left, open, TreeFold::Collapse},
                                           {Qt::Key_Left, closed, TreeFold::None},
                                           {Qt::Key_Right, leaf, TreeFold::None},
                                           {Qt::Key_Down, closed, TreeFold::None}})
        EXPECT_EQ(treeFoldForKey(c.key, c.node), c.fold) << c.key;
    // The mark of a deeper level lies further right, and the text starts right of it.
    const QRect cell(10, 20, 200, 18);
    EXPECT_GT(treeMarkRect(cell, 2).left(), treeMarkRect(cell, 1).right());
    EXPECT_GT(treeTextRect(cell, 1).left(), treeMarkRect(cell, 1).right());
    EXPECT_TRUE(cell.contains(treeMarkRect(cell, 0)));
}

TEST(GridTree, KeysAndClicksFoldTheRows)
{
    auto t = tree();
    TDataSource src;
    src.SetDataSet(t.get());
    TsGrid grid;
    grid.resize(400, 300);
    grid.SetDataSource(&src);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.show();
    QApplication::processEvents();
    // Collapsed, only the two roots "Kosten" and "Erlöse" show.
    ASSERT_EQ(grid.model()->rowCount(), 2); // rows start collapsed
    // Right opens the current root: its two children join the two roots, 2 + 2 = 4. "Löhne" stays
    // hidden because "1.1" is still closed.
    press(grid, Qt::Key_Right);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(t->FieldByName("NAME").AsString(), "Kosten"); // folding keeps the row
    press(grid, Qt::Key_Minus, QStringLiteral("-"));
    EXPECT_EQ(grid.model()->rowCount(), 2);
    press(grid, Qt::Key_Plus, QStringLiteral("+"));
    EXPECT_EQ(grid.model()->rowCount(), 4);
    // Left collapses just as minus does.
    press(grid, Qt::Key_Left);
    EXPECT_EQ(grid.model()->rowCount(), 2);

    // A click on the fold mark of the second row of an expanded tree.
    press(grid, Qt::Key_Right);
    QApplication::processEvents();
    const QModelIndex personal = grid.model()->index(1, 0);
    // Row 1 of the expanded tree is "Personal", whose ID "1.1" is in column 0.
    ASSERT_EQ(grid.model()->data(personal).toString(), "1.1");
    // Level 1 is passed because "Personal" is one step below a root, so the mark lies where the
    // painter drew it for that row.
    const QPoint mark = treeMarkRect(grid.visualRect(personal), 1).center();
    QMouseEvent click(QEvent::MouseButtonPress, mark, grid.viewport()->mapToGlobal(mark), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &click);
    // Opening "Personal" shows "Löhne" as well, so the row count goes from 4 to 5.
    EXPECT_EQ(grid.model()->rowCount(), 5);
    // The click also made "Personal" the current record.
    EXPECT_EQ(t->FieldByName("NAME").AsString(), "Personal");
    // A click beside the mark only selects.
    const QPoint text = grid.visualRect(grid.model()->index(0, 0)).center() + QPoint(40, 0);
    QMouseEvent other(QEvent::MouseButtonPress, text, grid.viewport()->mapToGlobal(text), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &other);
    EXPECT_EQ(grid.model()->rowCount(), 5);
}
