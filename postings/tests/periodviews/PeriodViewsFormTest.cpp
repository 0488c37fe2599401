// The two period views on a small client: fiscal year 2024 (and a variant from July 2024), cost centres 100 (activity
// type 1) and 200, cost type 4711, plan, statistics and posting lines of K100/4711 in January, February and the
// closing period, quantities of sender K100 with activity type 1 to receiver K200 and to no receiver, and ident
// postings. The commands the views send are recorded.
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/data/FieldValues.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "postings/PostingsForms.h"
#include "postings/periodviews/PeriodViewRules.h"
#include "postings/periodviews/TKKostenProPeriode.h"
#include "postings/periodviews/TKMengenAnzeige.h"
#include "shell/chart/TFSChart.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueLists.h"
#include "tests/client/ClientDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vamo::postings::periodviews;
using vamo::datamodule::DM_VamoRegistration;
using vamo::datamodule::TDM_Vamo;

namespace {

// One command request caught by the OnExecuteCommand hook: the form word the view asked for and
// the start string it passed.
struct Command {
    QString name;
    QString start;
};

// One loaded cost row: the period key (rmonat), its trimmed label and the three values WERTA,
// WERTB and WERTC; the defaulted == lets EXPECT_EQ compare whole vectors of rows.
struct Row {
    int monat;
    QString label;
    double a, b, c;
    bool operator==(const Row&) const = default;
};

// Declared in the same namespace as Row, so googletest finds it and prints a failing row as "month
// label: a/b/c" instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << r.monat << " " << r.label.toStdString() << ": " << r.a << "/" << r.b << "/" << r.c;
}

class PeriodClient : public ::testing::Test {
protected:
    // Read in SetUp rather than in the constructor, so the July fixtures' overrides take effect
    // when the BRQDEF KO1 row is written.
    virtual QString fiscalFrom() const { return QStringLiteral("01.01.2024"); }
    virtual QString fiscalTo() const { return QStringLiteral("31.12.2024"); }

