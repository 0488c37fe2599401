// Through the main window's command dispatcher on the demo client: a double click into the costs tab of cost centre
// 3000 opens the costs per period of the cost type, modally in a window of its own; a double click into its
// children tab opens the quantities of the child in the sender view.
#include "admin/newclient/DemoData.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/FieldValues.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/kostenstellen/TKKostenstellen.h"
#include "postings/PostingsForms.h"
#include "postings/periodviews/TKKostenProPeriode.h"
#include "postings/periodviews/TKMengenAnzeige.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/datamodule/ValueLists.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/ProgramForms.h"
#include "shell/main/TFHaupt.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QMdiArea>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

using namespace vamo::postings::periodviews;

namespace {

// Runs `look` on the first form of class F that shows, once it has loaded, and closes it.
template <class F>
struct Watch : QObject {
    // Runs once the loaded form is inspected; it may read the form's tables and grids before the
    // form is closed.
    std::function<void(F&)> look;
    // seen keeps the watch to the first matching form; ownWindow, modal and start are captured at
    // show time.
    bool seen = false, ownWindow = false, modal = false;
    QString start;
    // Installed on the application, the filter sees every object's events, and qobject_cast picks
    // out forms of class F. Returning false lets the show go on.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* form = qobject_cast<F*>(o);
        if (form && e->type() == QEvent::Show && !seen) {
            seen = true;
            ownWindow = form->isWindow();
            modal = form->windowModality() == Qt::ApplicationModal;
            start = form->StartValue;
            // The zero timer moves the inspection out of the show event, and the ten processEvents
            // rounds give the form time to load its data before look runs and the form is closed.
            QTimer::singleShot(0, form, [this, form] {
                for (int i = 0; i < 10; ++i)
                    QCoreApplication::processEvents();
                look(*form);
                form->close();
            });
        }
        return false;
    }
};

// Integer key fields are read as floats too, so comparing them with whole numbers such as 4000 is
// exact.
double value(TMemTable& t, const char* field) { return t.FieldByName(QLatin1String(field)).AsFloat(); }

