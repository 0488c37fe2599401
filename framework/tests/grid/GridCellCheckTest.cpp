// A cell's check (OnUpdateData) runs when the editor is left with Enter or Tab: a refused value keeps the editor
// open with the typed text, so that the operator corrects it; an accepted one is written and the editor closes.
#include "framework/core/MessageDialog.h"
#include "tests/TestApplication.h"
#include "framework/data/DataSource.h"
#include "framework/data/DataTypes.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace vamo::grid;

namespace {

// Fixture with one record (NR 1, NAME "alt") shown in a two-column grid. Its OnUpdateData counts
// each check and refuses "falsch" by throwing EAbort.
struct CheckedGrid : ::testing::Test {
    TMemTable table;
    TDataSource source;
    TsGrid grid;
    int checks = 0;

    void SetUp() override
    {
        table.FieldDefs().Add("NR", ftInteger);
        table.FieldDefs().Add("NAME", ftString, 20);
        table.CreateTable();
        table.Open();
        table.AppendRecord({1, "alt"});
        source.SetDataSet(&table);
        grid.resize(400, 200);
        grid.SetDataSource(&source);
        std::vector<TColumnEh> cols(2);
        cols[0].FieldName = "NR";
        cols[1].FieldName = "NAME";
        grid.SetColumns(cols);
        grid.OnUpdateData = [this](TsGrid&, const TColumnEh&, QString& text, QString&, bool&, bool&) {
            ++checks;
            if (text == "falsch")
                throw EAbort();
        };
        grid.show();
        QApplication::processEvents();
    }

    // Selects NAME in row 0 and opens its editor. The editor is read back through indexWidget,
    // where the grid places it, and the result is null if no QLineEdit is found there.
    QLineEdit* openEditor()
    {
        const QModelIndex name = grid.model()->index(0, 1);
        grid.setCurrentIndex(name);
        static_cast<QAbstractItemView&>(grid).edit(name);
        return qobject_cast<QLineEdit*>(grid.indexWidget(name));
    }

    // Sends only a KeyPress, then handles the events it caused before returning.
    static void press(QWidget* w, int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        QApplication::processEvents();
    }
};

TEST_F(CheckedGrid, ARefusedValueKeepsTheEditorOpenAndAnAcceptedOneIsWritten)
{
    // Both Return and Tab must run the check and obey its result.
    for (const int key : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        checks = 0;
        const QString before = table.FieldByName("NAME").AsString();
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText("falsch");
        press(editor, key);
        ASSERT_TRUE(grid.EditorShown());
        EXPECT_EQ(editor->text(), "falsch");
        EXPECT_EQ(table.FieldByName("NAME").AsString(), before);
        editor->setText(key == Qt::Key_Return ? "neu" : "neuer");
        press(editor, key);
        // One check for "falsch" and one for the accepted value.
        EXPECT_EQ(checks, 2); // each value checked once
        // An editor may still be shown after acceptance, as long as it is not the one that was on
        // NAME's cell.
        EXPECT_FALSE(grid.EditorShown() && grid.indexWidget(grid.model()->index(0, 1)) == editor);
        EXPECT_EQ(table.FieldByName("NAME").AsString(), key == Qt::Key_Return ? "neu" : "neuer");
    }
}

// Letters typed into a number cell: the conversion message is shown, the editor stays open with what was typed
// and the record keeps its number; nothing reaches the event loop (which would end the program).
TEST_F(CheckedGrid, ANumberCellThatCannotReadTheTypedTextShowsWhyAndKeepsTheText)
{
    QStringList shown;
    // Collects the text of each message instead of showing a dialog.
    setMessageSeam([&](const MessageRequest& r) {
        shown << r.text;
        return int(mrOk);
    });
    // Neither text can be read as a number.
    for (const QString typed : {"abc", "x5"}) {
        SCOPED_TRACE(typed.toStdString());
        shown.clear();
        // Held for each pass, so that the failed action the conversion reports there is expected.
        const vamo::test::ExpectedActionErrors refused;
        const int before = table.FieldByName("NR").AsInteger();
        const QModelIndex nr = grid.model()->index(0, 0);
        grid.setCurrentIndex(nr);
        static_cast<QAbstractItemView&>(grid).edit(nr);
        auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(nr));
        ASSERT_NE(editor, nullptr);
        // Selecting all makes the typed keys replace the old number instead of adding to it.
        editor->selectAll();
        for (const QChar ch : typed) {
            // Only digits and lowercase letters are mapped. For example, '5' gives Key_5 and 'x'
            // gives Key_A plus 23, which is Key_X.
            QKeyEvent e(QEvent::KeyPress, ch.isDigit() ? Qt::Key_0 + ch.digitValue() : Qt::Key_A + (ch.unicode() - 'a'),
                        Qt::NoModifier, QString(ch));
            QApplication::sendEvent(editor, &e);
        }
        EXPECT_NO_THROW(press(editor, Qt::Key_Return));
        ASSERT_EQ(shown.size(), 1);
        // The message must quote the text that could not be read.
        EXPECT_TRUE(shown[0].contains(typed)) << shown[0].toStdString();
        EXPECT_TRUE(grid.EditorShown());
        EXPECT_EQ(grid.indexWidget(nr), editor);
        EXPECT_EQ(editor->text(), typed);
        EXPECT_EQ(table.FieldByName("NR").AsInteger(), before);
        // Corrected, the number is written and the editor closes.
        editor->setText("7");
        EXPECT_NO_THROW(press(editor, Qt::Key_Return));
        EXPECT_EQ(table.FieldByName("NR").AsInteger(), 7);
        // Cancels the edit that writing 7 started, so the next pass begins without a pending
        // record edit.
        table.Cancel();
        QApplication::processEvents();
    }
    setMessageSeam({});
}

