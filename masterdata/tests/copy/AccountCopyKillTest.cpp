// The copy of an account with its dependants killed (SIGKILL) anywhere in its run: after the master row, amid the
// plan lines, amid the allocation rows and before the commit the client stays exactly as before; a run to its end
// copies everything.
#include "admin/newclient/DemoData.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/TsForm.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "masterdata/MasterDataForms.h"
#include "masterdata/copy/TStammKstKtrKopieren.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/KillRunner.h"
#include "tests/client/ClientDb.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace vamo;
using namespace vamo::masterdata;

namespace {

// Added to K3000's plan lines so that there are enough for a kill point amid them.
constexpr int kExtraPlanLines = 300;

} // namespace

// The child process: it copies account 3000 to 4300 with plans and surcharges, and reports
// finished only when the new number is 4300.
TEST(AccountCopyKill, Child)
{
    // Without a database path from the parent, the test is not running as a kill child.
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    TsDatabase db;
    db.Open(vamo::test::killDatabase(), vamo::test::embeddedParams());
    TBasisDefs& defs = BasisDefs();
    defs.Database = &db;
    defs.SetValue(QStringLiteral("BedName"), QStringLiteral("ADMIN"));
    {
        datamodule::TDM_Vamo dm{defs, &db};
        datamodule::DM_VamoRegistration registration{dm};
        dm.LoadClientSettings();
        QString failure;
        // Every message is answered OK, so no dialog blocks the run; its text is collected and
        // printed if the copy fails.
        setMessageSeam([&](const MessageRequest& r) {
            failure += r.text;
            return int(mrOk);
        });
        registerMasterDataForms();
        std::unique_ptr<forms::TsForm> form(forms::formClassFactory(QStringLiteral("TStammKstKtrKopieren"))(nullptr, {}));
        auto* d = qobject_cast<TStammKstKtrKopieren*>(form.get());
        ASSERT_NE(d, nullptr);
        d->show();
        // Lets the form finish showing before its fields are set.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        d->TableName = QStringLiteral("kst");
        d->KeyColumn = QStringLiteral("kstnr");
        d->CaptionWord = QStringLiteral("Konto");
        d->LeftOut = QStringLiteral("ANLAGE,ANZZUSCH,ANZVERRECH,ANZVERTEIL,ANZUMLAGE,ANZABGRENZ,UEBBED,UEBDATUM");
        d->SourceNumber = QStringLiteral("3000");
        d->ED_Nr->SetText(QStringLiteral("4300"));
        QTest::mouseClick(d->CB_mitPlan, Qt::LeftButton);
        QTest::mouseClick(d->CB_Zuschlaege, Qt::LeftButton);
        // Each point the copy reaches is handed to the kill runner's stopHere, with the point name
        // the parent passed.
        d->Hook = [](const QString& point) { vamo::test::stopHere(point); };
        QTest::mouseClick(d->BT_Start, Qt::LeftButton);
        if (d->NewNumber == QStringLiteral("4300"))
            vamo::test::sayFinished();
        else
            std::fprintf(stdout, "failed: %s\n", failure.toUtf8().constData());
        // The form is destroyed before the seam is reset and before the database is detached from
        // the shared defaults.
        form.reset();
        setMessageSeam({});
    }
    defs.Database = nullptr;
}

TEST(AccountCopyKill, KilledAnywhereInTheCopyLeavesTheClientAsBefore)
{
    vamo::test::ClientDb client;
    client.exec(QStringLiteral("insert into BRQDEF (SATZART, IND1, IND2, IND3, F1, F2, W1, W2, W3, W4) values "
                               "('TI', 'KST', '', '', 'Kostenstellen', 'KSTNR', '1', '999999999999', '0', '1')"));
    newclient::InsertDemoData(client.db(), QDate(2026, 6, 15));
    // Plan lines enough to be killed amid them, and a second surcharge row.
    client.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                               "insert into K_AUTOBUCH (KTNR, KOARTNR, MONAT, KOSTENDEF, JOURNALNR, POSNR, FIXKOST, VARKOST) "
                               "values ('K3000', 10000 + :i, 202605, 'PLAN', 0, 0, 1, 1); i = i + 1; end end")
                    .arg(kExtraPlanLines));
    // A second surcharge row for K3000, so the copy must carry two.
    client.exec(QStringLiteral("insert into K_VERRTAB (KALKNR, VERRTABNR, KZBERECH, KZVERRECH, VERRECHNR, KTNR, KOARTNR) "
                               "values (1, 0, 'J', 'Z', 1, 'K3000', 4200)"));
    // Counts only plan lines with journal and position 0; being above kExtraPlanLines shows the
    // demo data adds lines of its own.
    const int planLines = client.value(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K3000' and "
                                                      "KOSTENDEF = 'PLAN' and JOURNALNR = 0 and POSNR = 0")).toInt();
    ASSERT_GT(planLines, kExtraPlanLines);
    // The snapshot each killed run must leave unchanged.
    const QStringList before = vamo::test::dumpTables(client.db());
    // One child is killed per point; the dump after each must equal the one before.
    for (const char* point : {"master row", "K_AUTOBUCH 100", "K_VERRTAB 1", "before commit"}) {
        SCOPED_TRACE(point);
        const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("AccountCopyKill.Child"),
                                                 QString::fromLatin1(point));
        EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
        EXPECT_EQ(vamo::test::dumpTables(client.db()), before);
    }
    // With "none", the child runs to the end.
    const auto done =
        vamo::test::runChild(client.db(), client.path(), QStringLiteral("AccountCopyKill.Child"), QStringLiteral("none"));
    EXPECT_TRUE(done.finished) << done.output.toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from KST where KSTNR = 4300")).toInt(), 1);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_AUTOBUCH where KTNR = 'K4300' and KOSTENDEF = 'PLAN'")).toInt(),
              planLines);
    // Two rows: one from the demo data and the one inserted above.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_VERRTAB where KTNR = 'K4300'")).toInt(), 2);
}