// The single click first selects the row, so the double click acts on it; column 1 is used only to
// find a visible cell.
void doubleClickRow(vamo::grid::TsGrid& grid, int row)
{
    const QRect r = grid.visualRect(grid.model()->index(row, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

} // namespace

TEST(CostsPerPeriodDispatch, CostCentreTabsOpenBothViewsThroughTheDispatcher)
{
    vamo::test::ClientDb client;
    vamo::test::TempDir dir;
    TBasisDefs& defs = BasisDefs();
    // The global definitions point at the test client's database and act as user ADMIN; this is
    // undone at the end so no later test sees a destroyed database.
    defs.Database = &client.db();
    defs.SetValue(QStringLiteral("BedName"), QStringLiteral("ADMIN"));
    defs.SetValue(QStringLiteral("BED_PROG"), QStringLiteral("ADMIN_VAMO"));
    defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'KST', '', '', 'Kostenstellen', 'KSTNR', '1', '999999999999', '0', '1')"));
    // The reference date fixes the year of the demo postings, which is why the expected periods
    // are 202601 onwards.
    vamo::newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
    auto dm = std::make_unique<vamo::datamodule::TDM_Vamo>(defs, &client.db());
    auto registration = std::make_unique<vamo::datamodule::DM_VamoRegistration>(*dm);
    dm->LoadClientSettings();
    for (auto& [name, entries] : vamo::datamodule::BuildValueLists())
        defs.List(name) = entries;
    QStringList messages;
    // Every message is answered OK, so no dialog can block the test, and the collected texts are
    // printed when an assertion fails.
    setMessageSeam([&](const MessageRequest& r) {
        messages << r.key + QLatin1Char(':') + r.text;
        return int(mrOk);
    });

    vamo::shell::FormRegistry registry;
    vamo::masterdata::registerMasterDataForms();
    vamo::postings::registerPostingsForms();
    vamo::shell::registerProgramForms(registry);
    vamo::shell::MainWindowSetup setup;
    setup.forms = &registry;
    setup.database = &client.db();
    setup.dataRoot = dir.file(QStringLiteral("root"));
    setup.pluginFolder = dir.file(QStringLiteral("plugins"));
    setup.settingsFile = dir.file(QStringLiteral("vamo.ini"));
    auto window = std::make_unique<vamo::shell::TFHaupt>(setup);
    window->show();

    const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TKKostenstellen"));
    ASSERT_TRUE(factory);
    // The factory builds the form without a parent, and the unique_ptr owns it until the teardown.
    std::unique_ptr<vamo::masterdata::TKKostenstellen> kst(qobject_cast<vamo::masterdata::TKKostenstellen*>(factory(nullptr, {})));
    kst->show();
    // The form opens its table asynchronously, so events are pumped for up to ten rounds until it
    // is active.
    for (int i = 0; i < 10 && !kst->TA_Kst->Active(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(kst->TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    kst->ShowTab(2);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    // Costs: the row of cost type 4000.
    int row = -1, i = 0;
    // The loop counts rows in table order, assuming the grid shows them in the same order.
    for (kst->TA_Kosten->First(); !kst->TA_Kosten->Eof(); kst->TA_Kosten->Next(), ++i)
        if (value(*kst->TA_Kosten, "KOARTNR") == 4000)
            row = i;
    ASSERT_GE(row, 0) << messages.join(QLatin1Char('\n')).toStdString();
    std::vector<std::array<double, 2>> periods; // rmonat, total actual
    std::vector<double> plan;
    Watch<TKKostenProPeriode> costs;
    costs.look = [&](TKKostenProPeriode& f) {
        for (f.TA_Kosten->First(); !f.TA_Kosten->Eof(); f.TA_Kosten->Next())
            periods.push_back({value(*f.TA_Kosten, "rmonat"), value(*f.TA_Kosten, "WERTC")});
    };
    qApp->installEventFilter(&costs);
    // The periods are read right after this call, so the form must have been shown, loaded and
    // closed by the time the double click returns; the filter is removed at once so later forms
    // are not caught.
    doubleClickRow(*kst->GR_Kosten, row);
    qApp->removeEventFilter(&costs);
    ASSERT_TRUE(costs.seen) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(costs.ownWindow);
    EXPECT_TRUE(costs.modal);
    // The start value names the cost centre with a K prefix and the cost type of the clicked row.
    EXPECT_TRUE(costs.start.contains(QStringLiteral("Ktnr=K3000"))) << costs.start.toStdString();
    EXPECT_TRUE(costs.start.contains(QStringLiteral("Koartnr=4000")));
    // The postings of January to March; the other periods of the year carry the plan only.
    ASSERT_GE(periods.size(), 12u);
    // Postings exist for January to March only; from April on the actual total is 0.
    EXPECT_EQ(periods[0], (std::array<double, 2>{202601, 12000}));
    EXPECT_EQ(periods[1], (std::array<double, 2>{202602, 13200}));
    EXPECT_EQ(periods[2], (std::array<double, 2>{202603, 14400}));
    EXPECT_EQ(periods[3], (std::array<double, 2>{202604, 0}));

    // Children: cost centre 3100 with activity type 1, in the sender view.
    kst->ShowTab(3);
    for (int j = 0; j < 5; ++j)
        QCoreApplication::processEvents();
    int child = -1;
    i = 0;
    for (kst->TA_Plaetze->First(); !kst->TA_Plaetze->Eof(); kst->TA_Plaetze->Next(), ++i)
        if (value(*kst->TA_Plaetze, "KSTNR") == 3100)
            child = i;
    ASSERT_GE(child, 0);
    Watch<TKMengenAnzeige> quantities;
    bool senderView = false;
    QString grad;
    quantities.look = [&](TKMengenAnzeige& f) {
        senderView = f.PageControl1->currentWidget() == f.TS_2;
        int shown = 0;
        // Footer texts are indexed among visible columns only, so shown counts the visible columns
        // before the bggrad column.
        for (const auto& c : f.GR_Meng2->Columns()) {
            if (c.FieldName.compare(QLatin1String("bggrad"), Qt::CaseInsensitive) == 0)
                grad = f.GR_Meng2->FooterText(shown);
            shown += c.Visible ? 1 : 0;
        }
    };
    qApp->installEventFilter(&quantities);
    doubleClickRow(*kst->GR_Plaetze, child);
    qApp->removeEventFilter(&quantities);
    ASSERT_TRUE(quantities.seen) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(quantities.modal);
    EXPECT_TRUE(quantities.start.contains(QStringLiteral("ktnr=K3100")));
    EXPECT_TRUE(senderView);
    // Manual actual quantities and the demo's ident postings (kind I) against the plan.
    EXPECT_EQ(grad, vamo::data::formatFloat(QStringLiteral("###,###,##0.00"), 210) + QStringLiteral(" %"));
    // Both views opened as windows of their own, so no MDI subwindow was created.
    EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());

    // The form and window go first, then the message seam; the registration is reset before the
    // data module it refers to, and the global database pointer is cleared last, before the client
    // database goes out of scope.
    kst.reset();
    window.reset();
    setMessageSeam({});
    registration.reset();
    dm.reset();
    BasisDefs().Database = nullptr;
}
