/*
 * Tests the design-settings dialog and the window-size and toolbar forms' behaviour at each rights
 * level by driving real forms with Qt events and answering message boxes and file dialogs through
 * seams. DesignFileDialog points ExePath at a temporary folder, seeds the in-memory Design list,
 * installs a message seam that records each question and returns `answer`, then creates and shows
 * TFDesign. ReadOnlyDesignForms also attaches BasisDefs to a client database and builds the data
 * module and its registration. Its chooseAt rewrites the level in the shipped menu line of one
 * form class, opens that form from the menu as a restricted operator, and runs a callback on it.
 * Both fixtures put back the BasisDefs values they change in TearDown.
 */
#include "admin/logon/NameValueFile.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/data/MemTable.h"
#include "framework/forms/FileDialogs.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/design/TFDesign.h"
#include "shell/main/ProgramForms.h"
#include "shell/symbols/TSymbolDesigner.h"
#include "tests/MenuWindow.h"
#include "tests/TestSupport.h"
#include "tests/client/ClientDb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <memory>

using vamo::design::TFDesign;

namespace {

// Each test gets a fresh temporary folder and a shown form; `messages` collects every question
// routed through the seam, and a test sets `answer` before the call whose question it wants
// answered.
struct DesignFileDialog : ::testing::Test {
    vamo::test::TempDir dir;
    std::unique_ptr<TFDesign> form;
    std::vector<MessageRequest> messages;
    int answer = mrYes;
    QString exePath, progName;

    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        // The previous values are kept so TearDown can restore them, because BasisDefs is shared
        // by every test in the process.
        exePath = defs.GetValue(QStringLiteral("ExePath"));
        progName = defs.GetValue(QStringLiteral("ProgName"));
        defs.SetValue(QStringLiteral("ExePath"), dir.path());
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        // Mandantenanzeige=Ja in the list is what the first test expects to find as "J" in the row
        // and as a ticked check box.
        defs.List(QStringLiteral("Design")) = QStringList{QStringLiteral("DesktopColor=clYellow"),
                                                          QStringLiteral("DESKTOPLOGO=Logo.bmp"),
                                                          QStringLiteral("AnmeldeLogo=Anmelden.bmp"),
                                                          QStringLiteral("Mandantenanzeige=Ja")};
        // The Design folder is the picture dialog's expected start folder and the folder whose
        // files are stored by name alone.
        QDir().mkpath(dir.file(QStringLiteral("Design")));
        setMessageSeam([this](const MessageRequest& r) {
            messages.push_back(r);
            return answer;
        });
        vamo::design::registerDesignForm();
        // The form is created after the seam is in place, so a question asked while it loads lands
        // in `messages`.
        form.reset(vamo::forms::TsForm::create<TFDesign>(nullptr));
        form->show();
        // Lets the events queued by show() run before a test reads the form.
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The form goes before the seams are cleared, so a question asked while it is destroyed
        // still reaches this fixture's lambda, which captures `this`.
        form.reset();
        setMessageSeam({});
        vamo::forms::setFileDialogSeam({});
        TBasisDefs& defs = BasisDefs();
        defs.SetValue(QStringLiteral("ExePath"), exePath);
        defs.SetValue(QStringLiteral("ProgName"), progName);
        defs.List(QStringLiteral("Design")).clear();
    }
    // The file the dialog writes, named after ProgName "VAMO"; the tests use its absence to show
    // that nothing was saved.
    QString designFile() const { return dir.file(QStringLiteral("Design/VAMO_Design.txt")); }
    // Reads a field of the current row of the form's table as a string.
    QString field(const char* name) const { return form->TA_1->FieldByName(QString::fromLatin1(name)).AsString(); }
};

// Showing loads the row without writing the file; the check box reads "J".
TEST_F(DesignFileDialog, ShowLoadsTheRowWithoutSaving)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Desing-Einstellungen"));
    EXPECT_EQ(field("DesktopColor"), QStringLiteral("clYellow"));
    EXPECT_EQ(field("DESKTOPLOGO"), QStringLiteral("Logo.bmp"));
    EXPECT_EQ(field("Mandantenanzeige"), QStringLiteral("J"));
    EXPECT_TRUE(form->sCheck1->isChecked());
    // Loading reads only the in-memory list, so the file does not yet exist.
    EXPECT_FALSE(QFile::exists(designFile()));
    EXPECT_EQ(form->TA_1->State(), dsBrowse);
}

