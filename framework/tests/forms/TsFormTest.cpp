/*
 * Tests the life of a TsForm. It is built from its built-in design or from a mask file, with named
 * children bound to fields and event names bound to handlers. Further tests cover zoom scaling,
 * saving masks, FormInit after the first show, placement over the owner, Esc handling and modal
 * results. TFTestForm reads its design and handler switch from static members, so a test can
 * change them before create, and SetUp resets them. The fixture answers message requests from a
 * queue and logs executed commands so tests can check both.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/StreamReader.h"
#include "framework/forms/StreamWriter.h"
#include "framework/forms/TsForm.h"
#include "tests/TestSupport.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

using namespace vamo::forms;

namespace {

// A 400x300 client area with two edits and a button anchored right and bottom, whose OnClick names
// BT_OKClick.
const char* const kDesign = "object TFTestForm: TFTestForm\n"
                            "  Left = 100\n  Top = 50\n  ClientWidth = 400\n  ClientHeight = 300\n"
                            "  Caption = 'Test'\n  Font.Height = -11\n"
                            "  object ED_Name: TEdit\n    Left = 8\n    Top = 8\n    Width = 121\n    Height = 21\n"
                            "    TabOrder = 0\n  end\n"
                            "  object ED_Ort: TEdit\n    Left = 8\n    Top = 40\n    Width = 121\n    Height = 21\n"
                            "    TabOrder = 1\n  end\n"
                            "  object BT_OK: TButton\n    Left = 317\n    Top = 268\n    Width = 75\n    Height = 25\n"
                            "    Anchors = [akRight, akBottom]\n    Caption = 'OK'\n    TabOrder = 2\n    OnClick = BT_OKClick\n  end\n"
                            "end\n";

class TFTestForm : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;
    // Static so a test can swap the design before create; builtInDesign returns whatever it holds
    // at build time.
    inline static QByteArray design = kDesign;
    inline static bool withHandler = true;
    QPushButton* BT_OK = nullptr;
    QLineEdit* ED_Name = nullptr;
    int clicks = 0;
    int inits = 0;

    void FormInit() override
    {
        TsForm::FormInit();
        ++inits;
    }

protected:
    QByteArray builtInDesign() const override { return design; }
    void registerHandlers(HandlerTable& h) override
    {
        // Without the handler, the name BT_OKClick in the design cannot be resolved.
        if (withHandler)
            h.addNotify(QStringLiteral("BT_OKClick"), [this](QObject*) { ++clicks; });
    }
    // Fills the pointer fields from the components with these names. A name missing from the
    // design makes create fail.
    void bindFields(ComponentBinder& b) override { b.bind(BT_OK, QStringLiteral("BT_OK")).bind(ED_Name, QStringLiteral("ED_Name")); }
};

struct TsFormTest : ::testing::Test {
    std::vector<MessageRequest> messages;
    std::vector<int> answers; // given in order; mrNo once they run out
    QStringList commands;

    void SetUp() override
    {
        TFTestForm::design = kDesign;
        TFTestForm::withHandler = true;
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        BasisDefs().SetValue(QStringLiteral("MandPfad"), QString());
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            if (answers.empty())
                return int(mrNo);
            // Answers are taken from the front, so the first question gets the first answer.
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        BasisDefs().OnExecuteCommand = [this](const CommandRequest& r, QString&) {
            // Each executed command is logged as "Name Start Default".
            commands << QStringLiteral("%1 %2 %3").arg(r.Name, r.Start, r.Default);
        };
    }
    void TearDown() override
    {
        setMessageSeam({});
        BasisDefs().OnExecuteCommand = {};
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        TsForm::hooks() = {};
    }
};

TEST_F(TsFormTest, BuiltInDesignBindsFieldsAndHandlers)
{
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr));
    ASSERT_NE(form->BT_OK, nullptr);
    ASSERT_NE(form->ED_Name, nullptr);
    EXPECT_EQ(form->formKey(), "TFTestForm");
    EXPECT_TRUE(form->maskFile().isEmpty());
    form->BT_OK->click();
    EXPECT_EQ(form->clicks, 1);
    // Without the setting the form is not zoomed and its Zoom becomes 0.
    EXPECT_EQ(form->Zoom, 0);
    EXPECT_EQ(form->size(), QSize(400, 300));
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_EQ(form->Recht, 0);
    // formRecht of a child follows the form's Recht, as the change to 3 shows.
    EXPECT_EQ(formRecht(form->ED_Name), 0);
    form->Recht = 3;
    EXPECT_EQ(formRecht(form->ED_Name), 3);
}

TEST_F(TsFormTest, MissingNamesOfTheBuiltInDesignAreErrors)
{
    TFTestForm::withHandler = false;
    try {
        TsForm::create<TFTestForm>(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EVamo& e) {
        // The error names the component property and the unresolved handler name.
        EXPECT_TRUE(e.text().contains(QLatin1String("BT_OK.OnClick = BT_OKClick"))) << e.text().toStdString();
    }
    TFTestForm::withHandler = true;
    // Renaming ED_Name in the design leaves the ED_Name binding without a component, so create
    // throws.
    TFTestForm::design = QByteArray(kDesign).replace("ED_Name", "ED_Vorname");
    EXPECT_THROW(TsForm::create<TFTestForm>(nullptr), EVamo);
}

TEST_F(TsFormTest, ZoomSettingScalesTheForm)
{
    BasisDefs().SetValue(QStringLiteral("Zoom"), QStringLiteral("125"));
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr));
    EXPECT_EQ(form->Zoom, 125);
    // 125% of 400x300 is 500x375. ED_Name 8,8,121,21 becomes 10,10,151,26 (121×1.25 = 151.25 and
    // 21×1.25 = 26.25, rounded down). BT_OK 317,268,75,25 becomes 396,335,94,31 (75×1.25 = 93.75
    // rounds to 94).
    EXPECT_EQ(form->size(), QSize(500, 375));
    EXPECT_EQ(form->ED_Name->geometry(), QRect(10, 10, 151, 26));
    EXPECT_EQ(form->BT_OK->geometry(), QRect(396, 335, 94, 31));
    // Both commands carry the new zoom 125 and the design zoom 100.
    EXPECT_EQ(commands, QStringList({"BeforeScaleForm 125 100", "AfterScaleForm 125 100"}));
}

TEST_F(TsFormTest, MaskReplacesTheBuiltInDesign)
{
    vamo::test::TempDir dir;
    // The mask adds a Version property and gives ED_Name an unknown property Glitzer.
    const QString mask = dir.write(QStringLiteral("KST.txt"),
                                   QByteArray(kDesign)
                                       .replace("Caption = 'Test'", "Version = '2.1'\n  Caption = 'Aus der Maske'")
                                       .replace("    TabOrder = 0\n", "    TabOrder = 0\n    Glitzer = 1\n"));
    // The mask is named without extension, and the resolved maskFile is the KST.txt that was
    // written.
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr, dir.file(QStringLiteral("KST"))));
    EXPECT_EQ(form->windowTitle(), "Aus der Maske");
    EXPECT_EQ(form->Version, "2.1");
    EXPECT_EQ(form->maskFile(), mask);
    ASSERT_EQ(messages.size(), 1u); // the reader question for the unknown property, answered "go on"
    EXPECT_EQ(messages[0].caption, "READER");
    EXPECT_TRUE(messages[0].text.contains(QLatin1String("Glitzer")));
}

TEST_F(TsFormTest, MissingOrFaultyMaskFallsBackToTheBuiltInDesign)
{
    // Collects the action error texts of this test; two are expected, one for each faulty-mask
    // question below.
    const vamo::test::ExpectedActionErrors expectedFailures;
    vamo::test::TempDir dir;
    // A missing mask file gives message SFORM_365 and the built-in design.
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr, dir.file(QStringLiteral("Fehlt"))));
    EXPECT_EQ(form->windowTitle(), "Test");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, "SFORM_365");

    messages.clear();
    // The misspelt keyword breaks the mask. Answering Yes falls back to the built-in design with
    // no leftovers of the partial build and no mask file.
    dir.write(QStringLiteral("Kaputt.txt"), QByteArray(kDesign).replace("  object ED_Ort", "  objekt ED_Ort"));
    answers = {mrYes};
    form.reset(TsForm::create<TFTestForm>(nullptr, dir.file(QStringLiteral("Kaputt.txt"))));
    EXPECT_EQ(form->windowTitle(), "Test");
    EXPECT_EQ(form->findChildren<QPushButton*>().size(), 1); // nothing of the faulty mask is left
    EXPECT_TRUE(form->maskFile().isEmpty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, "SFORM_440");

    answers = {mrNo};
    // Answering No to the same question makes create throw.
    EXPECT_THROW(TsForm::create<TFTestForm>(nullptr, dir.file(QStringLiteral("Kaputt.txt"))), EVamo);
    EXPECT_EQ(expectedFailures.texts().size(), 2);
}

TEST_F(TsFormTest, MaskInTheClientFolderWins)
{
    vamo::test::TempDir client;
    QDir(client.path()).mkpath(QStringLiteral("Masken"));
    const QString file = client.write(QStringLiteral("Masken/kst.TXT"), kDesign);
    BasisDefs().SetValue(QStringLiteral("MandPfad"), client.path());
    // The file name in the client Masken folder is matched regardless of case. An absolute path is
    // returned unchanged.
    EXPECT_EQ(TsForm::ResolveMaskFile(QStringLiteral("KST")), file);
    EXPECT_EQ(TsForm::ResolveMaskFile(QStringLiteral("/abs/Maske.dat")), "/abs/Maske.dat");
}

TEST_F(TsFormTest, SaveMaskWritesTheDesignAndTellsTheShell)
{
    vamo::test::TempDir dir;
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr));
    int changed = 0;
    TsForm* lastChanged = nullptr;
    TsForm::hooks().MaskChangedHook = [&](TsForm* f) {
        lastChanged = f;
        ++changed;
    };
    // A TsForm child embedded in the form must not be written into the mask.
    auto* embedded = new TsForm(form.get());
    const QString file = dir.file(QStringLiteral("Neu.txt"));
    ASSERT_TRUE(form->SaveMask(file));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(lastChanged, form.get());
    EXPECT_EQ(form->maskFile(), file);
    EXPECT_TRUE(form->findChildren<TsForm*>().isEmpty()); // embedded forms are no part of a mask
    (void)embedded;

    const StreamObject written = readStreamBytes(vamo::test::readAll(file));
    // The saved mask has Position poScreenCenter while the form itself keeps poDesigned. Visible
    // and FormStyle are left out for an ordinary form.
    EXPECT_EQ(written.find(QStringLiteral("Position"))->value.identName(), "poScreenCenter");
    EXPECT_EQ(written.find(QStringLiteral("Visible")), nullptr);
    EXPECT_EQ(written.find(QStringLiteral("FormStyle")), nullptr);
    ASSERT_EQ(written.children.size(), 3u);
    EXPECT_EQ(written.children[2].find(QStringLiteral("OnClick"))->value.identName(), "BT_OKClick");
    EXPECT_EQ(storedIdent(form.get(), QStringLiteral("Position")), "poDesigned");

    // The mask builds the same form again.
    std::unique_ptr<TFTestForm> again(TsForm::create<TFTestForm>(nullptr, file));
    const QString file2 = dir.file(QStringLiteral("Wieder.txt"));
    ASSERT_TRUE(again->SaveMask(file2));
    // A form built from the mask saves byte-identical text.
    EXPECT_EQ(vamo::test::readAll(file2), vamo::test::readAll(file));

    // An MDI parent form keeps its style and visibility in the mask.
    setComponentProperty(form.get(), QStringLiteral("FormStyle"), StreamValue::ident(QStringLiteral("fsMDIForm")));
    ASSERT_TRUE(form->SaveMask(file));
    const StreamObject mdi = readStreamBytes(vamo::test::readAll(file));
    ASSERT_NE(mdi.find(QStringLiteral("FormStyle")), nullptr);
    EXPECT_EQ(mdi.find(QStringLiteral("FormStyle"))->value.identName(), "fsMDIForm");
}

TEST_F(TsFormTest, FormInitRunsOnceAfterTheFirstShow)
{
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr));
    QStringList order;
    TsForm::hooks().FormShowHook = [&](TsForm*) { order << QStringLiteral("show hook"); };
    form->show();
    EXPECT_EQ(form->inits, 0); // posted, not yet run
    // Only the posted WM_FORMINIT for this form is delivered, which runs FormInit.
    QCoreApplication::sendPostedEvents(form.get(), WM_FORMINIT);
    EXPECT_EQ(form->inits, 1);
    form->hide();
    form->show();
    QCoreApplication::sendPostedEvents(form.get(), WM_FORMINIT);
    EXPECT_EQ(form->inits, 1);
    // The show hook runs only on the first show, like FormInit.
    EXPECT_EQ(order, QStringList({"show hook"}));
}

// A window opened over the main window: one whose design leaves it at the origin opens centred on the main
// window, a designed place is kept, and a stored place (the show hook) wins.
TEST_F(TsFormTest, AWindowNobodyPlacedOpensCentredOnItsOwnersWindow)
{
    QWidget main;
    main.setGeometry(100, 80, 600, 450);
    main.show();
    const QByteArray designed = TFTestForm::design;
    // The guard restores the design and clears the hook even when an assertion leaves the test
    // early.
    auto restore = qScopeGuard([designed] {
        TFTestForm::design = designed;
        TsForm::hooks().FormShowHook = nullptr;
    });
    struct Case {
        const char* left;
        const char* top;
        std::optional<QPoint> stored;
        bool centred;
        QPoint at;
    };
    for (const Case& c : {Case{"0", "0", std::nullopt, true, {}}, Case{"100", "50", std::nullopt, false, {100, 50}},
                          Case{"0", "0", QPoint(30, 40), false, {30, 40}}}) {
        TFTestForm::design = QByteArray(kDesign).replace("Left = 100\n  Top = 50", QByteArray("Left = ") + c.left + "\n  Top = " + c.top);
        // c is captured by reference; it lives until the end of the loop body, where the form is
        // destroyed.
        TsForm::hooks().FormShowHook = [&c](TsForm* f) {
            if (c.stored)
                f->move(*c.stored);
        };
        std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(&main));
        // The Window flag makes the child a top-level window, so it is placed over main instead of
        // inside it.
        form->setWindowFlag(Qt::Window);
        form->show();
        // Up to the few pixels of the window frame.
        const auto near = [](const QPoint& a, const QPoint& b) { return (a - b).manhattanLength() <= 6; };
        if (c.centred)
            EXPECT_TRUE(near(form->geometry().center(), main.frameGeometry().center())) << c.left;
        else
            EXPECT_TRUE(near(form->geometry().topLeft(), c.at)) << c.left;
    }
}

TEST_F(TsFormTest, EscMovesToTheFirstTabStopThenCloses)
{
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr));
    bool closed = false;
    QObject::connect(form.get(), &TsForm::closed, [&] { closed = true; });
    form->show();
    QApplication::setActiveWindow(form.get());
    auto* ort = qobject_cast<QWidget*>(findComponent(form.get(), QStringLiteral("ED_Ort")));
    ort->setFocus();
    ASSERT_TRUE(ort->hasFocus());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The first Esc only moves focus to ED_Name, which has TabOrder 0.
    QApplication::sendEvent(ort, &esc);
    EXPECT_TRUE(form->ED_Name->hasFocus());
    EXPECT_FALSE(closed);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form->ED_Name, &again);
    // The close from the second Esc is seen only after pending events are processed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(closed);
}

TEST_F(TsFormTest, ModalFormsGiveTheirReturnValue)
{
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr));
    QObject::connect(form->BT_OK, &QPushButton::clicked, form.get(), [f = form.get()] {
        f->ReturnValue = QStringLiteral("KTNR=100");
        f->close();
    });
    // The queued click runs inside ShowModal's event loop. Its handler sets ReturnValue and closes
    // the form, which ends ShowModal.
    QMetaObject::invokeMethod(form->BT_OK, &QPushButton::click, Qt::QueuedConnection);
    EXPECT_EQ(form->ShowModal(), "KTNR=100");
    EXPECT_TRUE(form->modal);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(TsFormTest, ModalResultTellsHowTheFormClosed)
{
    // A button with a stored ModalResult closes the modal form with it; a plain close gives mrCancel.
    TFTestForm::design = "object TFTestForm: TFTestForm\n  object BT_OK: TButton\n    ModalResult = 1\n  end\n"
                         "  object ED_Name: TEdit\n  end\nend\n";
    TFTestForm::withHandler = false;
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr));
    QMetaObject::invokeMethod(form->BT_OK, &QPushButton::click, Qt::QueuedConnection);
    form->ShowModal();
    // The button's stored ModalResult 1 closes the modal run.
    EXPECT_EQ(form->ModalResult(), 1);
    EXPECT_FALSE(form->isVisible());

    QTimer::singleShot(0, form.get(), [f = form.get()] { f->close(); });
    form->ShowModal();
    // A plain close gives 2.
    EXPECT_EQ(form->ModalResult(), 2);

    // Set by name, as the navigation bar of a lookup list does.
    QTimer::singleShot(0, form.get(), [f = form.get()] { f->setProperty("ModalResult", 7); });
    form->ShowModal();
    EXPECT_EQ(form->ModalResult(), 7);
    // Outside a modal run it is only stored.
    form->show();
    // Outside a modal run, SetModalResult leaves the form open.
    form->SetModalResult(1);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(TsFormTest, EscClosesAFormWithoutTabStops)
{
    // The button has TabStop False and the edit is disabled, so there is no tab stop to move to
    // and the first Esc closes the form.
    TFTestForm::design = "object TFTestForm: TFTestForm\n  object BT_OK: TButton\n    TabStop = False\n    OnClick = BT_OKClick\n  end\n"
                         "  object ED_Name: TEdit\n    Enabled = False\n  end\nend\n";
    std::unique_ptr<TFTestForm> form(TsForm::create<TFTestForm>(nullptr));
    bool closed = false;
    QObject::connect(form.get(), &TsForm::closed, [&] { closed = true; });
    form->show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &esc);
    EXPECT_TRUE(closed);
}

TEST_F(TsFormTest, DestroyHookRunsFirst)
{
    QString seen;
    // The hook still sees the title "Test" when it runs during delete.
    TsForm::hooks().FormDestroyHook = [&](TsForm* f) { seen = f->windowTitle(); };
    delete TsForm::create<TFTestForm>(nullptr);
    EXPECT_EQ(seen, "Test");
}

} // namespace

#include "TsFormTest.moc"
