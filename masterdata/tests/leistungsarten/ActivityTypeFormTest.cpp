// The activity-type form on the activity-type client: reached from the shipped menu, the quantities of an
// activity type per sender selection with their footers, the loads (once per record and combo change, none
// while scrolling the list, again after F5), the quantity overview, the combos, report variables, copy, insert,
// the bare filter and the delete guard of the database.
#include "ActivityTypeFixture.h"

#include "admin/menu/MenuText.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/controls/TsEdit.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/grid/TsGrid.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/copy/TStammKopieren.h"
#include "masterdata/identnummern/TKIdentnummern.h"
#include "masterdata/leistungsarten/TKLeistungsarten.h"
#include "masterdata/pattern/ReportVars.h"
#include "shell/ktools/PeriodCombos.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace vamo::masterdata;

namespace {

// Each test gets a fresh activity-type client and opens the form through its command word.
class ActivityTypeForm : public test::ActivityTypeClient {
protected:
    // The form opens on the whole demo year, so the quantities the tests expect cover all fixture
    // postings unless a test narrows the periods.
    TKLeistungsarten& open()
    {
        TKLeistungsarten& f = show<TKLeistungsarten>(QStringLiteral("TKLeistungsarten"));
        EXPECT_TRUE(f.TA_Lart->Active());
        wholeYear(*f.ED_Von, *f.ED_Bis);
        return f;
    }
    // Shows the activity type on the quantities tab.
    static void showQuantities(TKLeistungsarten& f, int leistnr)
    {
        // An ASSERT inside this helper returns only from the helper, and the calling test goes on
        // after a failed locate.
        ASSERT_TRUE(f.TA_Lart->Locate(QStringLiteral("LEISTNR"), leistnr));
        f.ShowTab(2);
    }
    static std::map<QString, QString> rows(TKLeistungsarten& f)
    {
        return quantityRows(*f.TA_Mengen, {QStringLiteral("KTNR"), QStringLiteral("EMPFKTNR")},
                            {QStringLiteral("KTNRBEZ"), QStringLiteral("EMPFKTNRBEZ")});
    }
    static QString footer(TKLeistungsarten& f, const char* field)
    {
        for (int c = 0; c < f.GR_LV->model()->columnCount(); ++c)
            if (const auto* col = f.GR_LV->ShownColumn(c);
                col && col->FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return f.GR_LV->FooterText(c);
        return QStringLiteral("<none>");
    }
};

TEST(ActivityTypeMenu, StammdatenLeadsToBothForms)
{
    const vamo::menu::MenuDefinition menu = vamo::menu::readMenuFile(
        qEnvironmentVariable("VAMO_SOURCE_DIR") + QStringLiteral("/app/resources/Design/VAMO_Menue.txt"));
    std::map<QString, QString> words;
    QString group;
    // A level-0 entry starts a group, and every deeper entry belongs to the last group seen; only
    // entries under "&Stammdaten" are collected, by caption.
    for (const vamo::menu::MenuEntry& e : menu.entries) {
        if (e.level == 0)
            group = e.caption;
        else if (group == QLatin1String("&Stammdaten"))
            words[e.caption] = e.commandWord();
    }
    ASSERT_EQ(words[QStringLiteral("Leistungsarten")], QStringLiteral("TKLeistungsarten"));
    ASSERT_EQ(words[QStringLiteral("Identnummern")], QStringLiteral("TKIdentnummern"));
    // The forms are registered before their factories are looked up by command word.
    registerMasterDataForms();
    for (const auto& [caption, word] : {std::pair{"Leistungsarten", "TKLeistungsarten"}, std::pair{"Identnummern", "TKIdentnummern"}}) {
        const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QLatin1String(word));
        ASSERT_TRUE(factory) << word;
        // The factory is called with no parent and no start text; the unique_ptr deletes the form
        // at the end of each pass.
        std::unique_ptr<vamo::forms::TsForm> opened(factory(nullptr, {}));
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->windowTitle(), QLatin1String(caption));
    }
}