    void SetUp() override
    {
        // The shared definitions must point at the client database before the data module or any
        // view is created.
        TBasisDefs& defs = BasisDefs();
        defs.Database = &client.db();
        client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, W1, W2) values ('KO1', '', '', '', ?, ?)"),
                    {fiscalFrom(), fiscalTo()});
        client.exec(QStringLiteral("insert into K_BASIS (LFDNR, PPLANART, PFIXSAISON, PVARIATOR, PSAISON, PMONATJAHR) "
                                   "values (1, 'V', '', 3, 0, 'J')"));
        // Cost centre 100 appears to the views as account K100; its two names show as "Werk Nord"
        // in the cost view and as "Werk" in the quantity view.
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1, BEZEICH2, LEISTNR) values (100, 'Werk', 'Nord', 1)"));
        client.exec(QStringLiteral("insert into KST (KSTNR, BEZEICH1) values (200, 'Lager')"));
        client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1, KZKOSTAUFT, VARIATOR) values (4711, 'Material', '1', 4)"));
        client.exec(QStringLiteral("insert into K_LEISTUNG (LEISTNR, BEZEICH, EINHEIT) values (1, 'Maschinenstunden', 'Std')"));
        // The quantity view looks up ktnr IX1 as this ident X1, which is why its name "Stapler"
        // shows for that start.
        client.exec(QStringLiteral("insert into IDENT (IDENTNR, BEZEICH1) values ('X1', 'Stapler')"));
        // Plan, statistics and postings of K100/4711.
        line(202401, "PLAN", 0, 0, "", 100, 200);
        line(202402, "PLAN", 0, 0, "", 100, 200);
        line(202413, "PLAN", 0, 0, "", 0, 50);
        line(202401, "STAT", 0, 0, "", 0, 70);
        // Actual of January: fixed 40 plus variable 210, so 250 in total against a plan of 100 +
        // 200 = 300.
        line(202401, "IST", 1, 1, "M", 40, 210);
        line(202402, "IST", 2, 1, "M", 0, 330);
        line(202413, "IST", 3, 1, "M", 5, 0);
        // These two 2023 lines lie before fiscal year 2024 and only show when a range reaches back
        // into November 2023.
        line(202311, "IST", 4, 1, "M", 0, 99); // the year before
        line(202311, "PLAN", 0, 0, "", 11, 0);
        // Quantities of sender K100, activity type 1.
        quantity("L", "K200", 202401, 0, 10, 0);
        quantity("L", "K200", 202402, 0, 20, 0);
        quantity("L", "K200", 202413, 0, 5, 0);
        // A quantity with no receiver counts in the sender view only: there January's plan is 10 +
        // 30 = 40, while the receiver view of K200 shows 10.
        quantity("L", "", 202401, 0, 30, 0);
        // Ident postings supply the actual quantities: 8 in January and 25 in February, 33 in all.
        identPosting(202401, 8);
        identPosting(202402, 25);

        // The data module and its registration are built only after every row above is in place,
        // on the same database as the definitions.
        dm = std::make_unique<TDM_Vamo>(defs, &client.db());
        registration = std::make_unique<DM_VamoRegistration>(*dm);
        dm->LoadClientSettings();
        // Copies each built value list into the definitions under its name.
        for (auto& [name, entries] : vamo::datamodule::BuildValueLists())
            defs.List(name) = entries;
        // Nothing is run. Each command a view sends is only recorded, and an empty answer is
        // handed back, so a drill-down can be checked through commands.
        defs.OnExecuteCommand = [this](const CommandRequest& r, QString& result) {
            commands.push_back({r.Name, r.Start});
            result.clear();
        };
        // Every message is collected as "key:text" and answered with mrOk, so no dialog waits for
        // input; the assertions print the collected messages when a view fails to open.
        setMessageSeam([this](const MessageRequest& r) {
            messages << r.key + QLatin1Char(':') + r.text;
            return int(mrOk);
        });
        // Makes the form classes known by their command words, so open() can find them through
        // formClassFactory.
        vamo::postings::registerPostingsForms();
    }
    // The views go first, while the data module and database are still set. Both hooks are cleared
    // because their lambdas capture this fixture.
    void TearDown() override
    {
        costs.reset();
        quantities.reset();
        setMessageSeam({});
        BasisDefs().OnExecuteCommand = {};
        registration.reset();
        dm.reset();
        BasisDefs().Database = nullptr;
    }

    // Every cost line is booked on K100 and cost type 4711. kostendef is the kind (PLAN, STAT,
    // IST, ISTR); fix and var become FIXKOST and VARKOST.
    void line(int monat, const char* kostendef, int journalnr, int posnr, const char* herkunft, double fix, double var)
    {
        client.exec(QStringLiteral("insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, HERKUNFT, FIXKOST, VARKOST) "
                                   "values ('K100', 4711, ?, ?, ?, ?, ?, ?, ?)"),
                    {monat, QLatin1String(kostendef), journalnr, posnr, QLatin1String(herkunft), fix, var});
    }
    // Every quantity row has sender K100 and activity type 1. An empty empf stores a row without
    // receiver; satzart "L" rows carry plan quantities, and the "I" row in one test carries an
    // actual quantity.
    void quantity(const char* satzart, const char* empf, int monat, int journalnr, double plan, double actual)
    {
        client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
                                   "values (?, 'K100', 1, ?, ?, ?, ?, ?)"),
                    {QLatin1String(satzart), QLatin1String(empf), monat, journalnr, plan, actual});
    }
    // Books ident IX1 from K100 with activity type 1 to receiver K200 with origin M. These
    // postings are the actual quantities both quantity views show.
    void identPosting(int monat, double menge)
    {
        client.exec(QStringLiteral("insert into K_IDENTBUCH (HERKUNFT, MONAT, IDENTNR, KTNR, LEISTNR, EMPFKTNR, BUCHMENGE) "
                                   "values ('M', ?, 'IX1', 'K100', 1, 'K200', ?)"),
                    {monat, menge});
    }

    // Opens a view through its command word's form class, as the dispatcher does, and lets its first show load it.
    template <class F>
    F* open(const char* word, const QString& start, std::unique_ptr<F>& holder)
    {
        // EXPECT rather than ASSERT, because the ASSERT macros can only be used in functions
        // returning void and this one returns the view.
        const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QLatin1String(word));
        EXPECT_TRUE(factory);
        // qobject_cast gives null for a form of another class. Resetting the holder destroys the
        // view opened before into the same holder, which is why some tests move that view out
        // first.
        holder.reset(qobject_cast<F*>(factory(nullptr, {})));
        EXPECT_TRUE(holder);
        // Must be set before show(), because the first show is what reads the start value and
        // loads the data.
        holder->StartValue = start;
        holder->show();
        // Five rounds let the posted show and load events run; a view that rejects its start value
        // has closed itself by the end and is no longer visible.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        return holder.get();
    }
    TKKostenProPeriode* openCosts(const QString& start) { return open("TKKostenProPeriode", start, costs); }
    // The quantity view is reached through its command word ShowQuantityOverview rather than its
    // class name.
    TKMengenAnzeige* openQuantities(const QString& start) { return open("ShowQuantityOverview", start, quantities); }

    // Builds a CRLF-separated key=value start for K100/4711 with origin F. For example,
    // costStart(6, 202402, 202403) ends in "VonMonat=202402\r\nBisMonat=202403". Any extra text is
    // appended straight after BisMonat without a separator.
    static QString costStart(int spalteNr, int von, int bis, const QString& extra = {})
    {
        return QStringLiteral("KostenNr=0\r\nSpalteNr=%1\r\nKost1=1\r\nKost2=4\r\nKtnr=K100\r\nKoartnr=4711\r\nHerkunft=F\r\n"
                              "VonMonat=%2\r\nBisMonat=%3")
                   .arg(spalteNr)
                   .arg(von)
                   .arg(bis)
            + extra;
    }

    // The months of the loaded quantities with their plan and actual quantity.
    static std::vector<std::vector<double>> quantityRows(TMemTable& t)
    {
        // The month is stored as a double so that month, plan and actual fit into one vector per
        // row.
        std::vector<std::vector<double>> rows;
        for (t.First(); !t.Eof(); t.Next())
            rows.push_back({double(t.FieldByName(QStringLiteral("monat")).AsInteger()), t.FieldByName(QStringLiteral("planmenge")).AsFloat(),
                            t.FieldByName(QStringLiteral("istmenge")).AsFloat()});
        // Moves the cursor back to the first record, so later grid clicks or key presses start
        // from there and not at Eof.
        t.First();
        return rows;
    }

    // rmonat holds the period key, for example 202413, and monat holds its shown label, which is
    // trimmed before comparing.
    static std::vector<Row> costRows(TMemTable& t)
    {
        std::vector<Row> rows;
        for (t.First(); !t.Eof(); t.Next())
            rows.push_back({t.FieldByName(QStringLiteral("rmonat")).AsInteger(), t.FieldByName(QStringLiteral("monat")).AsString().trimmed(),
                            t.FieldByName(QStringLiteral("WERTA")).AsFloat(), t.FieldByName(QStringLiteral("WERTB")).AsFloat(),
                            t.FieldByName(QStringLiteral("WERTC")).AsFloat()});
        t.First();
        return rows;
    }
    // FooterText counts visible columns only, so hidden columns are skipped when working out the
    // index. If column 2 is hidden, for example, column 3's footer is index 1.
    static QString footer(vamo::grid::TsGrid& grid, const char* field)
    {
        int shown = 0;
        for (const auto& c : grid.Columns()) {
            if (!c.Visible)
                continue;
            if (c.FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return grid.FooterText(shown);
            ++shown;
        }
        // An answer no footer would give, so a field that is missing or hidden fails the
        // comparison visibly.
        return QStringLiteral("<no column>");
    }
    // Unlike footer(), this also finds hidden columns. It returns an empty caption when no column
    // matches.
    static QString title(vamo::grid::TsGrid& grid, const char* field)
    {
        for (const auto& c : grid.Columns())
            if (c.FieldName.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return c.Title.Caption;
        return {};
    }
    // A double click on a row of the grid, as the mouse gives it.
    static void doubleClickRow(vamo::grid::TsGrid& grid, int row)
    {
        // Targets the centre of the row's cell in column 1. A single click comes before the double
        // click, as in a real mouse sequence.
        const QRect r = grid.visualRect(grid.model()->index(row, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    // With Qt::ControlModifier the clicked row is added to the selection, which is how the chart
    // test selects two rows.
    static void clickRow(vamo::grid::TsGrid& grid, int row, Qt::KeyboardModifiers mods)
    {
        const QRect r = grid.visualRect(grid.model()->index(row, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, r.center());
    }
    // Opens the list of the combo, finds the item by its first character and takes it with Enter.
    static void chooseSetting(TsEdit& combo, char first)
    {
        // The combo needs focus before Alt+Down will open its list; the ASSERT stops the helper if
        // the list did not drop down.
        combo.setFocus();
        QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(combo.DroppedDown());
        QTest::keyClick(&combo, first);
        QTest::keyClick(&combo, Qt::Key_Return);
        // Delivers the combo's posted events, so the chart reflects the chosen setting before the
        // test reads its series.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(&combo);
            QCoreApplication::processEvents();
        }
    }
    // The number a footer shows.
    static double footerValue(vamo::grid::TsGrid& grid, const char* field) { return sStrToFloat(footer(grid, field)); }
    // Expected footer texts go through the same format pattern, so decimal and group separators
    // come out just as the view writes them.
    static QString amount(double v) { return vamo::data::formatFloat(QStringLiteral("###,###,##0.00"), v); }
    static std::vector<QString> pointLabels(const vamo::chart::SeriesData& s)
    {
        std::vector<QString> labels;
        for (const auto& p : s.points)
            labels.push_back(p.label);
        return labels;
    }
    static std::vector<double> pointValues(const vamo::chart::SeriesData& s)
    {
        std::vector<double> values;
        for (const auto& p : s.points)
            values.push_back(p.value);
        return values;
    }
    // Counts only series marked active rather than seriesCount(). After switching back from
    // setting 2, this count drops to 2 again.
    static int activeSeries(const vamo::chart::TFSChart& chart)
    {
        int n = 0;
        for (int i = 0; i < chart.seriesCount(); ++i)
            n += chart.series(i).active ? 1 : 0;
        return n;
    }

    // Owns the client database that SetUp fills and that the definitions and data module point at.
    vamo::test::ClientDb client;
    std::unique_ptr<TDM_Vamo> dm;
    std::unique_ptr<DM_VamoRegistration> registration;
    // Hold the currently opened views; open() replaces and destroys the previous one of the same
    // kind.
    std::unique_ptr<TKKostenProPeriode> costs;
    std::unique_ptr<TKMengenAnzeige> quantities;
    // Filled by the hooks set in SetUp: every command request, and every message as "key:text".
    std::vector<Command> commands;
    QStringList messages;
};

class CostsPerPeriodView : public PeriodClient {};
class QuantitiesPerPeriodView : public PeriodClient {};

// A fiscal year from July 2024 to June 2025, so its closing period key is 202513 and 202413
// belongs to the year before.
class CostsPerPeriodViewFromJuly : public PeriodClient {
protected:
    QString fiscalFrom() const override { return QStringLiteral("01.07.2024"); }
    QString fiscalTo() const override { return QStringLiteral("30.06.2025"); }
};

// The same client on a fiscal year from July 2024 to June 2025: its closing key is 202513, and 202413 closes the
// year before.
class QuantitiesPerPeriodViewFromJuly : public PeriodClient {
protected:
    QString fiscalFrom() const override { return QStringLiteral("01.07.2024"); }
    QString fiscalTo() const override { return QStringLiteral("30.06.2025"); }
};

// Expected month labels come from MonthLabel itself rather than written-out month names.
const QString jan = MonthLabel(202401), feb = MonthLabel(202402), nov = MonthLabel(202311);

TEST_F(CostsPerPeriodView, ViewShowsThePeriodsOfTheWholeFiscalYear)
{
    // February to March lies inside the fiscal year: the whole year with its closing period is shown.
    TKKostenProPeriode* f = openCosts(costStart(6, 202402, 202403));
    ASSERT_TRUE(f->isVisible()) << messages.join(QLatin1Char('\n')).toStdString();
    // February to March lies inside 2024, so the range widens to January through closing period
    // 13.
    EXPECT_EQ(f->loadedRange(), (MonatRange{202401, 202413}));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Kosten pro Periode"));
    EXPECT_EQ(f->TX_1->Text(), QStringLiteral("K100"));
    EXPECT_EQ(f->TX_1bez->Text(), QStringLiteral("Werk Nord"));
    EXPECT_EQ(f->TX_2bez->Text(), QStringLiteral("Material"));
    // Plan, actual and plan minus actual per period.
    EXPECT_EQ(costRows(*f->TA_Kosten), (std::vector<Row>{{202401, jan, 300, 250, 50},
                                                         {202402, feb, 300, 330, -30},
                                                         {202413, QStringLiteral("13"), 50, 5, 45}}));
    EXPECT_EQ(title(*f->GR_1, "werta"), QStringLiteral("Plan ges."));
    EXPECT_EQ(title(*f->GR_1, "wertc"), QStringLiteral("Abw. Plan ges. / Ist ges."));
    EXPECT_EQ(footer(*f->GR_1, "monat"), QStringLiteral("Summe"));
    // Footers sum the columns: plan 300 + 300 + 50 = 650, actual 250 + 330 + 5 = 585, and 650 -
    // 585 = 65.
    EXPECT_EQ(footerValue(*f->GR_1, "werta"), 650);
    EXPECT_EQ(footerValue(*f->GR_1, "wertb"), 585);
    EXPECT_EQ(footerValue(*f->GR_1, "wertc"), 65);
}

TEST_F(CostsPerPeriodView, FreeChoiceAndStatistics)
{
    // Kost1 "Stat. var." and Kost2 "Ist var.": different letters, the difference.
    TKKostenProPeriode* f = openCosts(
        QStringLiteral("KostenNr=0\r\nSpalteNr=11\r\nKost1=18\r\nKost2=3\r\nKtnr=K100\r\nKoartnr=4711\r\nHerkunft=F\r\n"
                       "VonMonat=202401\r\nBisMonat=202402"));
    // January: statistics 70 minus actual variable 210 gives -140. Period 13 stays as a row of
    // zeros: it has no statistics line, and its actual line has variable cost 0 (only fixed cost
    // 5).
    EXPECT_EQ(costRows(*f->TA_Kosten), (std::vector<Row>{{202401, jan, 70, 210, -140},
                                                         {202402, feb, 0, 330, -330},
                                                         {202413, QStringLiteral("13"), 0, 0, 0}}));
    EXPECT_EQ(title(*f->GR_1, "wertc"), QStringLiteral("Abw. Stat. var. / Ist var."));
}

TEST_F(CostsPerPeriodView, RangeReachingIntoAnotherYearIsKept)
{
    TKKostenProPeriode* f = openCosts(costStart(1, 202311, 202402));
    // Because 202311 to 202402 crosses a fiscal year, the range is kept as given rather than
    // widened.
    EXPECT_EQ(f->loadedRange(), (MonatRange{202311, 202402}));
    // With SpalteNr 1 the values are actual variable, actual fixed and their total, e.g. January
    // 210 + 40 = 250. The 2023 plan of 11 does not appear.
    EXPECT_EQ(costRows(*f->TA_Kosten), (std::vector<Row>{{202311, nov, 99, 0, 99},
                                                         {202401, jan, 210, 40, 250},
                                                         {202402, feb, 330, 0, 330}}));
}

TEST_F(CostsPerPeriodView, TheCostTypeShowsInItsEditsNumberFormat)
{
    // Start values carry numbers with a decimal point; a fractional cost type keeps its decimals.
    client.exec(QStringLiteral("insert into KOART (KOARTNR, BEZEICH1) values (4711.5, 'Material halb')"));
    // The start value carries the cost type with a decimal point.
    TKKostenProPeriode* f = openCosts(costStart(1, 202401, 202413).replace(QStringLiteral("Koartnr=4711"),
                                                                           QStringLiteral("Koartnr=4711.5")));
    // The edit shows the cost type with a decimal comma and two decimals, also for the whole 4711.
    EXPECT_EQ(f->TX_2->Text(), QStringLiteral("4711,50"));
    EXPECT_EQ(f->TX_2bez->Text(), QStringLiteral("Material halb"));
    // Reopening destroys the first view; the fresh one shows 4711 as 4711,00.
    f = openCosts(costStart(1, 202401, 202413));
    EXPECT_EQ(f->TX_2->Text(), QStringLiteral("4711,00"));
}

TEST_F(CostsPerPeriodView, DrillDownOpensTheExtractOnThePeriod)
{
    TKKostenProPeriode* f = openCosts(costStart(1, 202401, 202413));
    // The three periods with actual lines: January, February and 13.
    ASSERT_EQ(f->TA_Kosten->RecordCount(), 3);
    // Row 1 is February: the same start is passed on with both month bounds set to 202402.
    doubleClickRow(*f->GR_1, 1);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, QStringLiteral("TKostenBelegAuszug"));
    EXPECT_EQ(commands[0].start, QStringLiteral("KostenNr=0\r\nSpalteNr=1\r\nKost1=1\r\nKost2=4\r\nKtnr=K100\r\nKoartnr=4711\r\n"
                                                "Herkunft=F\r\nVonMonat=202402\r\nBisMonat=202402"));
    // Enter on the closing period.
    f->GR_1->setFocus();
    // Moves to period 13, so Enter drills into the closing period just as a double click would.
    f->TA_Kosten->Last();
    QTest::keyClick(f->GR_1, Qt::Key_Return);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_TRUE(commands[1].start.endsWith(QStringLiteral("VonMonat=202413\r\nBisMonat=202413"))) << commands[1].start.toStdString();

    // An allocation origin under an actual-cost preset: "I" in front.
    std::unique_ptr<TKKostenProPeriode> keep = std::move(costs);
    // The key is written as "herkunft", and the command sent below keeps that spelling.
    TKKostenProPeriode* g = openCosts(costStart(6, 202401, 202413).replace(QStringLiteral("Herkunft=F"), QStringLiteral("herkunft=R")));
    // Booked after the view has opened; LoadCosts reloads and then finds only this ISTR line, so
    // the IST lines are not shown under origin R.
    line(202401, "ISTR", 9, 1, "IR", 0, 7);
    g->LoadCosts();
    ASSERT_EQ(g->TA_Kosten->RecordCount(), 1);
    doubleClickRow(*g->GR_1, 0);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_TRUE(commands[2].start.contains(QStringLiteral("herkunft=IR\r\n"))) << commands[2].start.toStdString();
}

TEST_F(CostsPerPeriodView, EveryDrillDownOpensTheExtractWithTheSameOrigin)
{
    line(202401, "ISTR", 9, 1, "IR", 0, 7);
    line(202402, "ISTR", 10, 1, "IR", 0, 8);
    TKKostenProPeriode* f = openCosts(costStart(6, 202401, 202413).replace(QStringLiteral("Herkunft=F"), QStringLiteral("herkunft=R")));
    // Only the two ISTR lines are loaded under origin R.
    ASSERT_EQ(f->TA_Kosten->RecordCount(), 2);
    // A double click on January, then Enter on February, then a double click on January again.
    doubleClickRow(*f->GR_1, 0);
    f->GR_1->setFocus();
    f->TA_Kosten->Last();
    QTest::keyClick(f->GR_1, Qt::Key_Return);
    doubleClickRow(*f->GR_1, 0);
    ASSERT_EQ(commands.size(), 3u);
    // Exact strings, so the second and third commands must carry herkunft=IR exactly like the
    // first.
    const char* months[] = {"202401", "202402", "202401"};
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].name, QStringLiteral("TKostenBelegAuszug"));
        EXPECT_EQ(commands[i].start.toStdString(),
                  QStringLiteral("KostenNr=0\r\nSpalteNr=6\r\nKost1=1\r\nKost2=4\r\nKtnr=K100\r\nKoartnr=4711\r\n"
                                 "herkunft=IR\r\nVonMonat=%1\r\nBisMonat=%1")
                      .arg(QLatin1String(months[i]))
                      .toStdString());
    }
}

