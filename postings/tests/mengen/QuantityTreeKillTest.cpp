// The delete of a sender in the activity quantity tree killed (SIGKILL) inside its transaction: after the presets
// rows and before the commit the client stays exactly as before; a run to its end removes the sender's presets and
// kind-L rows of every receiver and month, and keeps the other senders' rows.
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/MemTable.h"
#include "framework/forms/TsForm.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "postings/PostingsForms.h"
#include "postings/mengen/TFMengenBearbeitung.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "tests/KillRunner.h"
#include "../plan/ActivityClient.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

using vamo::postings::mengen::TFMengenBearbeitung;

namespace {

// The number of months of K100/1 to K300 rows. Month number 200001 + 100 * (i / 12) + mod(i, 12)
// turns i = 11 into 200012 and i = 12 into 200101; the last i, 299, gives 202412.
constexpr int kExtraMonths = 300;

} // namespace

// Runs only when a kill test starts it as its child process and hands it the database and the
// point to stop at.
TEST(QuantityTreeKill, Child)
{
    if (vamo::test::killDatabase().isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    TsDatabase db;
    db.Open(vamo::test::killDatabase(), vamo::test::embeddedParams());
    TBasisDefs& defs = BasisDefs();
    defs.Database = &db;
    defs.SetValue(QStringLiteral("BEDNAME"), QStringLiteral("ADMIN"));
    {
        vamo::datamodule::TDM_Vamo dm{defs, &db};
        vamo::datamodule::DM_VamoRegistration registration{dm};
        dm.LoadClientSettings();
        QString shown;
        setMessageSeam([&](const MessageRequest& r) {
            shown += r.key + u'|' + r.text + u'\n';
            return int(mrYes);
        });
        vamo::postings::registerPostingsForms();
        std::unique_ptr<TFMengenBearbeitung> f(
            qobject_cast<TFMengenBearbeitung*>(vamo::forms::formClassFactory(QStringLiteral("TFMengenBearbeitung"))(nullptr, {})));
        ASSERT_NE(f, nullptr);
        f->show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(f->TA_Tab->Locate(QStringLiteral("OWNER"), QStringLiteral("L1SK100")));
        // Each named step of the delete is passed to stopHere, so a child started with that step's
        // name can be killed at that point.
        f->Hook = [](const QString& point) { vamo::test::stopHere(point); };
        f->DeleteInTree();
        // If the sender is still in the tree, the delete did not finish, and the collected
        // messages are printed for the parent to show.
        if (f->TA_Tab->Locate(QStringLiteral("OWNER"), QStringLiteral("L1SK100")))
            std::fprintf(stdout, "failed: %s\n", shown.toUtf8().constData());
        else
            vamo::test::sayFinished();
        // The form goes before the seam and the database pointer, while both are still valid.
        f.reset();
        setMessageSeam({});
    }
    defs.Database = nullptr;
}

TEST(QuantityTreeKill, KilledInTheSenderDeleteLeavesTheClientAsBefore)
{
    vamo::test::ClientDb client;
    vamo::test::fillActivityClient(client);
    // Quantities of the sender K100 / 1 over many months, its receivers' presets rows, and another sender's rows.
    client.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                               "insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
                               "values ('L', 'K100', 1, 'K300', 200001 + 100 * (:i / 12) + mod(:i, 12), 0, :i, 1); "
                               "i = i + 1; end end")
                    .arg(kExtraMonths));
    // Presets rows of the sender for an empty receiver, for K200 and for K300; the finished delete
    // must remove all three.
    for (const char* receiver : {"", "K200", "K300"})
        client.exec(QStringLiteral("insert into K_LEISTVOR (SATZART, KTNR, LEISTNR, EMPFKTNR) values ('L', 'K100', 1, ?)"),
                    {QString::fromLatin1(receiver)});
    // A row of another sender, K200, which the delete must keep.
    client.exec(QStringLiteral("insert into K_MENGEN (SATZART, KTNR, LEISTNR, EMPFKTNR, MONAT, JOURNALNR, PLANMENGE, ISTMENGE) "
                               "values ('L', 'K200', 1, 'K100', 202407, 0, 5, 0)"));
    const QStringList before = vamo::test::dumpTables(client.db());
    // Killed at either point, the child has changed nothing in any table.
    for (const char* point : {"presets deleted", "before commit"}) {
        SCOPED_TRACE(point);
        const auto killed = vamo::test::runChild(client.db(), client.path(), QStringLiteral("QuantityTreeKill.Child"),
                                                 QString::fromLatin1(point));
        EXPECT_TRUE(killed.stopped) << killed.output.toStdString();
        EXPECT_EQ(vamo::test::dumpTables(client.db()), before);
    }
    // With "none" the child is not stopped and runs the delete to its end.
    const auto done =
        vamo::test::runChild(client.db(), client.path(), QStringLiteral("QuantityTreeKill.Child"), QStringLiteral("none"));
    EXPECT_TRUE(done.finished) << done.output.toStdString();
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_MENGEN where KTNR = 'K100' and LEISTNR = 1")).toInt(), 0);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_LEISTVOR where KTNR = 'K100' and LEISTNR = 1")).toInt(), 0);
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_MENGEN where KTNR = 'K200' and LEISTNR = 1")).toInt(), 1);
    // The same cost centre's activity 2 is another sender and keeps its two rows.
    EXPECT_EQ(client.value(QStringLiteral("select count(*) from K_MENGEN where KTNR = 'K100' and LEISTNR = 2")).toInt(), 2);
}