// The summary rows are counted once: plan 900 + 300 + 0 + 300 + 0 + 0 gives the footer "1.500",
// and actual 720 + 270 + 15 + 270 + 270 + 150 gives "1.695".
TEST_F(ActivityTypeForm, QuantitiesOfActivityOnePerSenderItemWithFooters)
{
    TKLeistungsarten& f = open();
    showQuantities(f, 1);
    EXPECT_EQ(f.ED_Sender->Text(), QStringLiteral("1-Kst. / Ktr."));
    // Plan and actual per sender and receiver; the ident postings count under their sending account.
    const std::map<QString, QString> accounts{
        {"K3000|", "900|720|Fertigung|"},
        {"K3000|K3100", "300|270|Fertigung|Dreherei"},
        {"K3000|K3200", "0|15|Fertigung|Montage"},
        {"K3100|", "300|270|Dreherei|"},
        {"K3100|T100", "0|270|Dreherei|Standardprodukt"},
        {"K3100|T200", "0|150|Dreherei|Sonderanfertigung"}};
    EXPECT_EQ(rows(f), accounts);
    EXPECT_EQ(footer(f, "ktnr"), QStringLiteral("Summe"));
    EXPECT_EQ(footer(f, "planmenge"), QStringLiteral("1.500"));
    EXPECT_EQ(footer(f, "istmenge"), QStringLiteral("1.695"));

    // sqlOpens counts opened statements, so switching the sender item must cost exactly one load.
    const int before = sqlOpens;
    choose(*f.ED_Sender, 1);
    EXPECT_EQ(sqlOpens, before + 1);
    // The ident sender item lists each ident number's postings by receiver; I4711 to K3200 carries
    // the fixture's 12.5 + 2.5, and the footers give 270 + 150 + 15 = 435 with no plan.
    const std::map<QString, QString> idents{{"I1001|T100", "0|270|Dreher|Standardprodukt"},
                                            {"I1001|T200", "0|150|Dreher|Sonderanfertigung"},
                                            {"I4711|K3200", "0|15|Schlosser|Montage"}};
    EXPECT_EQ(rows(f), idents);
    EXPECT_EQ(footer(f, "planmenge"), QStringLiteral("0"));
    EXPECT_EQ(footer(f, "istmenge"), QStringLiteral("435"));
}

TEST_F(ActivityTypeForm, LoadsOncePerRecordAndComboChangeNoneWhileScrollingF5Reloads)
{
    TKLeistungsarten& f = open();
    const int start = sqlOpens;
    // The list page reads no quantities.
    for (int i = 0; i < 3; ++i)
        f.TA_Lart->Next();
    f.TA_Lart->First();
    EXPECT_EQ(sqlOpens, start);
    showQuantities(f, 1);
    EXPECT_EQ(sqlOpens, start + 1);
    // Switching away and back to the same record must not reload.
    f.ShowTab(1);
    f.ShowTab(2);
    EXPECT_EQ(sqlOpens, start + 1);
    // A period change reloads once: only month 3 now.
    selectPeriod(*f.ED_Von, QStringLiteral("03 (03.2026)"));
    choose(*f.ED_Bis, f.ED_Bis->ItemIndex() - 1);
    EXPECT_EQ(sqlOpens, start + 2);
    EXPECT_EQ(rows(f)["K3000|K3200"], QStringLiteral("0|2.5|Fertigung|Montage"));
    // F5 loads the record again.
    f.activateWindow();
    QApplication::setActiveWindow(&f);
    f.GR_LV->setFocus();
    QTest::keyClick(f.GR_LV, Qt::Key_F5);
    EXPECT_EQ(sqlOpens, start + 3);
    // Another record on the edit page loads once.
    ASSERT_TRUE(f.TA_Lart->Locate(QStringLiteral("LEISTNR"), 2));
    EXPECT_EQ(sqlOpens, start + 4);
}