// A chosen colour is saved by its identifier; the save sets only the dialog's keys, so a line another window wrote
// in the meantime stays.
TEST_F(DesignFileDialog, ColourSavedWithoutLosingOtherLines)
{
    // Writes a file as another window would: ZOOM_PC9 is a key the dialog does not set, and
    // DesktopColor is one it replaces.
    vamo::logon::WriteLinesFileIfChanged(designFile(), {QStringLiteral("ZOOM_PC9=150"), QStringLiteral("DesktopColor=clBlue")});
    form->chooseColor = [](const QColor& start) -> std::optional<QColor> {
        // The start colour comes from the row's clYellow.
        EXPECT_EQ(start, QColor(Qt::yellow));
        return QColor(Qt::red);
    };
    // Calls the button handler directly, bypassing the mouse; the chosen colour puts the table
    // into edit.
    form->ED_DesktopColorButtonClick();
    EXPECT_EQ(form->TA_1->State(), dsEdit);
    EXPECT_EQ(field("DesktopColor"), QStringLiteral("clRed"));
    // Posting the row is what writes the file.
    form->TA_1->Post();
    const QStringList lines = vamo::logon::ReadLinesFile(designFile()).value_or(QStringList());
    // The foreign line keeps its place, DesktopColor is replaced where it stood, the other keys
    // are appended, and Mandantenanzeige is written as the row's "J", not the list's "Ja".
    EXPECT_EQ(lines, QStringList({QStringLiteral("ZOOM_PC9=150"), QStringLiteral("DesktopColor=clRed"),
                                  QStringLiteral("DESKTOPLOGO=Logo.bmp"), QStringLiteral("AnmeldeLogo=Anmelden.bmp"),
                                  QStringLiteral("Mandantenanzeige=J")}));
    // The save updates the in-memory Design list as well as the file.
    EXPECT_EQ(vamo::logon::LineValue(BasisDefs().List(QStringLiteral("Design")), QStringLiteral("DesktopColor")),
              QStringLiteral("clRed"));
}

// A logo inside the Design folder is stored by name, one from elsewhere by its full path.
TEST_F(DesignFileDialog, PictureNameOrFullPath)
{
    QString answerFile = dir.file(QStringLiteral("Design/Neu.bmp"));
    // `answerFile` is captured by reference, so changing it below changes what the second dialog
    // returns.
    vamo::forms::setFileDialogSeam([&](const vamo::forms::FileDialogRequest& r) {
        EXPECT_EQ(r.initialDir, dir.file(QStringLiteral("Design")));
        return answerFile;
    });
    // One handler serves both logo edits; the sender passed in decides which field receives the
    // file.
    form->sEdit2ButtonClick(form->sEdit2);
    EXPECT_EQ(field("DESKTOPLOGO"), QStringLiteral("Neu.bmp"));
    // A file outside the Design folder, so its full path is kept.
    answerFile = dir.file(QStringLiteral("Bilder/Anmelden.bmp"));
    form->sEdit2ButtonClick(form->sEdit3);
    EXPECT_EQ(field("AnmeldeLogo"), dir.file(QStringLiteral("Bilder/Anmelden.bmp")));
}

// Closing while the row is edited asks: Cancel keeps the dialog open, No discards and closes.
TEST_F(DesignFileDialog, CloseQuestion)
{
    form->chooseColor = [](const QColor&) -> std::optional<QColor> { return QColor(Qt::red); };
    form->ED_DesktopColorButtonClick();
    // With Cancel the close is refused and the form stays open.
    answer = mrCancel;
    EXPECT_FALSE(form->close());
    // Only one question is asked for the refused close.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, QStringLiteral("STABLE_2356"));
    // With No the edit is discarded and the close goes through, so no file is written.
    answer = mrNo;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(QFile::exists(designFile()));
}