TEST_F(CostsPerPeriodView, ChartOnePairOrAPairPerYear)
{
    // November 2023 to 202413 crosses a year and is kept, which gives four rows.
    TKKostenProPeriode* f = openCosts(costStart(6, 202311, 202413));
    ASSERT_EQ(f->TA_Kosten->RecordCount(), 4);
    // The chart button switches the page control to the chart page.
    QTest::mouseClick(f->CB_ChartKosten, Qt::LeftButton);
    EXPECT_EQ(f->PC_1->currentWidget(), f->TS_Chart1);
    vamo::chart::TFSChart* chart = f->chartForm();
    ASSERT_NE(chart, nullptr) << messages.join(QLatin1Char('\n')).toStdString();
    // Setting 1: plan and actual over the whole range, labelled with month and year.
    EXPECT_EQ(activeSeries(*chart), 2);
    EXPECT_EQ(chart->series(0).caption, QStringLiteral("Plan ges."));
    EXPECT_EQ(chart->series(1).caption, QStringLiteral("Ist ges."));
    EXPECT_EQ(pointLabels(chart->series(0)), (std::vector<QString>{nov + QStringLiteral(".2023"), jan + QStringLiteral(".2024"),
                                                                   feb + QStringLiteral(".2024"), QStringLiteral("13.2024")}));
    // November's plan is its fixed 11; January and February each have 100 + 200 = 300.
    EXPECT_EQ(pointValues(chart->series(0)), (std::vector<double>{11, 300, 300, 50}));
    EXPECT_EQ(pointValues(chart->series(1)), (std::vector<double>{99, 250, 330, 5}));

    // Setting 2, chosen in the combo: a pair per year, labelled by month only.
    chooseSetting(*f->ED_ChartEinstellung, '2');
    ASSERT_EQ(f->ED_ChartEinstellung->Text(), QStringLiteral("2-Jahre untereinander"));
    // Two pairs: the 2023 pair has November only, and the 2024 pair has January, February and 13.
    EXPECT_EQ(activeSeries(*chart), 4);
    EXPECT_EQ(chart->series(0).caption, QStringLiteral("Plan ges. 2023"));
    EXPECT_EQ(chart->series(3).caption, QStringLiteral("Ist ges. 2024"));
    EXPECT_EQ(pointLabels(chart->series(0)), (std::vector<QString>{nov}));
    EXPECT_EQ(pointLabels(chart->series(2)), (std::vector<QString>{jan, feb, QStringLiteral("13")}));
    EXPECT_EQ(pointValues(chart->series(3)), (std::vector<double>{250, 330, 5}));

    // Back to setting 1: the two series of the second year are gone again.
    chooseSetting(*f->ED_ChartEinstellung, '1');
    ASSERT_EQ(f->ED_ChartEinstellung->Text(), QStringLiteral("1-Jahre nebeineinander"));
    EXPECT_EQ(activeSeries(*chart), 2);

    // Selected rows only when more than one is selected.
    QTest::mouseClick(f->CB_ChartKosten, Qt::LeftButton);
    // A second click on the button returns to the table page.
    EXPECT_EQ(f->PC_1->currentWidget(), f->TS_Tab1);
    clickRow(*f->GR_1, 1, Qt::NoModifier);
    clickRow(*f->GR_1, 3, Qt::ControlModifier);
    QTest::mouseClick(f->CB_ChartKosten, Qt::LeftButton);
    // Row 1 is January (plan 300) and row 3 the closing period (plan 50).
    EXPECT_EQ(pointValues(chart->series(0)), (std::vector<double>{300, 50}));
}