TEST_F(ActivityTypeForm, DoubleClickAndEnterOpenTheQuantityOverview)
{
    TKLeistungsarten& f = open();
    showQuantities(f, 1);
    // The row K3000 to K3100 is the one located; the summary row K3100 has an empty receiver and
    // does not match.
    ASSERT_TRUE(f.TA_Mengen->Locate(QStringLiteral("EMPFKTNR"), QStringLiteral("K3100")));
    commands.clear();
    // The double click lands at the centre of the current cell, so it hits the located row.
    QTest::mouseDClick(f.GR_LV->viewport(), Qt::LeftButton, {}, f.GR_LV->visualRect(f.GR_LV->currentIndex()).center());
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, QStringLiteral("ShowQuantityOverview"));
    // The start text names the activity, sender and receiver of the row, with VonMonat 202601 from
    // the whole-year setup and BisMonat read from the second combo.
    EXPECT_EQ(commands[0].start, QStringLiteral("leistnr=1\r\nktnr=K3000\r\nempfktnr=K3100\r\nVonMonat=202601\r\nBisMonat=")
                                     + QString::number(vamo::ktools::PeriodComboMonat(*f.ED_Bis)));
    // Return on the same row must send the same start text as the double click.
    QTest::keyClick(f.GR_LV, Qt::Key_Return);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].start, commands[0].start);
}

TEST_F(ActivityTypeForm, CombosStoreTheFirstCharacter)
{
    TKLeistungsarten& f = open();
    ASSERT_TRUE(f.TA_Lart->Locate(QStringLiteral("LEISTNR"), 2));
    f.ShowTab(1);
    struct Case {
        TsEdit* combo;
        int item;
        const char* column;
        const char* stored;
    } cases[] = {{f.ED_Erfassart, 1, "ERFASSART", "B"}, {f.ED_Erfassart, 0, "ERFASSART", "M"},
                 {f.ED_Kzisterf, 1, "KZISTERF", "N"},   {f.ED_Kzisterf, 0, "KZISTERF", "J"},
                 {f.ED_Sumanzeige, 1, "SUMANZEIGE", "D"}, {f.ED_Sumanzeige, 0, "SUMANZEIGE", "S"}};
    for (const Case& c : cases) {
        f.TA_Lart->Edit();
        choose(*c.combo, c.item);
        f.TA_Lart->Post();
        EXPECT_EQ(client.value(QStringLiteral("select %1 from K_LEISTUNG where LEISTNR = 2").arg(QLatin1String(c.column))).toString(),
                  QLatin1String(c.stored))
            << c.column;
        // After the post, the combo still shows the chosen item, so shown and stored values agree.
        EXPECT_EQ(c.combo->ItemIndex(), c.item) << c.column;
    }
}

