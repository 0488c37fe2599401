/*
 * Tests the system menu of TsForm. Free helpers are checked for the label of the save entry, the
 * print rectangle and the file filter; the other tests check menu entries and commands on a real
 * form. The fixture points ExePath and MandPfad at a temporary folder with Masken subfolders. It
 * replaces the message, save-dialog, print and main-window seams with lambdas that record each
 * request and return prepared answers, so commands run without dialogs or a printer. TearDown
 * clears every seam and hook and resets the settings so later tests start clean.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/forms/SystemMenu.h"
#include "framework/forms/TsForm.h"
#include "tests/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <gtest/gtest.h>

using namespace vamo::forms;

namespace {

// Built from its built-in design; inits counts FormInit calls so tests can see when and how often
// initialisation runs.
class TFMenuForm : public TsForm {
    Q_OBJECT
public:
    using TsForm::TsForm;
    int inits = 0;
    void FormInit() override
    {
        TsForm::FormInit();
        ++inits;
    }

protected:
    QByteArray builtInDesign() const override
    {
        return "object FMenu: TFMenuForm\n  ClientWidth = 200\n  ClientHeight = 100\n  Caption = 'Men\xFC'\n"
               "  object ED_A: TEdit\n    Left = 8\n    Top = 8\n    TabOrder = 0\n  end\nend\n";
    }
};

// Receives WM_DESIGNMODE as the main window.
class MainWindowStub : public QWidget {
public:
    // The wParam and form of each WM_DESIGNMODE event, in the order they arrived.
    std::vector<std::pair<int, TsForm*>> received;
    bool event(QEvent* e) override
    {
        if (e->type() == WM_DESIGNMODE) {
            auto* d = static_cast<DesignModeEvent*>(e);
            received.emplace_back(d->wParam, d->form);
            // The event is accepted here and never reaches QWidget::event.
            return true;
        }
        return QWidget::event(e);
    }
};

struct SystemMenuTest : ::testing::Test {
    vamo::test::TempDir dir;
    QString savedExe;
    std::vector<MessageRequest> messages;
    // Returned by the message seam for every question; tests change it to steer the confirmation.
    int answer = mrYes;
    std::vector<SaveDialogRequest> dialogs;
    // Returned by the save-dialog seam as the chosen file.
    QString chosenFile;
    std::vector<QImage> printed;
    MainWindowStub main;
    int maskChanges = 0;

    void SetUp() override
    {
        // ExePath is saved so TearDown can restore it; the other settings are simply cleared
        // afterwards.
        savedExe = BasisDefs().GetValue(QStringLiteral("ExePath"));
        BasisDefs().SetValue(QStringLiteral("ExePath"), dir.path() + QLatin1Char('/'));
        BasisDefs().SetValue(QStringLiteral("MandPfad"), dir.path() + QStringLiteral("/Mandant/"));
        BasisDefs().SetValue(QStringLiteral("Zoom"), QStringLiteral("100"));
        BasisDefs().SetValue(QStringLiteral("Designer"), QString());
        BasisDefs().SetValue(QStringLiteral("Designmodus"), QString());
        // Both the client mask folder and the program mask folder must exist so masks can be
        // written into either.
        QDir(dir.path()).mkpath(QStringLiteral("Mandant/Masken"));
        QDir(dir.path()).mkpath(QStringLiteral("Masken"));
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return answer;
        });
        systemMenuSeams().saveFileName = [this](QWidget*, const SaveDialogRequest& r) {
            dialogs.push_back(r);
            return chosenFile;
        };
        systemMenuSeams().printImage = [this](QWidget*, const QImage& image) { printed.push_back(image); };
        // Commands look up the main window through this seam, so WM_DESIGNMODE events land in the
        // stub.
        systemMenuSeams().mainWindow = [this] { return &main; };
        TsForm::hooks().MaskChangedHook = [this](TsForm*) { ++maskChanges; };
    }
    void TearDown() override
    {
        setMessageSeam({});
        // Resetting to default-constructed values drops the lambdas that capture this before the
        // fixture is destroyed.
        systemMenuSeams() = {};
        TsForm::hooks() = {};
        BasisDefs().SetValue(QStringLiteral("ExePath"), savedExe);
        BasisDefs().SetValue(QStringLiteral("MandPfad"), QString());
        BasisDefs().SetValue(QStringLiteral("Zoom"), QString());
        BasisDefs().SetValue(QStringLiteral("Designer"), QString());
        BasisDefs().SetValue(QStringLiteral("Designmodus"), QString());
    }

    // Renders separators as "-" and other actions as "<data> <text>", where data is the command
    // number.
    static QStringList entries(TsForm& form)
    {
        QStringList out;
        for (QAction* a : form.systemMenu()->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : QStringLiteral("%1 %2").arg(a->data().toInt()).arg(a->text()));
        return out;
    }
};

TEST(SystemMenuParts, SaveEntryNamesTheMask)
{
    struct Case {
        QString mask;
        QString expected;
    } cases[] = {
        {"", ""},
        {"/prog/Masken/KST.txt", " \"KST\""},
        {"/prog/masken/KST.txt", " \"KST\""},
        {"/client/Masken/KST.txt", " \"KST-DB\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saveMaskArgument(c.mask, QStringLiteral("/prog/Masken")), c.expected) << c.mask.toStdString();
}

TEST(SystemMenuParts, PrintTargetScalesThenShrinksToThePage)
{
    struct Case {
        QSize image;
        int screen, printer;
        QSize page;
        QRect expected;
    } cases[] = {
        {{400, 300}, 96, 600, {5000, 7000}, {0, 0, 2500, 1875}},
        {{960, 480}, 96, 600, {3000, 7000}, {0, 0, 3000, 1500}}, // wider than the page
        {{480, 960}, 96, 600, {5000, 3000}, {0, 0, 1500, 3000}}, // taller than the page
        {{100, 100}, 96, 96, {1000, 1000}, {0, 0, 100, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printTarget(c.image, c.screen, c.printer, c.page), c.expected);
    // Only the part before '|' is kept as the Qt filter.
    EXPECT_EQ(vamo::forms::qtFileFilter(QStringLiteral("Maskendateien(*.txt)|*.txt")), "Maskendateien(*.txt)");
}

TEST_F(SystemMenuTest, EntriesDependOnDesignerAndMask)
{
    std::unique_ptr<TFMenuForm> form(TsForm::create<TFMenuForm>(nullptr));
    form->BuildSystemMenu();
    // Without a mask file there is no standard-mask entry, and the save entry names no mask.
    EXPECT_EQ(entries(*form), QStringList({"-", "1 Bildschirm ausdrucken", "2 Bildschirm designen", "-",
                                           "3 Bildschirm speichern", "4 Fremdsprache speichern"}));
    const QString mask = dir.path() + QStringLiteral("/Mandant/Masken/KST.txt");
    // Saving a mask and taking the standard mask bring the menu up to date themselves.
    form->SaveMask(mask);
    EXPECT_EQ(entries(*form), QStringList({"-", "1 Bildschirm ausdrucken", "2 Bildschirm designen", "-",
                                           "3 Bildschirm \"KST-DB\" speichern", "4 Fremdsprache speichern", "-",
                                           "5 Standardmaske laden"}));
    form->UseStandardMask();
    EXPECT_EQ(entries(*form), QStringList({"-", "1 Bildschirm ausdrucken", "2 Bildschirm designen", "-",
                                           "3 Bildschirm speichern", "4 Fremdsprache speichern"}));
    form->SaveMask(mask);
    // Designer "0" removes the design, save and standard-mask entries even though a mask is set;
    // printing and saving the language file stay.
    BasisDefs().SetValue(QStringLiteral("Designer"), QStringLiteral("0"));
    form->BuildSystemMenu();
    EXPECT_EQ(entries(*form), QStringList({"-", "1 Bildschirm ausdrucken", "-", "4 Fremdsprache speichern"}));
}

TEST_F(SystemMenuTest, SavingAMaskAsksForTheFileAndIsGatedByDesigner)
{
    std::unique_ptr<TFMenuForm> form(TsForm::create<TFMenuForm>(nullptr));
    chosenFile = dir.path() + QStringLiteral("/Mandant/Masken/MENU.txt");

    // With Designer "0" the save command neither asks for a file nor writes one.
    BasisDefs().SetValue(QStringLiteral("Designer"), QStringLiteral("0"));
    form->SystemCommand(scSaveMask);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(QFile::exists(chosenFile));

    BasisDefs().SetValue(QStringLiteral("Designer"), QStringLiteral("1"));
    form->SystemCommand(scSaveMask);
    ASSERT_EQ(dialogs.size(), 1u);
    // The dialog proposes the client mask folder and the form's class name with the txt suffix.
    EXPECT_EQ(dialogs[0].folder, dir.path() + QStringLiteral("/Mandant/Masken/"));
    EXPECT_EQ(dialogs[0].proposedName, "TFMenuForm.txt");
    EXPECT_EQ(dialogs[0].defaultSuffix, "txt");
    EXPECT_TRUE(QFile::exists(chosenFile));
    EXPECT_EQ(form->maskFile(), chosenFile);
    // Saving notifies MaskChangedHook exactly once.
    EXPECT_EQ(maskChanges, 1);
    // The designer was told to end first.
    ASSERT_EQ(main.received.size(), 1u);
    // wParam 1 is the value sent when saving.
    EXPECT_EQ(main.received[0].first, 1);
}

TEST_F(SystemMenuTest, DesignAndSaveRefuseOutsideZoom100AndInDesignMode)
{
    std::unique_ptr<TFMenuForm> form(TsForm::create<TFMenuForm>(nullptr));
    // At zoom 125 both design and save refuse with a message. With Designmodus "1" they refuse
    // again under other keys. That gives four messages, and no dialog or design event.
    form->Zoom = 125;
    form->SystemCommand(scDesign);
    form->SystemCommand(scSaveMask);
    form->Zoom = 100;
    BasisDefs().SetValue(QStringLiteral("Designmodus"), QStringLiteral("1"));
    form->SystemCommand(scDesign);
    form->SystemCommand(scSaveMask);
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].key, "SFORM_390");
    EXPECT_EQ(messages[0].text, "Die Masken können nur mit Zoom 100 % designed werden!");
    EXPECT_EQ(messages[1].text, "Die Masken können nur mit Zoom 100 % gespeichert werden!");
    EXPECT_EQ(messages[2].key, "SFORM_306");
    EXPECT_EQ(messages[3].key, "SFORM_317");
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(main.received.empty());

    BasisDefs().SetValue(QStringLiteral("Designmodus"), QString());
    form->SystemCommand(scDesign);
    // processEvents lets a queued WM_DESIGNMODE reach the stub before the check; the design
    // command sends wParam 0 with the form itself.
    QCoreApplication::processEvents();
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(main.received[0].first, 0);
    EXPECT_EQ(main.received[0].second, form.get());
}

TEST_F(SystemMenuTest, StandardMaskForgetsTheMaskAfterConfirmation)
{
    const QString mask = dir.path() + QStringLiteral("/Masken/KST.txt");
    std::unique_ptr<TFMenuForm> form(TsForm::create<TFMenuForm>(nullptr));
    form->SaveMask(mask);
    // SaveMask already notified the hook once; the counter is reset so only the standard-mask
    // command is counted.
    maskChanges = 0;

    BasisDefs().SetValue(QStringLiteral("Designer"), QStringLiteral("0"));
    // With Designer "0" the command is dropped without asking and the mask stays.
    form->SystemCommand(scStandardMask);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form->maskFile(), mask);

    BasisDefs().SetValue(QStringLiteral("Designer"), QString());
    // Answering No keeps the mask. The Yes answer comes from the second question, SFORM_401, which
    // clears the mask and notifies the hook.
    answer = mrNo;
    form->SystemCommand(scStandardMask);
    EXPECT_EQ(form->maskFile(), mask);
    answer = mrYes;
    form->SystemCommand(scStandardMask);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].key, "SFORM_401");
    EXPECT_TRUE(form->maskFile().isEmpty());
    EXPECT_EQ(maskChanges, 1);
}

TEST_F(SystemMenuTest, SaveLanguageProposesTheLanguageFile)
{
    std::unique_ptr<TFMenuForm> form(TsForm::create<TFMenuForm>(nullptr));
    // Language files go to the Sprachen folder under ExePath, named <class>.DEU.txt.
    chosenFile = dir.path() + QStringLiteral("/Sprachen/TFMenuForm.DEU.txt");
    form->SystemCommand(scSaveLanguage);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].folder, dir.path() + QStringLiteral("/Sprachen/"));
    EXPECT_EQ(dialogs[0].proposedName, "TFMenuForm.DEU.txt");
    EXPECT_EQ(dialogs[0].filter, "Fremdsprachedateien(*.txt)|*.txt");
    // The saved file must start with the caption line of the built-in design in the expected byte
    // form, ending in CRLF.
    EXPECT_TRUE(vamo::test::readAll(chosenFile).startsWith("Caption\xA6Men\xFC\xA6\xFF\r\n"));
}

TEST_F(SystemMenuTest, PrintScreenPutsTheImageOnTheClipboardThenPrints)
{
    std::unique_ptr<TFMenuForm> form(TsForm::create<TFMenuForm>(nullptr));
    // The screenshot has the form's size; it is sent to the print seam and also put on the
    // clipboard, and the override cursor is gone afterwards.
    form->SystemCommand(scPrint);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].size(), form->size());
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), form->size());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SystemMenuTest, FirstShowBuildsTheMenuAndInitialisesOnce)
{
    std::unique_ptr<TFMenuForm> form(TsForm::create<TFMenuForm>(nullptr));
    // The system menu does not exist before the first show.
    EXPECT_EQ(form->systemMenu(), nullptr);
    form->show();
    // FormInit is posted during show, so it runs only once events are processed.
    EXPECT_EQ(form->inits, 0); // posted, after the show
    QCoreApplication::processEvents();
    EXPECT_EQ(form->inits, 1);
    ASSERT_NE(form->systemMenu(), nullptr);
    form->hide();
    form->show();
    QCoreApplication::processEvents();
    // A second show neither repeats FormInit nor builds anything new.
    EXPECT_EQ(form->inits, 1);
}

} // namespace

#include "SystemMenuTest.moc"