TEST_F(CheckedGrid, F4AndAltDownPopAPickListsList)
{
    std::vector<TColumnEh> cols(2);
    cols[0].FieldName = "NR";
    cols[1].FieldName = "NAME";
    // cbsAuto together with a PickList makes the NAME cell open as a combo box.
    cols[1].ButtonStyle = "cbsAuto";
    cols[1].PickList = QStringList{"alt", "neu"};
    grid.SetColumns(cols);
    for (const auto& [key, mods] : {std::pair{int(Qt::Key_F4), Qt::NoModifier}, std::pair{int(Qt::Key_Down), Qt::AltModifier}}) {
        SCOPED_TRACE(key);
        grid.setCurrentIndex(grid.model()->index(0, 1));
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(&grid, &e);
        QApplication::processEvents();
        // The combo box sits on the current cell, and its list must be showing.
        auto* box = qobject_cast<QComboBox*>(grid.indexWidget(grid.currentIndex()));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->view()->isVisible());
        // Closes the list and the box before the next key is tried.
        box->hidePopup();
        press(box, Qt::Key_Escape);
    }
}

// A check or a move of the grid that fails with a message shows it as a failed user action (told to the application,
// where the test programs see it) in the grid's warning; the editor stays open with what was typed.
TEST_F(CheckedGrid, AFailureOfACheckOrAMoveIsShownAsAFailedAction)
{
    std::vector<MessageRequest> shown;
    setMessageSeam([&](const MessageRequest& r) {
        shown.push_back(r);
        return int(mrOk);
    });
    // A second record gives Down somewhere to move. First returns the table to record 1 for the
    // check part.
    table.AppendRecord({2, "zwei"});
    table.First();
    // Unlike EAbort, an EVamo carries a message, which the grid shows as a warning.
    grid.OnUpdateData = [](TsGrid&, const TColumnEh&, QString& text, QString&, bool&, bool&) {
        if (text == "gesperrt")
            throw EVamo(QStringLiteral("Satz gesperrt"));
    };
    {
        SCOPED_TRACE("check");
        const vamo::test::ExpectedActionErrors failed;
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText("gesperrt");
        press(editor, Qt::Key_Return);
        EXPECT_EQ(failed.texts(), QStringList{"Satz gesperrt"});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Satz gesperrt");
        EXPECT_EQ(shown[0].style.kind, MessageKind::Warning);
        EXPECT_TRUE(grid.EditorShown());
        EXPECT_EQ(editor->text(), "gesperrt");
        EXPECT_EQ(table.FieldByName("NAME").AsString(), "alt");
        // Puts back "alt" and cancels, so the move part starts from an unchanged first record.
        editor->setText("alt");
        press(editor, Qt::Key_Return);
        table.Cancel();
        QApplication::processEvents();
    }
    {
        SCOPED_TRACE("move");
        shown.clear();
        const vamo::test::ExpectedActionErrors failed;
        grid.setFocus();
        // The throwing BeforeScroll blocks the move. It is cleared right after the key, so later
        // scrolling is unaffected.
        table.BeforeScroll = [](TDataSet&) { throw EVamo(QStringLiteral("Satz gesperrt")); };
        press(&grid, Qt::Key_Down);
        table.BeforeScroll = nullptr;
        EXPECT_EQ(failed.texts(), QStringList{"Satz gesperrt"});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].style.kind, MessageKind::Warning);
        // The failed move leaves the table on its first record.
        EXPECT_EQ(table.RecNo(), 1);
    }
    setMessageSeam({});
}

} // namespace