TEST_F(CostsPerPeriodViewFromJuly, WidensToTheJulyYearWithItsOwnClosingPeriod)
{
    line(202507, "IST", 20, 1, "M", 0, 1);
    line(202513, "IST", 21, 1, "M", 0, 2);
    // September to December lies inside the July year, so the range widens to 202407 through
    // 202513.
    TKKostenProPeriode* f = openCosts(costStart(1, 202409, 202412));
    // Of all lines, only the one in 202513 falls inside this range; it is an actual variable 2
    // under SpalteNr 1.
    EXPECT_EQ(f->loadedRange(), (MonatRange{202407, 202513}));
    // The previous year's closing period and July 2025 stay out.
    EXPECT_EQ(costRows(*f->TA_Kosten), (std::vector<Row>{{202513, QStringLiteral("13"), 2, 0, 2}}));
}

// Over two July years the closing period 13 of 2024/25 (202513) follows June 2025 and comes before July 2025.
TEST_F(CostsPerPeriodViewFromJuly, OverTwoYearsThePeriodsStandInTheOrderOfTime)
{
    line(202507, "IST", 20, 1, "M", 0, 1);
    line(202513, "IST", 21, 1, "M", 0, 2);
    line(202506, "IST", 22, 1, "M", 0, 3);
    line(202512, "IST", 23, 1, "M", 0, 4);
    TKKostenProPeriode* f = openCosts(costStart(1, 202407, 202613));
    // Two July years are kept as given, up to their second closing period 202613.
    EXPECT_EQ(f->loadedRange(), (MonatRange{202407, 202613}));
    std::vector<int> months;
    for (const Row& r : costRows(*f->TA_Kosten))
        months.push_back(r.monat);
    EXPECT_EQ(months, (std::vector<int>{202506, 202513, 202507, 202512}));
}

