// The program from start to close, offscreen: a client built from the shipped database structure and default
// data, the logon through the real logon dialog and session lock, the client opened by the data module, the menu of the administrator's group, a
// registered form opened by a menu command, a client change and the close.
#include "admin/logon/PasswordHash.h"
#include "admin/logon/RecordSessionLock.h"
#include "admin/logon/TAnmeldung.h"
#include "admin/reorg/Reorg.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/TsForm.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/main/DataModuleClient.h"
#include "shell/main/DialogLogon.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/MenuWidgets.h"
#include "shell/main/TFHaupt.h"
#include "tests/DbFixture.h"
#include "tests/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vamo::shell;
using vamo::forms::TsForm;

namespace {

class TFProgramRun : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;

protected:
    QByteArray builtInDesign() const override
    {
        return QByteArray("object ") + formKey().toLatin1() + ": " + formKey().toLatin1()
            + "\n  ClientWidth = 200\n  ClientHeight = 100\n  Caption = 'Lauf'\nend\n";
    }
};

QString metaDatenFolder()
{
    const QByteArray source = qgetenv("VAMO_SOURCE_DIR");
    if (!source.isEmpty())
        return QDir(QString::fromLocal8Bit(source)).filePath(QStringLiteral("db/MetaDaten"));
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (QFileInfo(dir.filePath(QStringLiteral("db/MetaDaten"))).isDir())
            return dir.filePath(QStringLiteral("db/MetaDaten"));
    } while (dir.cdUp());
    return {};
}

const char* const AdminMenu = "[MENUE]\r\n"
                              "110=0,&Firma\r\n"
                              "120=1,Mandantenwechsel,TAnmeldung\r\n"
                              "130=1,Laufmaske,\"TFProgramRun|ktnr=K100\"\r\n"
                              "199=1,Ende,Exit\r\n";

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        metaFolder = metaDatenFolder();
        if (metaFolder.isEmpty())
            GTEST_SKIP() << "db/MetaDaten not found";
        savedSettings = BasisDefs().settings();
        savedHome = qgetenv("VAMO_HOME");
        qputenv("VAMO_HOME", root.path().toLocal8Bit());
        dataRoot = root.path() + u'/';
        // The company settings form of a first opening is a modal window of its own tests.
        dataModule.FormAvailable = [](const QString&) { return false; };
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("PROGVERSION"), QStringLiteral("3.0"));
        defs.SetValue(QStringLiteral("RechnerName"), QStringLiteral("pc1"));
        for (const char* name : {"Bedname", "BedPass", "Jahr", "Mandname", "Gruppe", "Sprache", "STARTDATUM"})
            defs.SetValue(QString::fromLatin1(name), QString());
        for (const char* list : {"Menue", "Rechte", "Bediener", "Temp", "Mandant", "GruppeEinstellung"})
            defs.List(QString::fromLatin1(list)).clear();
        setMessageSeam([this](const MessageRequest& r) {
            messages.append(r.key + u':' + r.text);
            return int(mrOk);
        });
        registry.add(QStringLiteral("TFProgramRun"), formFactory<TFProgramRun>());
    }

    void TearDown() override
    {
        window.reset();
        logon.reset();
        session.Close();
        setMessageSeam({});
        if (savedHome.isEmpty())
            qunsetenv("VAMO_HOME");
        else
            qputenv("VAMO_HOME", savedHome);
        for (const QString& line : BasisDefs().settings())
            BasisDefs().SetValue(line.left(line.indexOf(u'=')), QString());
        for (const QString& line : savedSettings)
            BasisDefs().SetValue(line.left(line.indexOf(u'=')), line.mid(line.indexOf(u'=') + 1));
    }

    // Mandanten/Muster with its client file and a database of the shipped structure, default data and the base
    // records (company "Muster GmbH", operator ADMIN with the password "geheim").
    void createClient(const QString& extraMenuLines = {})
    {
        const QString folder = dataRoot + QStringLiteral("Mandanten/Muster");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = vamo::test::copyTemplateDatabase(folder, QStringLiteral("KORE.FDB"));
        vamo::reorg::TReorg reorg;
        reorg.DatabaseName = path;
        reorg.MetaPfad = metaFolder;
        reorg.ImportPfad = metaFolder;
        reorg.DBUser = QStringLiteral("SYSDBA");
        reorg.DBPassword = QStringLiteral("x");
        reorg.Neuanlage = true;
        QStringList protocol;
        reorg.OnProtocol = [&](const QString& text, int level) {
            if (level >= 10)
                protocol << text;
        };
        reorg.LoadMetaFileList();
        ASSERT_TRUE(reorg.Check()) << protocol.join(u'\n').toStdString();
        ASSERT_EQ(reorg.RunTodo(), 0) << protocol.join(u'\n').toStdString();
        reorg.LoadXmlFileList();
        reorg.ImportDefaultData();
        ASSERT_TRUE(reorg.WriteBaseRecords(QStringLiteral("1"), QStringLiteral("Muster GmbH"), {}, {}, {},
                                           vamo::logon::HashOperatorPassword(QStringLiteral("geheim")), {},
                                           QString::fromLatin1(AdminMenu) + extraMenuLines))
            << protocol.join(u'\n').toStdString();
        ASSERT_TRUE(protocol.isEmpty()) << protocol.join(u'\n').toStdString();
        root.write(QStringLiteral("Mandanten/Muster/Mandant.txt"), "Mandname=Muster\r\nDatabaseName=KORE.FDB\r\n");
    }

    void startProgram()
    {
        ConnectEnvironment connect;
        connect.rechnerName = QStringLiteral("pc1");
        connect.programDir = dataRoot;
        connect.fallbackPorts = {};
        connect.allowPrivateServer = false;
        // The test's hook of the moment runs on every dialog before it is shown.
        logon = std::make_unique<DialogLogon>(DialogLogon::Options{dataRoot, connect, &session, &lock, [this](TAnmeldung& d) {
                                                                       if (prepare)
                                                                           prepare(d);
                                                                   }});
        MainWindowSetup setup;
        setup.forms = &registry;
        setup.logon = logon.get();
        setup.client = &client;
        setup.database = &session;
        setup.dataRoot = dataRoot;
        setup.programFolder = root.file(QStringLiteral("prog"));
        setup.pluginFolder = pluginFolder.isEmpty() ? root.file(QStringLiteral("prog/plugins")) : pluginFolder;
        setup.settingsFile = root.file(QStringLiteral("vamo.ini"));
        window = std::make_unique<TFHaupt>(setup);
        window->autostartTimer()->setInterval(std::chrono::hours(24));
        window->show();
    }

    void deliver(QEvent::Type type) { QCoreApplication::sendPostedEvents(window.get(), type); }

    qint64 sessionRows()
    {
        return session.SelectRow(QStringLiteral("SELECT COUNT(*) FROM LOCKING WHERE DATEI = '$BEDIENER$'"))
            .value(0)
            .toLongLong();
    }

    QList<TFProgramRun*> openForms() const
    {
        QList<TFProgramRun*> forms;
        for (QMdiSubWindow* sub : window->mdiArea()->subWindowList())
            if (auto* f = qobject_cast<TFProgramRun*>(sub->widget()); f && !sub->isHidden())
                forms.append(f);
        return forms;
    }

    vamo::test::TempDir root;
    QString dataRoot;
    QString metaFolder;
    TsDatabase session;
    vamo::logon::RecordSessionLock lock;
    vamo::datamodule::TDM_Vamo dataModule{BasisDefs(), &session};
    DataModuleClient client{dataModule};
    FormRegistry registry;
    std::function<void(TAnmeldung&)> prepare;
    QString pluginFolder; // empty: a folder without plug-ins
    std::unique_ptr<DialogLogon> logon;
    std::unique_ptr<TFHaupt> window;
    QStringList messages;
    QStringList savedSettings;
    QByteArray savedHome;
};

