// A new client's creation killed (SIGKILL) at each of its points: the client list of the main program shows no
// client, or a complete one, and the next run ends with a complete client that logs on.
#include "admin/logon/ClientFile.h"
#include "admin/logon/PasswordHash.h"
#include "converter/run/TargetPreparation.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "tests/KillRunner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vamo::converter;

namespace {

const QString clientFolderName = QStringLiteral("7_Demo Altmandant GmbH");

TargetFields demoFields()
{
    TargetFields f;
    f.number = "7";
    f.name1 = "Demo Altmandant GmbH";
    f.adminPassword = "geheim";
    f.operatorName = "ADMIN";
    f.folder = clientFolderName;
    return f;
}

TargetPreparation preparationIn(const QString& root)
{
    TargetPreparation t;
    t.DataRoot = root;
    t.Environment.rechnerName = "pc1";
    t.Environment.programDir = root;
    t.Environment.fallbackPorts = {};
    t.Environment.allowPrivateServer = false;
    return t;
}

// What vamo's logon would offer of the data root: the client folders with their client file, and for each whether
// it is complete (its database opens, holds the company and ADMIN's password).
struct Listed {
    QStringList folders;
    bool complete = false;
};

Listed listedClients(const QString& root)
{
    Listed l;
    for (const vamo::logon::ClientEntry& e : vamo::logon::ListClients(root + "Mandanten"))
        l.folders << e.MandPfad;
    if (l.folders != QStringList{clientFolderName})
        return l;
    const auto file = vamo::logon::MandantFile::Load(root + "Mandanten/" + clientFolderName + "/Mandant.txt");
    if (!file)
        return l;
    try {
        TsDatabase db;
        db.Open(file->value(vamo::logon::mandant_key::DatabaseName), vamo::test::embeddedParams());
        const QString company = db.SelectRow("select trim(F1) from BRQDEF where SATZART = 'FA1'").value(0).toString();
        const QString hash =
            db.SelectRow("select PASSWORT from USERTABLE where BEDIENERNR = 'ADMIN'").value(0).toString();
        db.Close();
        l.complete = company == "Demo Altmandant GmbH" && vamo::logon::VerifyOperatorPassword("geheim", hash);
    } catch (const std::exception&) {
    }
    return l;
}

} // namespace

TEST(ConverterCreationKill, Child)
{
    const QString root = vamo::test::killDatabase();
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the child of a kill test";
    const QString point = vamo::test::killPoint();
    BasisDefs().List("Mandant").clear();
    setMessageSeam([](const MessageRequest&) { return int(mrYes); });
    TargetPreparation t = preparationIn(root);
    t.Hook = [](const QString& p) { vamo::test::stopHere(p); };
    // Amid the reorganisation: its tables made, its procedures not yet.
    t.Log = [](const QString& text, int level) {
        if (level == 4 && text.contains(QStringLiteral("PROCEDURE")))
            vamo::test::stopHere(QStringLiteral("amid the reorganisation"));
    };
    if (t.Prepare(false, demoFields()))
        vamo::test::sayFinished();
    setMessageSeam({});
}

TEST(ConverterCreationKill, KilledAnywhereInTheCreationLeavesNoClientOrACompleteOne)
{
    for (const char* point :
         {"database created", "amid the reorganisation", "reorganised", "client file written", "in place"}) {
        SCOPED_TRACE(point);
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        QFile::link(qEnvironmentVariable("VAMO_SOURCE_DIR") + "/db/MetaDaten", root + "MetaDaten");
        const vamo::test::KilledChild killed = vamo::test::killChildWhen(
            QStringLiteral("ConverterCreationKill.Child"),
            {{QString::fromLatin1(vamo::test::kKillDatabase), root},
             {QString::fromLatin1(vamo::test::kKillPoint), QString::fromLatin1(point)}},
            [](const QByteArray& out) { return out.contains("stopped\n"); });
        ASSERT_TRUE(killed.reached) << killed.output.toStdString();

        // No client, or the complete one.
        const Listed after = listedClients(root);
        const bool inPlace = QString(point) == "in place";
        EXPECT_EQ(after.folders, inPlace ? QStringList{clientFolderName} : QStringList{});
        EXPECT_EQ(after.complete, inPlace);

        // The next run: a complete client (the folder is asked about only when the client was in place).
        BasisDefs().List("Mandant").clear();
        QStringList asked;
        TargetPreparation next = preparationIn(root);
        QStringList log;
        next.Log = [&log](const QString& text, int) { log << text; };
        next.ConfirmExisting = [&asked](const QString& folder) {
            asked << folder;
            return true;
        };
        ASSERT_TRUE(next.Prepare(false, demoFields())) << log.join('\n').toStdString();
        EXPECT_EQ(asked.size(), inPlace ? 1 : 0);
        const Listed rerun = listedClients(root);
        EXPECT_EQ(rerun.folders, QStringList{clientFolderName});
        EXPECT_TRUE(rerun.complete) << log.join('\n').toStdString();
        EXPECT_TRUE(UnfinishedCreations(root + "Mandanten").isEmpty());
        BasisDefs().List("Mandant").clear();
    }
}