// The design forms reached from the shipped menu by an operator of a group whose menu lines give them a level: at
// "3 - Nur Lesen" the "..." of the desktop colour and of the logos open no dialog and the form stays out of its edit,
// and the toolbar designer's buttons are greyed and neither they nor its keys change a row; at "2 - Ändern" both
// forms change as the operator asks.
using vamo::datamodule::DM_VamoRegistration;
using vamo::datamodule::TDM_Vamo;

// Fills a registry of all program forms on the first call and returns the same instance on every
// later call; the static initializer runs registerProgramForms exactly once.
vamo::shell::FormRegistry& designMenuForms()
{
    static vamo::shell::FormRegistry registry;
    static const bool filled = [] {
        vamo::shell::registerProgramForms(registry);
        return true;
    }();
    (void)filled;
    return registry;
}

// Three passes, so events posted by handlers run in one pass, such as a click that queues a
// further update, also run before the test reads the form.
void settleDesignForm()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The first-column texts of the toolbar list's top-level rows in order; the tests compare two
// snapshots to tell whether a row changed.
QStringList toolbarRows(const vamo::shell::symbols::TSymbolDesigner& d)
{
    QStringList rows;
    for (int i = 0; i < d.LV_Toolbar->topLevelItemCount(); ++i)
        rows << d.LV_Toolbar->topLevelItem(i)->text(0);
    return rows;
}

// Every message is answered No, and `shown` collects the keys of the questions asked across all
// passes of a test.
struct ReadOnlyDesignForms : ::testing::Test {
    void SetUp() override
    {
        TBasisDefs& defs = BasisDefs();
        // Keeps the four keys chooseAt and SetUp overwrite, for TearDown to put back.
        for (const char* name : {"ExePath", "ProgName", "BEDNAME", "Gruppe"})
            saved.emplace_back(QString::fromLatin1(name), defs.GetValue(QString::fromLatin1(name)));
        // The data module and the menu need the database; TearDown sets the pointer back to null.
        defs.Database = &client.db();
        defs.SetValue(QStringLiteral("ExePath"), dir.path());
        defs.SetValue(QStringLiteral("ProgName"), QStringLiteral("VAMO"));
        defs.List(QStringLiteral("Design")) = QStringList{QStringLiteral("DesktopColor=clYellow"),
                                                          QStringLiteral("DESKTOPLOGO=Logo.bmp"),
                                                          QStringLiteral("AnmeldeLogo=Anmelden.bmp"),
                                                          QStringLiteral("Mandantenanzeige=Ja")};
        QDir().mkpath(dir.file(QStringLiteral("Design")));
        dm = std::make_unique<TDM_Vamo>(BasisDefs(), &client.db());
        registration = std::make_unique<DM_VamoRegistration>(*dm);
        // Every question is answered No: nothing is saved on closing.
        setMessageSeam([this](const MessageRequest& r) {
            shown << r.key;
            return int(mrNo);
        });
    }
    void TearDown() override
    {
        setMessageSeam({});
        vamo::forms::setFileDialogSeam({});
        // Torn down in reverse order of creation: the registration before the data module it was
        // built from.
        registration.reset();
        dm.reset();
        TBasisDefs& defs = BasisDefs();
        for (const auto& [name, value] : saved)
            defs.SetValue(name, value);
        defs.List(QStringLiteral("Design")).clear();
        defs.List(QStringLiteral("Rechte")).clear();
        defs.Database = nullptr;
    }