TEST_F(ActivityTypeForm, ReportVariablesOfTheRecordAndTheList)
{
    TKLeistungsarten& f = open();
    ASSERT_TRUE(f.TA_Lart->Locate(QStringLiteral("LEISTNR"), 2));
    f.ShowTab(1);
    // With record 2 on the edit tab, the report variables filter on that record alone and name it
    // as "2 Maschinenstunden".
    const QStringList& vars = BasisDefs().List(QStringLiteral("ReportVar"));
    EXPECT_TRUE(vars.contains(QStringLiteral("FilterTabelle=K_LEISTUNG")));
    EXPECT_TRUE(vars.contains(QStringLiteral("FilterSQL=K_LEISTUNG.leistnr = 2"))) << vars.join(u'\n').toStdString();
    EXPECT_TRUE(vars.contains(QStringLiteral("OrderSQL=K_LEISTUNG.leistnr")));
    EXPECT_TRUE(vars.contains(QStringLiteral("Filter=2 Maschinenstunden")));
    EXPECT_TRUE(vars.contains(QStringLiteral("Sortierung=Leistungsart")));
    f.Report(QStringLiteral("&Liste"));
    ASSERT_FALSE(commands.empty());
    EXPECT_TRUE(commands.back().start.startsWith(QStringLiteral("Reportname=KLeistungsarten Liste*.fr4\r\n")));
    // The list page: the filter's columns bare, the order qualified.
    f.ShowTab(0);
    // The filter "+Fert" leaves only activity type 1 in the list.
    f.ED_Filter->SetText(QStringLiteral("+Fert"));
    f.ApplyFilter();
    EXPECT_EQ(f.TA_Lart->RecordCount(), 1);
    EXPECT_EQ(f.TA_Lart->FieldByName(QStringLiteral("LEISTNR")).AsInteger(), 1);
    f.Report(QStringLiteral("&Liste"));
    // The variables recorded with the report command are the ones in force when the report
    // started.
    const QStringList& atReport = commands.back().reportVars;
    EXPECT_TRUE(atReport.contains(QStringLiteral("OrderSQL=K_LEISTUNG.leistnr"))) << atReport.join(u'\n').toStdString();
    EXPECT_TRUE(atReport.contains(QStringLiteral("Filter=+Fert")));
    const QString filterSql = reportVar(atReport, QStringLiteral("FilterSQL"));
    EXPECT_TRUE(filterSql.contains(QStringLiteral("BEZEICH"))) << filterSql.toStdString();
    // The list filter is built on bare column names, while OrderSQL stays qualified with the
    // table.
    EXPECT_FALSE(filterSql.contains(QStringLiteral("K_LEISTUNG."))) << filterSql.toStdString();
    // Sorting by a title click keeps the filter.
    f.SortByColumn(1);
    EXPECT_EQ(f.TA_Lart->RecordCount(), 1);
    f.ED_Filter->SetText(QString());
    f.ApplyFilter();
    // With the filter cleared, the first record after this sort is Fertigungsstunden.
    f.SortByColumn(1);
    EXPECT_EQ(f.TA_Lart->FieldByName(QStringLiteral("BEZEICH")).AsString(), QStringLiteral("Fertigungsstunden"));
}

TEST_F(ActivityTypeForm, CopyWithAnEmptyNumberTakesTheNextOfTheRangeAndInsertNumbers)
{
    // Giving record 2 an ANLAGE value lets the test check that the copy leaves out the column
    // named by "Ohne=ANLAGE".
    client.exec(QStringLiteral("update K_LEISTUNG set ANLAGE = 'Dokument' where LEISTNR = 2"));
    TKLeistungsarten& f = open();
    // The copy dialog runs for real with the start text the form sends.
    std::unique_ptr<vamo::forms::TsForm> dialog;
    // The handler records every command and runs only the copy dialog for real: it feeds in the
    // form's start text, clicks OK and hands back the dialog's return value. If its ASSERT fails,
    // the lambda returns and the result stays unset.
    BasisDefs().OnExecuteCommand = [&](const CommandRequest& r, QString& result) {
        commands.push_back({r.Name, r.Start, {}, r.Sender});
        if (r.Name != QLatin1String("TStammKopieren"))
            return;
        dialog.reset(vamo::forms::formClassFactory(r.Name)(nullptr, {}));
        auto* copy = qobject_cast<TStammKopieren*>(dialog.get());
        copy->StartValue = r.Start;
        copy->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(copy->BT_OKClick());
        result = copy->ReturnValue;
    };
    ASSERT_TRUE(f.TA_Lart->Locate(QStringLiteral("LEISTNR"), 2));
    f.pNavBar1->Click(QStringLiteral("COPY"));
    ASSERT_FALSE(commands.empty());
    EXPECT_TRUE(commands[0].start.contains(QStringLiteral("Tabelle=K_LEISTUNG\r\nKeyfield=LEISTNR\r\nCaption=Leistungsarten\r\nOhne=ANLAGE\r\nQuelle=2")))
        << commands[0].start.toStdString();
    // With numbers 1 to 4 taken, the copy gets 5, the next free number of the range.
    const auto row = client.rows(QStringLiteral("select BEZEICH, EINHEIT, ANLAGE from K_LEISTUNG where LEISTNR = 5"));
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0].toString(), QStringLiteral("Maschinenstunden"));
    EXPECT_TRUE(row[0][2].isNull() || row[0][2].toString().isEmpty());
    EXPECT_EQ(f.TA_Lart->FieldByName(QStringLiteral("LEISTNR")).AsInteger(), 5); // the list moved to the copy

    // INSERT takes the next number of the range and writes the creator.
    f.pNavBar1->Click(QStringLiteral("INSERT"));
    const auto created = client.rows(QStringLiteral("select ANLBED from K_LEISTUNG where LEISTNR = 6"));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0][0].toString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(f.CurrentTab(), 1);
}