TEST_F(CostsPerPeriodView, WithoutAccountCloses)
{
    // Without Ktnr the view closes itself during its first load.
    TKKostenProPeriode* f = openCosts(QStringLiteral("SpalteNr=1\r\nKoartnr=4711"));
    EXPECT_FALSE(f->isVisible());
}

TEST_F(QuantitiesPerPeriodView, ReceiverView)
{
    // A start with empfktnr opens the receiver page TS_1 and its grid GR_Meng.
    TKMengenAnzeige* f = openQuantities(QStringLiteral("ktnr=K100\r\nleistnr=1\r\nempfktnr=K200\r\nvonmonat=202401\r\nbismonat=202413"));
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Mengen pro Periode"));
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TS_1);
    EXPECT_EQ(f->GR_Meng->DataSource(), f->DS_Mengen);
    EXPECT_EQ(f->ED_SKtnr1Bez->Text(), QStringLiteral("Werk"));
    EXPECT_EQ(f->ED_Leistnr1Bez->Text(), QStringLiteral("Maschinenstunden"));
    EXPECT_EQ(f->ED_Leistnr1Einh->Text(), QStringLiteral("Std"));
    EXPECT_EQ(f->TX_empfktnrbez->Text(), QStringLiteral("Lager"));
    std::vector<std::vector<QVariant>> rows;
    TMemTable& t = *f->TA_Mengen;
    for (t.First(); !t.Eof(); t.Next())
        rows.push_back({t.FieldByName(QStringLiteral("monat")).AsInteger(), t.FieldByName(QStringLiteral("mon")).AsString().trimmed(),
                        t.FieldByName(QStringLiteral("planmenge")).AsFloat(), t.FieldByName(QStringLiteral("istmenge")).AsFloat(),
                        t.FieldByName(QStringLiteral("abweichung")).AsFloat(), t.FieldByName(QStringLiteral("abwproz")).AsFloat()});
    // Plan minus actual and its share of plan: January 10 - 8 = 2, that is 20 %; period 13 has
    // plan 5 and no actual, so 100 %.
    EXPECT_EQ(rows, (std::vector<std::vector<QVariant>>{{202401, jan, 10.0, 8.0, 2.0, 20.0},
                                                        {202402, feb, 20.0, 25.0, -5.0, -25.0},
                                                        {202413, QStringLiteral("13"), 5.0, 0.0, 5.0, 100.0}}));
    EXPECT_EQ(footer(*f->GR_Meng, "mon"), QStringLiteral("Ges."));
    EXPECT_EQ(footerValue(*f->GR_Meng, "planmenge"), 35);
    EXPECT_EQ(footerValue(*f->GR_Meng, "istmenge"), 33);
    EXPECT_EQ(footer(*f->GR_Meng, "abweichung"), amount(2));
    // Total deviation over total plan, 2 / 35 * 100 = 5.714, shown as 5.71, and not the sum of the
    // row percentages.
    EXPECT_EQ(footer(*f->GR_Meng, "abwproz"), amount(5.71) + QStringLiteral(" %"));

    // Drill-down on February.
    doubleClickRow(*f->GR_Meng, 1);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].name, QStringLiteral("TKMengenBelegAuszug"));
    EXPECT_EQ(commands[0].start, QStringLiteral("ktnr=K100\r\nleistnr=1\r\nempfktnr=K200\r\nvonmonat=202402\r\nbismonat=202402"));

    // The chart: plan and actual with the unit as value name.
    QTest::mouseClick(f->CB_ChartKosten, Qt::LeftButton);
    vamo::chart::TFSChart* chart = f->chartForm();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(activeSeries(*chart), 2);
    EXPECT_EQ(chart->series(0).caption, QStringLiteral("Plan Menge"));
    EXPECT_EQ(pointLabels(chart->series(1)),
              (std::vector<QString>{jan + QStringLiteral(".2024"), feb + QStringLiteral(".2024"), QStringLiteral("13.2024")}));
    // The actual quantities come from the ident postings: 8, 25 and nothing in period 13.
    EXPECT_EQ(pointValues(chart->series(1)), (std::vector<double>{8, 25, 0}));
}