    // The menu line of the form class at the level, chosen by an operator of a restricted group; `drive` runs on
    // the form. Answers the form's level.
    int chooseAt(int level, const QString& caption, const QString& formClass,
                 const std::function<void(vamo::forms::TsForm&)>& drive)
    {
        // Changes the level field that follows the class in its menu lines, e.g. with level 3
        // `"TFDesign||||",,0,` becomes `"TFDesign||||",,3,`; lines of other classes stay as they
        // are.
        QStringList lines = vamo::test::MenuWindow::shippedMenu();
        for (QString& line : lines)
            line.replace(QLatin1Char('"') + formClass + QStringLiteral("||||\",,0,"),
                         QLatin1Char('"') + formClass + QStringLiteral("||||\",,%1,").arg(level));
        BasisDefs().SetValue(QStringLiteral("BEDNAME"), QStringLiteral("TESTE"));
        vamo::test::MenuWindow menu(designMenuForms(), lines);
        // Gruppe is set after the menu window is built, and Rechte is emptied before LoadMenue, so
        // no rights list left from an earlier pass is used.
        BasisDefs().SetValue(QStringLiteral("Gruppe"), QStringLiteral("TEST'G"));
        BasisDefs().List(QStringLiteral("Rechte")).clear();
        menu.window().LoadMenue();
        // Stays -1 if the callback never runs, which makes the caller's check of the level fail.
        int recht = -1;
        EXPECT_TRUE(menu.choose(caption, formClass, [&](vamo::forms::TsForm& f) {
            recht = f.GetRecht();
            // The form is made the active window so that focus and key clicks reach its widgets.
            f.activateWindow();
            QApplication::setActiveWindow(&f);
            settleDesignForm();
            drive(f);
        }));
        // Confirms the menu did open a form, not merely that choose returned.
        EXPECT_TRUE(menu.opened);
        return recht;
    }

    vamo::test::ClientDb client;
    vamo::test::TempDir dir;
    std::unique_ptr<TDM_Vamo> dm;
    std::unique_ptr<DM_VamoRegistration> registration;
    std::vector<std::pair<QString, QString>> saved;
    QStringList shown;
};

TEST_F(ReadOnlyDesignForms, DesignSettingsOpenNoDialogWhereNothingCanBeStored)
{
    // Level 3 runs before 2; only 2 or below is expected to change anything.
    for (const int level : {3, 2}) {
        SCOPED_TRACE(level);
        const bool changes = level <= 2;
        int colourDialogs = 0, pictureDialogs = 0;
        // Counts picture dialogs; both logo buttons receive the same Neu.bmp.
        vamo::forms::setFileDialogSeam([&](const vamo::forms::FileDialogRequest&) {
            ++pictureDialogs;
            return dir.file(QStringLiteral("Design/Neu.bmp"));
        });
        TDataSetState state = dsInactive;
        QString colour, logo, signOnLogo;
        const int recht = chooseAt(level, QStringLiteral("Design-Einstellungen"), QStringLiteral("TFDesign"),
                                   [&](vamo::forms::TsForm& f) {
                                       auto& form = static_cast<vamo::design::TFDesign&>(f);
                                       form.chooseColor = [&](const QColor&) -> std::optional<QColor> {
                                           ++colourDialogs;
                                           return QColor(Qt::blue);
                                       };
                                       // Each "..." button is clicked with the mouse, as an
                                       // operator would, rather than by calling the handler.
                                       for (TsEdit* edit : {form.ED_DesktopColor, form.sEdit2, form.sEdit3}) {
                                           // An ASSERT inside the callback leaves only the
                                           // callback, so the checks after chooseAt still run.
                                           ASSERT_NE(edit->Button(), nullptr);
                                           QTest::mouseClick(edit->Button(), Qt::LeftButton);
                                           settleDesignForm();
                                       }
                                       state = form.TA_1->State();
                                       colour = form.TA_1->FieldByName(QStringLiteral("DesktopColor")).AsString();
                                       logo = form.TA_1->FieldByName(QStringLiteral("DESKTOPLOGO")).AsString();
                                       signOnLogo = form.TA_1->FieldByName(QStringLiteral("AnmeldeLogo")).AsString();
                                   });
        EXPECT_EQ(recht, level);
        // At level 2 there is one colour dialog and one picture dialog per logo edit; at level 3
        // there are none.
        EXPECT_EQ(colourDialogs, changes ? 1 : 0);
        EXPECT_EQ(pictureDialogs, changes ? 2 : 0);
        EXPECT_EQ(state, changes ? dsEdit : dsBrowse);
        EXPECT_EQ(colour, changes ? QStringLiteral("clBlue") : QStringLiteral("clYellow"));
        EXPECT_EQ(logo, changes ? QStringLiteral("Neu.bmp") : QStringLiteral("Logo.bmp"));
        EXPECT_EQ(signOnLogo, changes ? QStringLiteral("Neu.bmp") : QStringLiteral("Anmelden.bmp"));
        // Closing answered No discards the edit, so even at level 2 no file is written.
        EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Design/VAMO_Design.txt"))));
    }
}

