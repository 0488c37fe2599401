// The lookup list over a client database: positioning on start values, the search words, sorting and choosing; a
// list in design shows its rows.
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/Helpers.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/lookup/GridBtnDesigner.h"
#include "framework/tests/lookup/DesignModeWindow.h"
#include "shell/tests/lookup/LookupFixture.h"

#include <QHeaderView>
#include <QKeyEvent>

using namespace vamo::test;
using vamo::lookup::TFGridBtnDesigner;
using vamo::lookup::TFGridButton;

namespace {

void key(QWidget* w, int k)
{
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

using GridButtonList = LookupFixture;

TEST_F(GridButtonList, StartValueOrdersAndPositionsTheList)
{
    // The select orders by name; the start value orders by KSTNR and stands on 4711.
    auto list = open(kstByName(), sMaskSpecial(QStringLiteral("KSTNR=4711\r\nFREMD=1"), true));
    ASSERT_TRUE(list->TA_1->Active());
    EXPECT_EQ(list->TA_1->FieldByName("KSTNR").AsInteger(), 4711);
    QStringList order;
    for (list->TA_1->First(); !list->TA_1->Eof(); list->TA_1->Next())
        order << list->TA_1->FieldByName("KSTNR").AsString();
    EXPECT_EQ(order, QStringList({"100", "1000", "1010", "2100", "4711"}));
    QHeaderView* h = list->GR_1->horizontalHeader();
    EXPECT_TRUE(h->isSortIndicatorShown());
    EXPECT_EQ(h->sortIndicatorSection(), 0);
    EXPECT_EQ(list->GR_1->Columns()[0].Title.SortMarker, "smUpEh");

    // Without start values the select's order holds and its first field carries the arrow.
    auto plain = open(kstByName());
    EXPECT_EQ(column(plain->TA_1, "BEZEICH1").first(), "Anton");
    EXPECT_EQ(plain->GR_1->horizontalHeader()->sortIndicatorSection(), 2);
}

TEST_F(GridButtonList, SearchWordsNarrowTheList)
{
    auto list = open(kstByName());
    struct Case {
        const char* text;
        QStringList kstnr;
    };
    const Case cases[] = {
        {"+10 mai", {"1010", "100"}},   // ordered by name: Maibaum, Zeta Mai
        {"mai", {"1010", "100"}},
        {"+47", {"4711"}},
        {"a\"b'c%_\\ \xC2\xA6\xC3\xBF", {}},
        {"", {"4711", "1010", "2100", "1000", "100"}},
    };
    for (const Case& c : cases) {
        list->ED_Mask->setText(QString::fromUtf8(c.text));
        list->Search();
        EXPECT_EQ(column(list->TA_1, "KSTNR"), c.kstnr) << c.text;
        EXPECT_EQ(list->AppliedSearch(), QString::fromUtf8(c.text));
    }
    // A word of 300 characters finds nothing and the server takes it.
    list->ED_Mask->setText(QString(300, 'x'));
    list->Search();
    EXPECT_TRUE(list->TA_1->IsEmpty());

    // Leaving the search edit with the text unchanged does not read the list again.
    int opens = 0;
    list->TA_1->AfterOpen = [&](TDataSet&) { ++opens; };
    list->Search();
    EXPECT_EQ(opens, 0);
    list->ED_Mask->setText(QStringLiteral("verw"));
    list->Search();
    EXPECT_EQ(opens, 1);
}

TEST_F(GridButtonList, AWordNoColumnTakesFindsNothingAndEnterChoosesNothing)
{
    const QString file = dir.write(QStringLiteral("BAB.GBTN"),
                                   lookupListText(QStringLiteral("Arten"), QStringLiteral("select BABNR from KOART order by BABNR"),
                                                  {QStringLiteral("BABNR")}));
    auto list = open(file, {}, QStringLiteral("BABNR=BABNR"));
    EXPECT_EQ(column(list->TA_1, "BABNR"), QStringList({"1", "2"}));
    list->ED_Mask->setText(QStringLiteral("-999"));
    list->Search();
    EXPECT_TRUE(list->TA_1->IsEmpty());
    key(list->GR_1, Qt::Key_Return);
    EXPECT_EQ(list->ModalResult(), 0);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->ReturnValue, "BABNR=BABNR");
}

TEST_F(GridButtonList, TitleClickSortsAndEnterReturnsTheRow)
{
    auto list = open(kstByName(), {}, sMaskSpecial(QStringLiteral("KST=KSTNR\r\nTEXT=Fest\r\nNAME=BEZEICH1"), true));
    emit list->GR_1->horizontalHeader()->sectionClicked(1); // SUCHNAME
    EXPECT_EQ(column(list->TA_1, "SUCHNAME"), QStringList({"MAI", "POST", "VERW", "X", "ZENT"}));
    EXPECT_EQ(list->GR_1->horizontalHeader()->sortIndicatorSection(), 1);
    list->TA_1->First();
    list->TA_1->Next(); // POST
    key(list->GR_1, Qt::Key_Return);
    EXPECT_EQ(list->ModalResult(), 1);
    EXPECT_EQ(list->ReturnValue, "KST=2100\r\nTEXT=Fest\r\nNAME=Poststelle");
}

TEST_F(GridButtonList, FilterRestrictsTheListForItsWholeLife)
{
    auto list = open(kstByName(), {}, QStringLiteral("KSTNR=KSTNR"), sMaskSpecial(QStringLiteral("KSTNR > 2000"), true));
    EXPECT_EQ(column(list->TA_1, "KSTNR"), QStringList({"4711", "2100"}));
    list->ED_Mask->setText(QStringLiteral("mai"));
    list->Search();
    EXPECT_TRUE(list->TA_1->IsEmpty());
}

// A list designed with the grid-button designer shows the rows its select reads.
TEST_F(GridButtonList, ADesignedListShowsTheRowsItsSelectReads)
{
    using namespace vamo::forms;
    const QByteArray share = qgetenv("VAMO_SHARE");
    qputenv("VAMO_SHARE", dir.file(QStringLiteral("share")).toLocal8Bit());
    BasisDefs().SetValue(QStringLiteral("ExePath"), dir.file(QStringLiteral("root")) + QLatin1Char('/'));
    BasisDefs().SetValue(QStringLiteral("MandPfad"), dir.file(QStringLiteral("client")) + QLatin1Char('/'));
    dir.write(QStringLiteral("client/Grids/KST.GBTN"),
              lookupListText(QStringLiteral("Kostenstellen"), QStringLiteral("select KSTNR, BEZEICH1 from KST order by KSTNR"),
                             {QStringLiteral("KSTNR"), QStringLiteral("BEZEICH1")}));
    // The main window's part: on the switch-on the rows the list shows are counted, then it is closed.
    DesignModeWindow main;
    QStringList shown;
    main.onDesign = [&](DesignModeEvent* e) {
        auto* list = qobject_cast<TFGridButton*>(e->form);
        if (!list)
            return;
        if (list->TA_1->Active())
            shown = column(list->TA_1, QStringLiteral("KSTNR"));
        list->close();
    };

    std::unique_ptr<TFGridBtnDesigner> designer(TsForm::create<TFGridBtnDesigner>(nullptr));
    designer->Fill();
    ASSERT_TRUE(designer->TA_Files->Locate(QStringLiteral("DATEI"), QStringLiteral("KST-DB")));
    designer->CH_SpracheLaden->setChecked(false);
    designer->DesignList();
    EXPECT_EQ(shown, (QStringList{"100", "1000", "1010", "2100", "4711"}));
    designer->TA_Files->Cancel();

    BasisDefs().SetValue(QStringLiteral("ExePath"), QString());
    BasisDefs().SetValue(QStringLiteral("MandPfad"), QString());
    qputenv("VAMO_SHARE", share);
}