TEST_F(QuantitiesPerPeriodView, PercentFooterBeyondAThousand)
{
    // A plan of 1 for receiver T9 in March.
    quantity("L", "T9", 202403, 0, 1, 0);
    quantity("I", "T9", 202403, 99, 0, 13);
    TKMengenAnzeige* f = openQuantities(QStringLiteral("ktnr=K100\r\nleistnr=1\r\nempfktnr=T9\r\nvonmonat=202401\r\nbismonat=202413"));
    // Deviation 1 - 13 = -12, which is -1200 % of the plan of 1; the footer shows it with the
    // grouping of the amount pattern.
    EXPECT_EQ(footer(*f->GR_Meng, "abwproz"), amount(-1200) + QStringLiteral(" %"));
}

TEST_F(QuantitiesPerPeriodView, SenderView)
{
    // Without empfktnr the sender page TS_2 and its grid GR_Meng2 are shown.
    TKMengenAnzeige* f = openQuantities(QStringLiteral("leistnr=1\r\nktnr=K100\r\nVonMonat=202401\r\nBisMonat=202413"));
    ASSERT_TRUE(f->isVisible());
    EXPECT_EQ(f->PageControl1->currentWidget(), f->TS_2);
    EXPECT_EQ(f->GR_Meng2->DataSource(), f->DS_Mengen);
    EXPECT_EQ(f->ED_SKTNR2Bez->Text(), QStringLiteral("Werk"));
    EXPECT_EQ(f->ED_Leistnr2Einh->Text(), QStringLiteral("Std"));
    std::vector<std::vector<double>> rows;
    TMemTable& t = *f->TA_Mengen;
    for (t.First(); !t.Eof(); t.Next())
        rows.push_back({double(t.FieldByName(QStringLiteral("monat")).AsInteger()), t.FieldByName(QStringLiteral("planmenge")).AsFloat(),
                        t.FieldByName(QStringLiteral("istmenge")).AsFloat(), t.FieldByName(QStringLiteral("bggrad")).AsFloat()});
    // Plan 40 in January is 10 to K200 plus 30 without receiver. bggrad is actual over plan times
    // 100: 8 / 40 = 20 and 25 / 20 = 125.
    EXPECT_EQ(rows, (std::vector<std::vector<double>>{{202401, 40, 8, 20}, {202402, 20, 25, 125}, {202413, 5, 0, 0}}));
    EXPECT_EQ(footerValue(*f->GR_Meng2, "planmenge"), 65);
    // 33 / 65 * 100 = 50.769, shown as 50.77.
    EXPECT_EQ(footer(*f->GR_Meng2, "bggrad"), amount(50.77) + QStringLiteral(" %"));
    // No drill-down from the sender view.
    doubleClickRow(*f->GR_Meng2, 0);
    EXPECT_TRUE(commands.empty());
}