TEST_F(ProgramRun, LogsOnOpensAFormFromTheMenuChangesTheClientAndCloses)
{
    createClient();
    if (HasFatalFailure())
        return;
    startProgram();
    ASSERT_FALSE(window->terminated());

    // The command line names the operator and the password: the first logon submits itself.
    window->ParseCommandLine({QStringLiteral("Bedname=ADMIN"), QStringLiteral("Passwort=geheim")});
    deliver(WM_LOGON);
    deliver(WM_UPDATESYMBOLLEISTE);
    ASSERT_TRUE(session.Connected()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Gruppe")), QStringLiteral("ADMIN"));
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("MandPfad")), dataRoot + QStringLiteral("Mandanten/Muster/"));
    // The data module opened the client: its fiscal year is in the title.
    EXPECT_NE(BasisDefs().GetInt(QStringLiteral("Jahr")), 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("BRQ - Kostenrechnung - %1/0/ADMIN - Muster GmbH")
                                         .arg(BasisDefs().GetValue(QStringLiteral("Jahr"))));
    EXPECT_EQ(sessionRows(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

    // The group's menu, with the rights administration an administrator always gets.
    QAction* item = findMenuItemByCommand(window->menuBar(), QStringLiteral("TFProgramRun|ktnr=K100"), false);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(findMenuItemByCommand(window->menuBar(), QStringLiteral("TRechte"), false), nullptr);

    // The menu command runs once the menu has closed.
    window->Menueclick(item);
    EXPECT_TRUE(openForms().isEmpty());
    deliver(WM_RUNMENUITEM);
    ASSERT_EQ(openForms().size(), 1);
    EXPECT_EQ(openForms()[0]->StartValue, QStringLiteral("ktnr=K100"));

    // A client change closes the form, logs out and shows the dialog again, captioned as a client change. The
    // operator's file, written at the logout, switches the language, which empties the password edit: the
    // operator types the password again and presses the logon button.
    QString caption;
    prepare = [&caption](TAnmeldung& dialog) {
        caption = dialog.windowTitle();
        QMetaObject::invokeMethod(&dialog, [&dialog] { dialog.ED_Codewort->setText(QStringLiteral("geheim")); },
                                  Qt::QueuedConnection);
        QMetaObject::invokeMethod(&dialog, "BT_AnmeldClick", Qt::QueuedConnection);
        // A refused logon keeps the dialog open: cancel it then, so that the test ends.
        QMetaObject::invokeMethod(
            &dialog,
            [&dialog] {
                if (dialog.isVisible())
                    dialog.BT_AbbruchClick();
            },
            Qt::QueuedConnection);
    };
    window->Menueclick(findMenuItemByCommand(window->menuBar(), QStringLiteral("TAnmeldung"), false));
    deliver(WM_RUNMENUITEM);
    deliver(WM_LOGON);
    deliver(WM_UPDATESYMBOLLEISTE);
    EXPECT_EQ(caption, QStringLiteral("Mandantenwechsel"));
    EXPECT_TRUE(openForms().isEmpty());
    ASSERT_TRUE(session.Connected()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(sessionRows(), 1);

    // Closing logs out: the session lock is released, the connection closed, the operator file saved, and the
    // next run is offered the last operator.
    const QString database = session.DatabaseName();
    window->close();
    EXPECT_FALSE(session.Connected());
    EXPECT_TRUE(QFileInfo::exists(dataRoot + QStringLiteral("Bediener/VAMO_ADMIN.txt")));
    window.reset();
    TsDatabase check;
    check.Open(database, vamo::test::embeddedParams());
    EXPECT_EQ(check.SelectRow(QStringLiteral("SELECT COUNT(*) FROM LOCKING")).value(0).toLongLong(), 0);
    check.Close();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A logon that submits itself (operator and password on the command line, a client opened before) leaves the main
// window taking input: a click into an edit of the form opened from the menu gives it the focus and the keys typed
// reach it, as the window system delivers them to the main window.
TEST_F(ProgramRun, TheMainWindowTakesMouseAndKeysAfterALogonThatSubmitsItself)
{
    createClient();
    if (HasFatalFailure())
        return;
    startProgram();
    window->ParseCommandLine({QStringLiteral("Bedname=ADMIN"), QStringLiteral("Passwort=geheim")});
    deliver(WM_LOGON);
    deliver(WM_UPDATESYMBOLLEISTE);
    ASSERT_TRUE(session.Connected()) << messages.join(u'\n').toStdString();
    window->Menueclick(findMenuItemByCommand(window->menuBar(), QStringLiteral("TFProgramRun|ktnr=K100"), false));
    deliver(WM_RUNMENUITEM);
    ASSERT_EQ(openForms().size(), 1);

    auto* edit = new QLineEdit(openForms()[0]);
    edit->setGeometry(10, 10, 120, 24);
    edit->show();
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    QTest::mouseClick(handle, Qt::LeftButton, {}, edit->mapTo(window.get(), edit->rect().center()));
    EXPECT_EQ(window->focusWidget(), edit);
    for (const char c : {'+', '1', '0', '0', '0'})
        QTest::keyClick(handle, c);
    EXPECT_EQ(edit->text(), QStringLiteral("+1000"));
    window->close();
}

// The plug-ins of the built program lie beside its executable (<build>/app/plugins, as an installation has them):
// a menu command reaches the archive plug-in there, which files a document in the client's archive folder.
TEST_F(ProgramRun, AMenuCommandCallsTheArchivePlugInOfTheBuiltProgram)
{
    pluginFolder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../app/plugins"));
    ASSERT_TRUE(QFileInfo::exists(pluginFolder + QStringLiteral("/libzqArchiv.so"))) << pluginFolder.toStdString();
    const QString document = root.write(QStringLiteral("Rechnung.txt"), "Rechnung 4711");
    const QString archive = dataRoot + QStringLiteral("Mandanten/Muster/Archiv");
    createClient(QStringLiteral("140=1,Archivieren,\"zqArchiv.dll|Pfad=%1|Jahr=2024|LfdNr=0|FileName=%2|Betreff=Rechnung 4711\"\r\n")
                     .arg(archive, document));
    if (HasFatalFailure())
        return;
    startProgram();
    window->ParseCommandLine({QStringLiteral("Bedname=ADMIN"), QStringLiteral("Passwort=geheim")});
    deliver(WM_LOGON);
    ASSERT_TRUE(session.Connected()) << messages.join(u'\n').toStdString();

    QAction* item = findMenuItemByCommand(window->menuBar(), QStringLiteral("zqArchiv.dll"), true);
    ASSERT_NE(item, nullptr);
    window->Menueclick(item);
    deliver(WM_RUNMENUITEM);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    QStringList filed;
    for (const QFileInfo& year : QDir(archive).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QFileInfo& f : QDir(year.filePath()).entryInfoList(QDir::Files))
            filed << f.fileName();
    EXPECT_FALSE(filed.isEmpty()) << "nothing filed below " << archive.toStdString();
    window->close();
}

TEST_F(ProgramRun, CancellingTheLogonEndsTheProgram)
{
    prepare = [](TAnmeldung& dialog) { QMetaObject::invokeMethod(&dialog, "BT_AbbruchClick", Qt::QueuedConnection); };
    startProgram();
    window->ParseCommandLine({});
    deliver(WM_LOGON);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(session.Connected());
}

} // namespace

#include "ProgramRunTest.moc"
