// The demo client's accrual through the main window's dispatcher, as the assignment row editor sends it: the word
// "ShowAccrualEditor" with the row's values opens "Abgrenzung" modally on the accrual page with the definition's
// plan; the row editor sends exactly this word and text for the demo's accrual row.
#include "DefinitionsClient.h"

#include "allocation/tests/AllocationMenu.h"

#include "admin/newclient/DemoData.h"
#include "allocation/AllocationForms.h"
#include "allocation/definitions/TFAbgrenzung.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "masterdata/MasterDataForms.h"
#include "postings/PostingsForms.h"
#include "postings/plan/TKPeriodenPlanung.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/ProgramForms.h"
#include "shell/main/TFHaupt.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace vamo::allocation::test {

// The word goes through BasisDefs().ExecuteCommand while a main window built on
// allocationFormRegistry is shown, the way the row editor sends it. The client holds only the
// inserted demo data.
TEST(AccrualDemo, TheRowEditorsWordOpensTheDemoAccrualWithItsPlan)
{
    vamo::test::ClientDb client;
    vamo::test::TempDir dir;
    BasisDefs().Database = &client.db();
    BasisDefs().SetValue(QStringLiteral("BedName"), QStringLiteral("ADMIN"));
    newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
    datamodule::TDM_Vamo dm(BasisDefs(), &client.db());
    const datamodule::DM_VamoRegistration registration(dm);
    dm.LoadClientSettings();
    QStringList messages;
    // Each message is recorded as "key:text" and answered with mrNo, so no question can proceed as
    // a yes. The test ends by expecting no message at all.
    setMessageSeam([&](const MessageRequest& r) {
        messages << r.key + QLatin1Char(':') + r.text;
        return int(mrNo);
    });
    // This stops before any window is built when the word is not registered.
    ASSERT_TRUE(allocationFormRegistry().find(QStringLiteral("ShowAccrualEditor")));

    shell::MainWindowSetup setup;
    setup.forms = &allocationFormRegistry();
    setup.database = &client.db();
    setup.dataRoot = dir.file(QStringLiteral("root"));
    setup.settingsFile = dir.file(QStringLiteral("vamo.ini"));
    auto window = std::make_unique<shell::TFHaupt>(setup);
    window->show();

    // The demo's accrual row: definition 1 on the turnery's holiday costs.
    const auto row = client.rows(QStringLiteral("select verrechnr, ktnr, koartnr from k_verrtab where kzverrech = 'A'"));
    // The demo holds exactly one row of kind 'A'. Its verrechnr and trimmed ktnr go into the start
    // text, while koartnr is written as 4900 rather than read.
    ASSERT_EQ(row.size(), 1u);
    const QString start = QStringLiteral("verrechnr=%1\r\nktnr=%2\r\nkoartnr=%3")
                              .arg(row[0][0].toString(), row[0][1].toString().trimmed(), QStringLiteral("4900"));
    bool modal = false, accrualPage = false;
    QString caption, account;
    double january = -1;
    bool seen = false;
    // The first lambda sends the word. The second is the condition met once the form's table is
    // active and its accrual view exists. The third reads the values while the form is still open.
    // seen tells whether that condition was ever met.
    const QString result = driveModal<TFAbgrenzung>(
        [&] { return BasisDefs().ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("ShowAccrualEditor"), 1, start); },
        [](TFAbgrenzung& f) { return f.TA_Verrech->Active() && f.AccrualView(); },
        [&](TFAbgrenzung& f) {
            modal = f.windowModality() == Qt::ApplicationModal;
            caption = f.windowTitle();
            accrualPage = f.AccrualPageShown();
            postings::plan::TKPeriodenPlanung& view = *f.AccrualView();
            account = sTextValue(view.StartValue, QStringLiteral("ktnr"));
            // When no period 1 row is found, january stays -1 and the 600 check fails instead of
            // reading a wrong row.
            if (view.TA_PLAN->Locate(QStringLiteral("perioden"), 1))
                january = view.TA_PLAN->FieldByName(QStringLiteral("fixkost")).AsFloat();
        },
        &seen);
    EXPECT_TRUE(seen) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(modal);
    EXPECT_EQ(caption, QStringLiteral("Abgrenzung"));
    EXPECT_TRUE(accrualPage);
    EXPECT_EQ(account, QStringLiteral("A1"));
    EXPECT_DOUBLE_EQ(january, 600);
    // The command returns the shown definition's number as text when the form closes.
    EXPECT_EQ(result, QStringLiteral("1"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    // The window goes first, while the seam and database pointer still exist. Only then are the
    // seam and the pointer cleared.
    window.reset();
    setMessageSeam({});
    BasisDefs().Database = nullptr;
}

} // namespace vamo::allocation::test
