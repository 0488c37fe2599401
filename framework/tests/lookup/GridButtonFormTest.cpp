// The lookup list on a database, driven with keys and clicks: a search the server refuses leaves the list open
// on its rows with the error shown, a search word that looks like a parameter name finds what it says, and a
// click on a column title sorts by that column.
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/db/UdfCatalog.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/lookup/GridButton.h"
#include "framework/table/TsTable.h"
#include "framework/tests/controls/ControlTestSupport.h"
#include "tests/DbFixture.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace vamo::lookup;
using vamo::test::TempDatabase;

namespace {

// A list file over the table T: its select and its grid columns (FieldName, title).
QByteArray listFile(const QByteArray& select, const std::vector<std::pair<QByteArray, QByteArray>>& columns)
{
    // Builds one grid column item per pair, each 80 wide, placed in the Columns collection in the
    // given order.
    QByteArray items;
    for (const auto& [field, title] : columns)
        items += "      item\r\n        FieldName = '" + field + "'\r\n        Title.Caption = '" + title +
                 "'\r\n        Width = 80\r\n      end";
    // The form puts the search edit ED_Mask inside NavBar and the grid GR_1 on DS_1, with TA_1
    // running the select. The select goes into a single-quoted SQL line, so any quote in it must
    // already be doubled, as the BEZ select does with ''''.
    return "object FGridButton: TFGridButton\r\n"
           "  Width = 400\r\n  Height = 300\r\n  Caption = 'Liste'\r\n  OnClose = FormClose\r\n"
           "  object NavBar: TsNavBar\r\n    Height = 33\r\n    Options = [nbGridButton]\r\n"
           "    Dialog.Locate = True\r\n    Autoopen = False\r\n    DialogfromForm = True\r\n"
           "    OnButtonClick = NavBarButtonClick\r\n"
           "    object PN_1: TPanel\r\n      Align = alClient\r\n      BevelOuter = bvNone\r\n"
           "      object PN_2: TPanel\r\n        Height = 4\r\n        Align = alTop\r\n        BevelOuter = bvNone\r\n"
           "      end\r\n"
           "      object ED_Mask: TsEdit\r\n        Height = 21\r\n        Align = alTop\r\n        TabOrder = 0\r\n"
           "        OnExit = ED_MaskExit\r\n      end\r\n    end\r\n  end\r\n"
           "  object GR_1: TsGrid\r\n    Align = alClient\r\n    DataSource = DS_1\r\n    TabOrder = 1\r\n"
           "    OnDblClick = GR_1DblClick\r\n    OnKeyDown = GR_1KeyDown\r\n"
           "    OnTitleBtnClick = GR_1TitleBtnClick\r\n"
           "    Columns = <\r\n" +
           items +
           ">\r\n  end\r\n"
           "  object DS_1: TDataSource\r\n    DataSet = TA_1\r\n  end\r\n"
           "  object TA_1: TsTable\r\n    SQL.Strings = (\r\n      '" +
           select + "')\r\n  end\r\nend\r\n";
}

class GridButtonForm : public ::testing::Test {
protected:
    // One database for the whole suite: the catalog's UDFs are declared, then T gets three rows
    // whose NR order is the reverse of their NAME order, and one NAME holds :W1.
    static void SetUpTestSuite()
    {
        db_ = new TempDatabase;
        for (const auto& udf : vamo::db::udfCatalog())
            db_->db().ExecuteImmediate(vamo::db::declareUdfSql(udf));
        db_->db().ExecuteImmediate("create table T (NR integer not null primary key, NAME varchar(30))");
        db_->db().ExecuteImmediate("insert into T values (1, 'Zander')");
        db_->db().ExecuteImmediate("insert into T values (2, 'Meier :W1 GmbH')");
        db_->db().ExecuteImmediate("insert into T values (3, 'Adler')");
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    void SetUp() override
    {
        // Each test sets the shared database and a seam that records each message text and answers
        // Ok. TearDown frees the list before the database is unset.
        BasisDefs().Database = &db_->db();
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r.text);
            return int(mrOk);
        });
    }
    void TearDown() override
    {
        list.reset();
        setMessageSeam({});
        BasisDefs().Database = nullptr;
    }

    // Opens the list as the opener does and lets its opening run.
    void open(const QByteArray& select, const std::vector<std::pair<QByteArray, QByteArray>>& columns)
    {
        const QString file = dir.write(QStringLiteral("LISTE.GBTN"), listFile(select, columns));
        list.reset(TFGridButton::CreateFromFile(nullptr, file));
        ASSERT_NE(list, nullptr);
        // Set as the opener does; choosing a row turns it into NR=<value>, as the Enter check
        // shows with NR=2.
        list->ReturnValue = QStringLiteral("NR=NR");
        list->show();
        QApplication::setActiveWindow(list.get());
        // Three event rounds let the opening run; TA_1 must be active after them.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        ASSERT_TRUE(list->TA_1->Active());
    }

    // Types the words into the search edit and leaves it with Tab, as the user does.
    void search(const QString& words)
    {
        // Focus comes first so that leaving the edit is a real exit. The text is selected so
        // typing replaces the previous search, and Tab leaves the edit, which runs ED_MaskExit.
        list->ED_Mask->setFocus();
        QApplication::processEvents();
        list->ED_Mask->selectAll();
        vamo::test::type(list->ED_Mask, words);
        vamo::test::key(list->ED_Mask, Qt::Key_Tab);
        QApplication::processEvents();
    }

    QStringList shownNames()
    {
        QStringList out;
        // Walks the rows from first to end, then returns to the first row.
        for (list->TA_1->First(); !list->TA_1->Eof(); list->TA_1->Next())
            out << list->TA_1->FieldByName(QStringLiteral("NAME")).AsString();
        list->TA_1->First();
        return out;
    }

    void clickTitle(int column)
    {
        QHeaderView* header = list->GR_1->horizontalHeader();
        // The middle of the section in viewport coordinates; press, then release, on the header
        // viewport.
        const QPointF at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                         header->height() / 2);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &e);
        }
        QApplication::processEvents();
    }

    // The column whose title shows the arrow, when it points ascending; -1 otherwise.
    int sortArrow() const
    {
        const QHeaderView* header = list->GR_1->horizontalHeader();
        if (!header->isSortIndicatorShown() || header->sortIndicatorOrder() != Qt::AscendingOrder)
            return -1;
        return header->sortIndicatorSection();
    }

    static TempDatabase* db_;
    vamo::test::TempDir dir;
    std::unique_ptr<TFGridButton> list;
    QStringList messages;
};

