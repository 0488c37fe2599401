// The cost-centre form's surcharge tab sends "ShowAllocationRowEditor" with its tree as data set: through the
// main window's dispatcher the row editor opens modally with the tab's row (demo client, cost centre 3000).
#include "admin/newclient/DemoData.h"
#include "allocation/AllocationForms.h"
#include "allocation/rows/TFILVBearbeitung.h"
#include "allocation/tests/AllocationMenu.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsGrid.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/kostenstellen/TKKostenstellen.h"
#include "postings/PostingsForms.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/ProgramForms.h"
#include "shell/main/TFHaupt.h"
#include "tests/ModalDriver.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace vamo;

namespace {

// What the row editor showed once it was ready; `shown` stays false when no editor of that class
// came up or it never got ready within the driver's limit.
struct Seen {
    bool shown = false;
    bool modal = false;
    QString caption;
    // Filled in the order of the loop in openedEditor, so index 1 is the account and index 3 the
    // surcharge table number.
    QStringList values; // kalknr, ktnr, koartnr, verrtabnr
};

// Runs `open` and records the editor it shows modally, once the editor shows its record; the editor is closed then.
Seen openedEditor(const std::function<void()>& open)
{
    Seen seen;
    // The ready check waits until the editor's table is open and holds a record, so the captured
    // values are the loaded row and not an empty one.
    seen.shown = vamo::test::driveModal<allocation::TFILVBearbeitung>(
        open, [](allocation::TFILVBearbeitung& e) { return e.TA_Verrtab->Active() && !e.TA_Verrtab->IsEmpty(); },
        [&seen](allocation::TFILVBearbeitung& e) {
            // Only application modality counts as modal; a window-modal editor would fail the
            // check.
            seen.modal = e.windowModality() == Qt::ApplicationModal;
            seen.caption = e.windowTitle();
            for (const char* f : {"kalknr", "ktnr", "koartnr", "verrtabnr"})
                seen.values << e.TA_Verrtab->FieldByName(QLatin1String(f)).AsString();
        });
    return seen;
}

} // namespace

TEST(RowEditorDispatch, TheSurchargeTabReachesTheEditorWithItsRow)
{
    vamo::test::ClientDb client;
    vamo::test::TempDir dir;
    // BasisDefs is global: its database is pointed at this client here and set back to null at the
    // end.
    BasisDefs().Database = &client.db();
    BasisDefs().SetValue(QStringLiteral("BedName"), QStringLiteral("ADMIN"));
    // This row goes in before the demo data and before the data module loads the client settings.
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'KST', '', '', 'Kostenstellen', 'KSTNR', '1', '999999999999', '0', '1')"));
    newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
    datamodule::TDM_Vamo dm(BasisDefs(), &client.db());
    const datamodule::DM_VamoRegistration registration(dm);
    dm.LoadClientSettings();
    QStringList messages;
    // Every message is answered No and recorded as key:text; the list is printed when the editor
    // does not show.
    setMessageSeam([&](const MessageRequest& r) {
        messages << r.key + QLatin1Char(':') + r.text;
        return int(mrNo);
    });

    shell::MainWindowSetup setup;
    setup.forms = &allocation::test::allocationFormRegistry();
    setup.database = &client.db();
    setup.dataRoot = dir.file(QStringLiteral("root"));
    setup.settingsFile = dir.file(QStringLiteral("vamo.ini"));
    auto window = std::make_unique<shell::TFHaupt>(setup);
    window->show();

    // The cost-centre form is built from its factory, without parent or menu, while the main
    // window is shown so its dispatcher can receive the tab's request.
    const forms::FormFactory factory = forms::formClassFactory(QStringLiteral("TKKostenstellen"));
    std::unique_ptr<masterdata::TKKostenstellen> f(qobject_cast<masterdata::TKKostenstellen*>(factory(nullptr, {})));
    f->show();
    // Up to ten event rounds, stopping early once the cost-centre table is open.
    for (int i = 0; i < 10 && !f->TA_Kst->Active(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(f->TA_Kst->Locate(QStringLiteral("KSTNR"), 3000));
    f->ShowTab(2);
    const auto* z = f->allocationTab(QLatin1Char('Z'));
    ASSERT_NE(z, nullptr);
    f->PG_1->setCurrentWidget(z->page);
    // A fixed ten rounds, so the tab's table can load after the tab is shown.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(z->table->Active());
    ASSERT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=1")));

    // Open: Enter on the row.
    const Seen opened = openedEditor([&] { QTest::keyClick(z->grid, Qt::Key_Return); });
    EXPECT_TRUE(opened.shown) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(opened.modal);
    EXPECT_EQ(opened.caption, QStringLiteral("Zuschlag ändern"));
    // Traced through the loop: kalknr 1, ktnr K3000, koartnr 4000, verrtabnr 1.
    EXPECT_EQ(opened.values, (QStringList{"1", "K3000", "4000", "1"}));

    // Add: Insert on the tab.
    ASSERT_TRUE(z->table->Locate(QStringLiteral("KEYVAL"), QStringLiteral("verrtabnr=1")));
    const Seen added = openedEditor([&] { QTest::keyClick(z->grid, Qt::Key_Insert); });
    EXPECT_TRUE(added.shown);
    // The new row keeps the tab's account (K3000), but its surcharge table number (index 3) is
    // still empty.
    EXPECT_EQ(added.caption, QStringLiteral("Neuanlage Zuschlag"));
    EXPECT_EQ(added.values.value(1), QStringLiteral("K3000"));
    EXPECT_EQ(added.values.value(3), QString());

    // The form goes before the main window; then the message seam and the global database pointer
    // are cleared so that no later test sees this client.
    f.reset();
    window.reset();
    setMessageSeam({});
    BasisDefs().Database = nullptr;
}