TEST_F(QuantitiesPerPeriodView, OfAnIdentNumberAndWithoutPlan)
{
    // ktnr IX1 stands for ident X1, whose name is shown.
    TKMengenAnzeige* f = openQuantities(QStringLiteral("ktnr=IX1\r\nleistnr=1\r\nvonmonat=202401\r\nbismonat=202413"));
    EXPECT_EQ(f->ED_SKTNR2Bez->Text(), QStringLiteral("Stapler"));
    // One row for each month with an ident posting, January and February; there are no plan rows.
    EXPECT_EQ(f->TA_Mengen->RecordCount(), 2);
    EXPECT_EQ(footerValue(*f->GR_Meng2, "istmenge"), 33);
    // With no plan, the employment footer stays empty.
    EXPECT_EQ(footer(*f->GR_Meng2, "bggrad"), QString());
    std::unique_ptr<TKMengenAnzeige> keep = std::move(quantities);
    TKMengenAnzeige* g = openQuantities(QStringLiteral("ktnr=IX1\r\nleistnr=1\r\nempfktnr=K200\r\nvonmonat=202401\r\nbismonat=202413"));
    EXPECT_EQ(g->TA_Mengen->RecordCount(), 2);
    // Here the deviation percent footer with no plan reads 0,00 % rather than empty.
    EXPECT_EQ(footer(*g->GR_Meng, "abwproz"), amount(0) + QStringLiteral(" %"));
}