TEST_F(ReadOnlyDesignForms, TheToolbarDesignerChangesNoRowWhereTheToolbarCannotBeStored)
{
    using vamo::shell::symbols::TSymbolDesigner;
    for (const int level : {3, 2}) {
        SCOPED_TRACE(level);
        const bool changes = level <= 2;
        QStringList before, afterButtons, afterKeys;
        TDataSetState state = dsInactive;
        std::vector<bool> enabled;
        const int recht = chooseAt(level, QStringLiteral("Symbolleiste-Designer"), QStringLiteral("TSymbolDesigner"),
                                   [&](vamo::forms::TsForm& f) {
                                       auto& d = static_cast<TSymbolDesigner&>(f);
                                       before = toolbarRows(d);
                                       ASSERT_FALSE(before.isEmpty());
                                       // Records whether the three buttons are enabled before any
                                       // of them is pressed.
                                       for (QAbstractButton* b : {d.BT_Right, d.BT_Left, d.BT_AddTrenner})
                                           enabled.push_back(b->isEnabled());
                                       // ">" with a menu line that runs a form, "Neuer Trenner", "<" on the first row.
                                       QTreeWidgetItem* node = nullptr;
                                       // The loop does not stop at a match, so the last item
                                       // titled Kostenarten is the one used.
                                       for (QTreeWidgetItemIterator it(d.TV_Menu); *it; ++it)
                                           if ((*it)->text(0) == QLatin1String("Kostenarten"))
                                               node = *it;
                                       ASSERT_NE(node, nullptr);
                                       d.TV_Menu->setCurrentItem(node);
                                       // ">" adds the chosen menu line, a separator is added, and
                                       // "<" removes the first toolbar row; at level 3 none of
                                       // these is expected to change the rows.
                                       QTest::mouseClick(d.BT_Right, Qt::LeftButton);
                                       QTest::mouseClick(d.BT_AddTrenner, Qt::LeftButton);
                                       d.LV_Toolbar->setCurrentItem(d.LV_Toolbar->topLevelItem(0));
                                       QTest::mouseClick(d.BT_Left, Qt::LeftButton);
                                       settleDesignForm();
                                       afterButtons = toolbarRows(d);
                                       // The keys: Ins in the menu tree, Del in the toolbar's rows.
                                       d.TV_Menu->setFocus();
                                       d.TV_Menu->setCurrentItem(node);
                                       node->setSelected(true);
                                       QTest::keyClick(d.TV_Menu, Qt::Key_Insert);
                                       d.LV_Toolbar->setFocus();
                                       d.LV_Toolbar->topLevelItem(0)->setSelected(true);
                                       QTest::keyClick(d.LV_Toolbar, Qt::Key_Delete);
                                       settleDesignForm();
                                       afterKeys = toolbarRows(d);
                                       // An insert or edit state in the toolbar's memory table
                                       // counts as a change.
                                       state = d.TA_Mem->State();
                                   });
        EXPECT_EQ(recht, level);
        EXPECT_EQ(enabled, std::vector<bool>(3, changes));
        // Any difference in the rows counts as a change; on failure the rows are printed.
        EXPECT_EQ(afterButtons != before, changes) << afterButtons.join(u',').toStdString();
        EXPECT_EQ(afterKeys != afterButtons, changes) << afterKeys.join(u',').toStdString();
        EXPECT_EQ(state == dsInsert || state == dsEdit, changes);
        // `shown` is never cleared, so this check covers both levels' passes.
        EXPECT_TRUE(shown.filter(QStringLiteral("SSYMBOLDESIGNER")).isEmpty()) << shown.join(u',').toStdString();
    }
}

} // namespace