TEST_F(ActivityTypeForm, TheDatabaseRefusesToDeleteAnActivityTypeInUse)
{
    // The guard collects action errors the test expects; exactly one, the refused delete of
    // activity 1, must arrive.
    const vamo::test::ExpectedActionErrors expectedFailures;
    TKLeistungsarten& f = open();
    auto* del = qobject_cast<QToolButton*>(f.pNavBar1->Button(QStringLiteral("DELETE")));
    ASSERT_NE(del, nullptr);
    // Answering yes confirms the delete prompt, so the database's refusal is what keeps the row.
    answer = mrYes;
    ASSERT_TRUE(f.TA_Lart->Locate(QStringLiteral("LEISTNR"), 1));
    messages.clear();
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_LEISTUNG where LEISTNR = 1")).toInt(), 1);
    bool shown = false;
    for (const auto& m : messages)
        shown = shown || m.text.contains(QStringLiteral("Die Leistungsart 1 hat noch Mengen"));
    EXPECT_TRUE(shown);
    // Activity 4 is named only by a cost centre: it goes, and the cost centre keeps the number without a name.
    if (f.TA_Lart->State() != dsBrowse)
        f.TA_Lart->Cancel();
    f.TA_Lart->Refresh();
    ASSERT_TRUE(f.TA_Lart->Locate(QStringLiteral("LEISTNR"), 4));
    QTest::mouseClick(del, Qt::LeftButton);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_LEISTUNG where LEISTNR = 4")).toInt(), 0);
    EXPECT_EQ(client.value(QStringLiteral("select LEISTNR from KST where KSTNR = 1000")).toInt(), 4);
    // The cost centre still holds number 4, but with the row gone that number resolves to no name.
    EXPECT_EQ(f.AccountName(QStringLiteral("4")), QString());
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

TEST_F(ActivityTypeForm, ALayoutMayShowTheReceiverNumberAndTheActivityName)
{
    TKLeistungsarten& f = open();
    // A stored layout adds the two computed columns.
    std::vector<vamo::grid::TColumnEh> columns = f.GR_LV->Columns();
    for (const char* field : {"empfkstktr", "lartbez"}) {
        vamo::grid::TColumnEh c;
        c.FieldName = QString::fromLatin1(field);
        columns.push_back(c);
    }
    f.GR_LV->SetColumns(columns);
    showQuantities(f, 1);
    ASSERT_TRUE(f.TA_Mengen->Locate(QStringLiteral("EMPFKTNR"), QStringLiteral("K3100")));
    // RecNo counts from 1 while model rows count from 0.
    const int row = f.TA_Mengen->RecNo() - 1;
    const int n = f.GR_LV->model()->columnCount();
    // The receiver K3100 is shown without its leading letter, as "3100", and the activity name
    // comes from activity type 1.
    EXPECT_EQ(f.GR_LV->model()->index(row, n - 2).data().toString(), QStringLiteral("3100"));
    EXPECT_EQ(f.GR_LV->model()->index(row, n - 1).data().toString(), QStringLiteral("Fertigungsstunden"));
}

} // namespace