TEST_F(QuantitiesPerPeriodView, WithoutSenderAndActivityClosesAndAnswersNothing)
{
    // Should the view stay open, it is closed after a while (and the test fails).
    bool stayedOpen = false;
    // If the call shows the view and waits, this timer closes every visible quantity view after
    // three seconds so the call can return, and records that it stayed open.
    QTimer::singleShot(3000, [&stayedOpen] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* view = qobject_cast<TKMengenAnzeige*>(w); view && view->isVisible()) {
                stayedOpen = true;
                view->close();
            }
    });
    // The start has neither ktnr nor leistnr.
    const QString result = ShowQuantityOverview(nullptr, QStringLiteral("empfktnr=K200\r\nvonmonat=202401"));
    EXPECT_FALSE(stayedOpen);
    EXPECT_EQ(result, QString());
    // Opened through its form class, the view also closes itself without sender and activity.
    TKMengenAnzeige* f = openQuantities(QStringLiteral("vonmonat=202401\r\nbismonat=202413"));
    EXPECT_FALSE(f->isVisible());
}

TEST_F(QuantitiesPerPeriodViewFromJuly, TheFiscalYearIsJulyToJuneAndItsOwnClosingPeriod)
{
    // In the year: July 2024, June 2025 and 202513. Out: the previous year's 202413 (5 planned there by the
    // fixture) and July 2025.
    quantity("L", "K200", 202407, 0, 10, 0);
    quantity("L", "K200", 202506, 0, 20, 0);
    quantity("L", "K200", 202513, 0, 5, 0);
    quantity("L", "K200", 202507, 0, 99, 0);
    identPosting(202407, 3);
    identPosting(202513, 4);
    identPosting(202507, 50);
    // One start string, whether it opens the receiver page, and the expected rows as month, plan
    // and actual.
    struct Case {
        const char* start;
        bool receiver;
        std::vector<std::vector<double>> rows;
    } cases[] = {
        {"ktnr=K100\r\nleistnr=1\r\nempfktnr=K200\r\nvonmonat=202407\r\nbismonat=202513", true,
         {{202407, 10, 3}, {202506, 20, 0}, {202513, 5, 4}}},
        {"ktnr=K100\r\nleistnr=1\r\nvonmonat=202407\r\nbismonat=202513", false,
         {{202407, 10, 3}, {202506, 20, 0}, {202513, 5, 4}}},
        {"ktnr=IX1\r\nleistnr=1\r\nempfktnr=K200\r\nvonmonat=202407\r\nbismonat=202513", true,
         {{202407, 0, 3}, {202513, 0, 4}}},
        {"ktnr=IX1\r\nleistnr=1\r\nvonmonat=202407\r\nbismonat=202513", false, {{202407, 0, 3}, {202513, 0, 4}}},
    };
    std::vector<std::unique_ptr<TKMengenAnzeige>> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The previous case's view is kept alive rather than destroyed by the next open.
        if (quantities)
            seen.push_back(std::move(quantities));
        TKMengenAnzeige* f = openQuantities(QLatin1String(c.start));
        ASSERT_TRUE(f->isVisible());
        EXPECT_EQ(quantityRows(*f->TA_Mengen), c.rows);
        // Expected footers are the sums of the expected rows; the first case gives plan 10 + 20 +
        // 5 = 35 and actual 3 + 0 + 4 = 7.
        double plan = 0, actual = 0;
        for (const auto& r : c.rows) {
            plan += r[1];
            actual += r[2];
        }
        vamo::grid::TsGrid& grid = c.receiver ? *f->GR_Meng : *f->GR_Meng2;
        EXPECT_EQ(footerValue(grid, "planmenge"), plan);
        EXPECT_EQ(footerValue(grid, "istmenge"), actual);
        // The percent footers are checked against the same rule functions the views use:
        // DeviationPercent for the receiver page, EmploymentText for the sender page.
        if (c.receiver)
            EXPECT_EQ(footer(grid, "abwproz").toStdString(), (amount(DeviationPercent(actual, plan)) + QStringLiteral(" %")).toStdString());
        else
            EXPECT_EQ(footer(grid, "bggrad").toStdString(), EmploymentText(actual, plan).toStdString());
    }
}

// Over two July years the rows come in the order of time: 2024/25's closing period 202513 after June 2025, before
// July 2025 (in key order it would stand after August 2025).
TEST_F(QuantitiesPerPeriodViewFromJuly, TwoFiscalYearsAreListedInTheOrderOfTime)
{
    // Each month's plan is its period number, e.g. 13 for 202513, so every row is easy to
    // recognise.
    for (const int monat : {202407, 202506, 202513, 202507, 202508, 202606, 202613})
        quantity("L", "K200", monat, 0, monat % 100, 0);
    const std::vector<int> expected{202407, 202506, 202513, 202507, 202508, 202606, 202613};
    // The same order is expected on the receiver page and on the sender page.
    for (const char* start : {"ktnr=K100\r\nleistnr=1\r\nempfktnr=K200\r\nvonmonat=202407\r\nbismonat=202613",
                              "ktnr=K100\r\nleistnr=1\r\nvonmonat=202407\r\nbismonat=202613"}) {
        SCOPED_TRACE(start);
        // Destroys the previous view before the next one is created.
        quantities.reset();
        TKMengenAnzeige* f = openQuantities(QLatin1String(start));
        ASSERT_TRUE(f->isVisible());
        std::vector<int> months;
        for (const auto& r : quantityRows(*f->TA_Mengen))
            months.push_back(int(r[0]));
        EXPECT_EQ(months, expected);
    }
}

} // namespace
