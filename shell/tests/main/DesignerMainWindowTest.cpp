/*
 * Runs the main window with one small registered form and checks how the form designer is switched
 * on and off: from the form's system menu, by design mode events, through the object inspector,
 * and when the form or all children close, including a request that arrives after its form is
 * gone. A database-backed fixture then designs, moves and saves a mask and checks the written file
 * and the group's menu entry. The form's design command is posted to the window as WM_DESIGNMODE,
 * and deliver() flushes those events so the switch happens at a known point. Messages are recorded
 * and answered OK, and the save dialog seam returns the fixture's saveAs path.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/designer/FormDesigner.h"
#include "framework/designer/inspector/ObjectInspector.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/SystemMenu.h"
#include "framework/forms/TsForm.h"
#include "shell/main/FormRegistry.h"
#include "shell/main/TFHaupt.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QMenu>
#include <gtest/gtest.h>

using namespace vamo::shell;
using namespace vamo::forms;
using vamo::designer::FormDesigner;

namespace {

class TFDesignMain : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;

protected:
    QByteArray builtInDesign() const override
    {
        // A 400x300 form with one panel PN_Box at 200,100, so the designer and inspector see
        // exactly two components.
        return "object TFDesignMain: TFDesignMain\n  ClientWidth = 400\n  ClientHeight = 300\n  Caption = 'Design'\n"
               "  object PN_Box: TPanel\n    Left = 200\n    Top = 100\n    Width = 160\n    Height = 120\n"
               "    TabOrder = 0\n  end\n"
               "end\n";
    }
};

QList<int> commandsOf(QMenu* menu)
{
    // Collects the command ids stored in the data of non-separator actions; a null menu gives an
    // empty list.
    QList<int> out;
    if (menu)
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                out << a->data().toInt();
    return out;
}

// The main window with one registered form opened as an MDI child.
struct DesignerMainWindow : ::testing::Test {
    vamo::test::TempDir dir;
    FormRegistry registry;
    std::unique_ptr<TFHaupt> window;
    std::vector<MessageRequest> messages;
    QString saveAs;

    // Base fixture passes no database; the Db fixture overrides this so its client database
    // reaches MainWindowSetup when SetUp builds the window.
    virtual TsDatabase* database() { return nullptr; }

    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        // Settings are reset before the window is built so each test starts alike; TearDown clears
        // Designer and CanLoadSprache again.
        defs.SetValue(QStringLiteral("Designer"), QString());
        defs.SetValue(QStringLiteral("Zoom"), QString());
        defs.SetValue(QStringLiteral("Designmodus"), QString());
        defs.SetValue(QStringLiteral("CanLoadSprache"), QStringLiteral("0"));
        registry.add(QStringLiteral("TFDesignMain"), [](QWidget* owner, const QString& mask) {
            return TsForm::create<TFDesignMain>(owner, mask);
        });
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return int(mrOk);
        });
        MainWindowSetup s;
        s.forms = &registry;
        s.database = database();
        s.dataRoot = dir.file(QStringLiteral("root"));
        s.pluginFolder = dir.file(QStringLiteral("plugins"));
        s.settingsFile = dir.file(QStringLiteral("vamo.ini"));
        window = std::make_unique<TFHaupt>(s);
        window->resize(1000, 800);
        window->show();
        // The system menu seams point at this window and answer save dialogs with saveAs; TearDown
        // resets them.
        systemMenuSeams().mainWindow = [this] { return window.get(); };
        systemMenuSeams().saveFileName = [this](QWidget*, const SaveDialogRequest&) { return saveAs; };
    }
    void TearDown() override
    {
        // The window is destroyed before the seams and message seam are cleared.
        window.reset();
        systemMenuSeams() = {};
        setMessageSeam({});
        BasisDefs().SetValue(QStringLiteral("Designer"), QString());
        BasisDefs().SetValue(QStringLiteral("CanLoadSprache"), QString());
    }
    TsForm* open()
    {
        FormOpenRequest r;
        r.className = QStringLiteral("TFDesignMain");
        window->formOpener().openForm(r);
        QApplication::processEvents();
        QMdiSubWindow* sub = window->mdiArea()->activeSubWindow();
        // Returns the form in the active MDI sub window after events are processed, or null if
        // none is active.
        return sub ? qobject_cast<TsForm*>(sub->widget()) : nullptr;
    }
    // Flushes only WM_DESIGNMODE events posted to the window, which is how a form's scDesign
    // command reaches it.
    void deliver() { QCoreApplication::sendPostedEvents(window.get(), WM_DESIGNMODE); }
    FormDesigner* designer() { return window->formDesigner(); }
};

TEST_F(DesignerMainWindow, TheFormsDesignEntrySwitchesTheDesignerOnAndOff)
{
    TsForm* form = open();
    ASSERT_NE(form, nullptr);
    form->BuildSystemMenu();
    EXPECT_TRUE(commandsOf(form->systemMenu()).contains(scDesign));
    // The designer is made on the first design request; before it none exists.
    EXPECT_EQ(designer(), nullptr);

    form->SystemCommand(scDesign);
    deliver();
    ASSERT_NE(designer(), nullptr);
    EXPECT_TRUE(designer()->active());
    EXPECT_EQ(designer()->designedControl(), form);
    EXPECT_TRUE(commandsOf(form->systemMenu()).isEmpty()); // the form's own entries are gone meanwhile
    FormDesigner* first = designer();

    // Sent directly with 1 and no form, the event switches designing off at once; sent with 0 and
    // a form, it switches designing on.
    DesignModeEvent off(1, nullptr);
    QCoreApplication::sendEvent(window.get(), &off);
    EXPECT_FALSE(designer()->active());
    EXPECT_TRUE(commandsOf(form->systemMenu()).contains(scDesign));

    // Once more: the same designer.
    form->SystemCommand(scDesign);
    deliver();
    // A second switch-on reuses the designer made the first time.
    EXPECT_EQ(designer(), first);
    EXPECT_TRUE(designer()->active());
}

// The designer and the inspector together: switching on shows the inspector filled with the form's components and
// makes its menu the designer's; a palette drop onto the panel creates a uniquely named control inside it;
// closing the inspector ends designing.
TEST_F(DesignerMainWindow, TheInspectorServesTheDesigner)
{
    TsForm* form = open();
    ASSERT_NE(form, nullptr);
    form->SystemCommand(scDesign);
    deliver();
    vamo::designer::TObjectinspector* inspector = window->objectInspector();
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(inspector->isVisible());
    EXPECT_EQ(inspector->designer(), designer());
    EXPECT_EQ(inspector->DesignForm(), form);
    QStringList entries;
    for (int i = 0; i < inspector->ComboBox1->count(); ++i)
        entries << inspector->ComboBox1->itemText(i);
    // Components are listed as "name: class", the panel before the form.
    EXPECT_EQ(entries, (QStringList{"PN_Box: TPanel", "TFDesignMain: TFDesignMain"}));

    auto* panel = form->findChild<QWidget*>(QStringLiteral("PN_Box"));
    ASSERT_NE(panel, nullptr);
    QObject* first = inspector->CreateComponentAt(QStringLiteral("TsEdit"), panel, 16, 24);
    QObject* second = inspector->CreateComponentAt(QStringLiteral("TsEdit"), panel, 16, 56);
    ASSERT_TRUE(first && second);
    // Names come from the class without its leading T plus a counter, so two TsEdits become sEdit1
    // and sEdit2.
    EXPECT_EQ(first->objectName(), "sEdit1");
    EXPECT_EQ(second->objectName(), "sEdit2");
    EXPECT_EQ(qobject_cast<QWidget*>(second)->parentWidget(), panel);

    inspector->close();
    QApplication::processEvents();
    // Ending the design after the inspector closes is posted too, so deliver() is needed before
    // checking; the form stays visible.
    deliver();
    EXPECT_FALSE(designer()->active());
    EXPECT_FALSE(inspector->isVisible());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(DesignerMainWindow, NothingIsDesignedWhileTheSettingDesignerIsZero)
{
    TsForm* form = open();
    ASSERT_NE(form, nullptr);
    // With Designer set to "0" a switch-on event is refused; the designer may not even exist.
    BasisDefs().SetValue(QStringLiteral("Designer"), QStringLiteral("0"));
    DesignModeEvent on(0, form);
    QCoreApplication::sendEvent(window.get(), &on);
    EXPECT_TRUE(designer() == nullptr || !designer()->active());
}

TEST_F(DesignerMainWindow, ClosingTheDesignedFormEndsDesigningThenClosesIt)
{
    TsForm* form = open();
    ASSERT_NE(form, nullptr);
    QPointer<QMdiSubWindow> sub = window->mdiArea()->activeSubWindow();
    DesignModeEvent on(0, form);
    QCoreApplication::sendEvent(window.get(), &on);
    ASSERT_TRUE(designer()->active());

    // The first close while designing only ends designing; the sub window stays open and visible.
    sub->close();
    QApplication::processEvents();
    EXPECT_FALSE(designer()->active());
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->isVisible());
    EXPECT_TRUE(commandsOf(form->systemMenu()).contains(scDesign)); // the system menu is back

    // The second close really closes; after deferred deletes the sub window is either gone or
    // hidden.
    sub->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!sub || !sub->isVisible());
}

TEST_F(DesignerMainWindow, ClosingAllChildrenIsNotHeldUpByTheDesigner)
{
    TsForm* form = open();
    ASSERT_NE(form, nullptr);
    DesignModeEvent on(0, form);
    QCoreApplication::sendEvent(window.get(), &on);
    ASSERT_TRUE(designer()->active());
    // CloseAllChildren succeeds while designing, ends designing, and after deferred deletes no sub
    // window is left.
    EXPECT_TRUE(window->CloseAllChildren());
    EXPECT_FALSE(designer()->active());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());
}

TEST_F(DesignerMainWindow, AFormClosedBeforeTheMessageArrivesIsNotDesigned)
{
    TsForm* form = open();
    ASSERT_NE(form, nullptr);
    QPointer<TsForm> guard = form;
    // The command is only posted; the form is closed and deleted before it is delivered, so
    // delivery must not design a destroyed form.
    form->SystemCommand(scDesign); // posted
    window->mdiArea()->activeSubWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
    deliver();
    EXPECT_TRUE(designer() == nullptr || !designer()->active());
}

struct DesignerMainWindowDb : DesignerMainWindow {
    vamo::test::ClientDb client;

    TsDatabase* database() override { return &client.db(); }
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        // The program, group and ExePath (the temp folder) are set and group settings cleared, and
        // the MENUES row for VAMO/ADMIN exists before the window is built; saving writes that
        // row's MASKEN.
        defs.SetValue(QStringLiteral("Progname"), QStringLiteral("VAMO"));
        defs.SetValue(QStringLiteral("Gruppe"), QStringLiteral("ADMIN"));
        defs.SetValue(QStringLiteral("ExePath"), dir.path());
        defs.List(QStringLiteral("GruppeEinstellung")).clear();
        client.exec(QStringLiteral("insert into MENUES (PROGRAMM, GRUPPE) values ('VAMO', 'ADMIN')"));
        DesignerMainWindow::SetUp();
    }
};

// Design a form from its system menu, add a label with two lines and move it, save the mask: the file holds
// the label at its new place and the group's masks name the file.
TEST_F(DesignerMainWindowDb, DesignAddMoveAndSaveTheMask)
{
    // The Masken folder must exist for the save to write its file.
    QDir().mkpath(dir.file(QStringLiteral("Masken")));
    TsForm* form = open();
    ASSERT_NE(form, nullptr);
    form->SystemCommand(scDesign);
    deliver();
    ASSERT_TRUE(designer() && designer()->active());

    // What the inspector's palette drop does: a TLabel in the panel, through the model.
    QWidget* panel = qobject_cast<QWidget*>(findComponent(form, QStringLiteral("PN_Box")));
    // The TLabel is made as a palette drop makes it: created in the panel, given component state,
    // named, placed at 8,8, captioned through the property model, then reported with changed().
    const ClassInfo* cls = componentClasses().find(QStringLiteral("TLabel"));
    auto* label = static_cast<QWidget*>(cls->create(panel));
    attachComponentState(label, *cls, panel);
    label->setObjectName(QStringLiteral("Label1"));
    vamo::designer::setDesignedBounds(label, QRect(8, 8, 90, 30));
    setComponentProperty(label, QStringLiteral("Caption"), StreamValue(QStringLiteral("Erste Zeile\r\nZweite Zeile")));
    label->show();
    designer()->changed();
    // Moved by the designer: Ctrl+Right and Ctrl+Down move by the grid step.
    designer()->addSelection(label);
    // Ctrl+arrow keys go to the designer's glass overlay and move the selection by the grid step;
    // from 8,8 to 16,16 means a step of 8 here.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    QCoreApplication::sendEvent(designer()->glass(), &right);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
    QCoreApplication::sendEvent(designer()->glass(), &down);
    EXPECT_EQ(label->pos(), QPoint(16, 16));

    saveAs = dir.file(QStringLiteral("Masken/DesignMain.txt"));
    // The save command ends designing first, then writes the file named by the saveFileName seam.
    form->SystemCommand(scSaveMask);
    EXPECT_FALSE(designer()->active()); // saving ends designing first
    EXPECT_TRUE(messages.empty());
    const StreamObject mask = readStreamBytes(vamo::test::readAll(saveAs));
    // The saved mask holds the form, its one panel, and inside that only Label1.
    ASSERT_EQ(mask.children.size(), 1u);
    ASSERT_EQ(mask.children[0].children.size(), 1u);
    const StreamObject& saved = mask.children[0].children[0];
    EXPECT_EQ(saved.name, QStringLiteral("Label1"));
    EXPECT_EQ(saved.find(QStringLiteral("Left"))->value.toInt(), 16);
    EXPECT_EQ(saved.find(QStringLiteral("Top"))->value.toInt(), 16);
    EXPECT_EQ(saved.find(QStringLiteral("Caption"))->value.toString(), QStringLiteral("Erste Zeile\r\nZweite Zeile"));
    // The group's MASKEN gains a CRLF-ended class=path line with the path written relative to
    // ExePath, while GetMaske gives back the full saved path.
    EXPECT_EQ(client.value(QStringLiteral("select MASKEN from MENUES where GRUPPE = 'ADMIN'")).toString(),
              QStringLiteral("TFDesignMain=ExePath\\DesignMain.txt\r\n"));
    EXPECT_EQ(window->GetMaske(QStringLiteral("TFDesignMain")), saveAs);
}

} // namespace

#include "DesignerMainWindowTest.moc"