TempDatabase* GridButtonForm::db_ = nullptr;

TEST_F(GridButtonForm, ASearchTheServerRefusesLeavesTheListOpenOnItsRows)
{
    // The refused search is logged as an expected action error; exactly one is counted at the end.
    const vamo::test::ExpectedActionErrors expectedFailures;
    // BEZ is a name of the select's output only: a search condition on it is refused by the server.
    open("select NR, NAME, NAME || '''' as BEZ from T order by NR", {{"NR", "Nr"}, {"NAME", "Name"}, {"BEZ", "Bez"}});
    ASSERT_EQ(shownNames(), (QStringList{"Zander", "Meier :W1 GmbH", "Adler"}));

    // Searching for mei puts a condition on BEZ as well, which the server refuses. The result is
    // one message naming BEZ, with the list still open, active and unfiltered, and no applied
    // search.
    search(QStringLiteral("mei"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("BEZ"), Qt::CaseInsensitive)) << messages[0].toStdString();
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(list->TA_1->Active());
    EXPECT_EQ(shownNames(), (QStringList{"Zander", "Meier :W1 GmbH", "Adler"}));
    EXPECT_EQ(list->AppliedSearch(), QString());

    // The list goes on: Enter in the grid chooses the second row.
    list->GR_1->setFocus();
    // Moves to the second row before Enter; choosing it gives ModalResult 1 and ReturnValue NR=2
    // with no new message.
    list->TA_1->Next();
    vamo::test::enter(list->GR_1);
    EXPECT_EQ(list->ModalResult(), 1);
    EXPECT_EQ(list->ReturnValue, QStringLiteral("NR=2"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

TEST_F(GridButtonForm, AWordHoldingAParameterNameFindsWhatItSays)
{
    open("select NR, NAME from T order by NR", {{"NR", "Nr"}, {"NAME", "Name"}});
    // :W1 in the search is matched as text, not as a parameter: the one row holding it is found
    // regardless of case, :W2 finds nothing, and neither search raises an error.
    search(QStringLiteral(":W1 gmbh"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(shownNames(), QStringList{"Meier :W1 GmbH"});
    search(QStringLiteral(":W2"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(shownNames().isEmpty());
}

TEST_F(GridButtonForm, AColumnTitleSortsByItsColumn)
{
    open("select NR, NAME from T order by NR", {{"NR", "Nr"}, {"NAME", "Name"}});
    // The select orders by NR, so the arrow starts on column 0. A click on Name sorts
    // alphabetically, and a click back on Nr restores the NR order.
    EXPECT_EQ(sortArrow(), 0);
    clickTitle(1);
    EXPECT_EQ(shownNames(), (QStringList{"Adler", "Meier :W1 GmbH", "Zander"}));
    EXPECT_EQ(sortArrow(), 1);
    clickTitle(0);
    EXPECT_EQ(shownNames(), (QStringList{"Zander", "Meier :W1 GmbH", "Adler"}));
    EXPECT_EQ(sortArrow(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GridButtonForm, ADesignedListEndsWithEitherButtonOfItsBar)
{
    // Once the designer is off again, Abbruch and Speichern close a list that is being designed, choosing nothing.
    const QString file = dir.write(QStringLiteral("LISTE.GBTN"), listFile("select NR, NAME from T", {{"NR", "Nr."}}));
    // Each word names a NavBar button. The click is sent 50 ms after ShowModal starts its loop; if
    // the button left the list visible, the close call ends the loop so the failure is reported.
    for (const char* word : {"CANCEL", "SAVE"}) {
        SCOPED_TRACE(word);
        std::unique_ptr<TFGridButton> designed(TFGridButton::CreateFromFile(nullptr, file));
        designed->Design = true;
        designed->ReturnValue = QStringLiteral("NR=NR");
        QWidget* button = designed->NavBar->Button(QString::fromLatin1(word));
        ASSERT_NE(button, nullptr);
        bool closedByButton = false;
        QTimer::singleShot(50, designed.get(), [&] {
            designed->NavBar->ButtonClick(button);
            closedByButton = !designed->isVisible();
            if (!closedByButton)
                designed->close(); // ends the modal loop of a failing case
        });
        designed->ShowModal();
        EXPECT_TRUE(closedByButton);
        // Neither button chooses a row: ModalResult is not 1, and ReturnValue keeps its preset.
        EXPECT_NE(designed->ModalResult(), 1);
        EXPECT_EQ(designed->ReturnValue, "NR=NR");
    }
}

} // namespace
