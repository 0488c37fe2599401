// A real conversion of the demo old client with every conversion step, as vamokonv runs it: the client folder
// with its database, client file and protocol, the run's end text, the database's write mode afterwards, and the
// logon of ADMIN on the new client through the logon the program uses.
#include "admin/logon/LogonProcess.h"
#include "admin/logon/RecordSessionLock.h"
#include "converter/steps/StepContext.h"
#include "converter/tests/ConverterTestSupport.h"
#include "converter/wizard/TKKonverter.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/ForcedWrites.h"
#include "tests/oldclient/OldClientFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace vamo::converter;

TEST(ConverterWizard, RealRunOnTheDemoClientEndsSuccessfullyAndTheClientLogsOn)
{
    test::ConverterDb db;
    QTemporaryDir dir;
    const QString current = vamo::test::writeDemoOldClient(dir.path() + "/alt");
    QFile::link(qEnvironmentVariable("VAMO_SOURCE_DIR") + "/db/MetaDaten", dir.path() + "/MetaDaten");
    BasisDefs().List("Mandant").clear();
    QStringList asked;
    setMessageSeam([&](const MessageRequest& r) {
        asked << r.key + ": " + r.text;
        return mrOk;
    });
    const QString dataRoot = dir.path() + "/";
    TKKonverter::Setup s;
    s.dataModule = &db.dm;
    s.startFolder = current;
    s.dataRoot = dataRoot;
    s.stepOperations = makeStepOperations;
    s.environment.fallbackPorts = {};
    s.environment.allowPrivateServer = false;
    QString clientFolder;
    QStringList lines;
    {
        TKKonverter w(s);
        w.BT_Weiter->click();
        w.ED_AdminPass->setText("geheim");
        w.BT_Weiter->click();
        ASSERT_EQ(w.NO_Gesamt->currentWidget(), w.TS_Konvert);
        w.BT_Start->click();
        lines = w.RE_1->toPlainText().split('\n');
        clientFolder = w.run().ClientFolder;
    }
    setMessageSeam({});
    EXPECT_EQ(clientFolder, dir.path() + "/Mandanten/7_Demo Altmandant GmbH");
    for (const char* file : {"BRQ.GDB", "Mandant.txt", "VamoKonvertProtokoll.txt"})
        EXPECT_TRUE(QFileInfo::exists(clientFolder + "/" + file)) << file;
    QStringList filled = lines;
    filled.removeAll(QString());
    ASSERT_FALSE(filled.isEmpty());
    EXPECT_EQ(filled.last(), "Konvertierung erfolgreich beendet.") << lines.join('\n').toStdString();
    EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
    // The run wrote without forced writes and switched them on again.
    EXPECT_TRUE(ForcedWrites(clientFolder + "/BRQ.GDB", db.dm.ConnectParams));

    // vamo's logon: the client list of the data root, ADMIN with the password given in the wizard.
    TsDatabase session;
    vamo::logon::RecordSessionLock lock;
    vamo::logon::LogonProcess::Environment env;
    env.dataRoot = dataRoot;
    env.connect.fallbackPorts = {};
    env.connect.allowPrivateServer = false;
    env.connect.rechnerName = "pc1";
    env.db = &session;
    env.lock = &lock;
    QStringList logonMessages;
    setMessageSeam([&](const MessageRequest& r) {
        logonMessages << r.key + ": " + r.text;
        return mrOk;
    });
    vamo::logon::LogonProcess logon(env);
    logon.LoadClientList();
    const int row = logon.rowOfFolder("7_Demo Altmandant GmbH");
    ASSERT_GE(row, 0);
    logon.setCurrent(row);
    const auto step = logon.Logon("ADMIN", "geheim");
    setMessageSeam({});
    EXPECT_EQ(step.next, vamo::logon::LogonProcess::Next::Accept) << logonMessages.join('\n').toStdString();
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(BasisDefs().GetValue("Bedname"), "ADMIN");
    EXPECT_EQ(BasisDefs().GetValue("Mandname"), "Demo Altmandant GmbH");
    session.Close();
    for (const char* name : {"Bedname", "BedPass", "Mandname", "MandPfad", "Gruppe"})
        BasisDefs().SetValue(name, QString());
    BasisDefs().List("Mandant").clear();
}
