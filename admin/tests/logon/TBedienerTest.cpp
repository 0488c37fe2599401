// The operator settings form on a client database: opened through the form registry, filled from the operator's
// row and file; saving through the navigation bar writes the operator file, the settings and the row (the
// password only with the right old one), sends the language command only for a new language; cancelling
// reloads, closing asks.
#include "admin/logon/NameValueFile.h"
#include "admin/logon/PasswordHash.h"
#include "admin/tests/logon/TBedienerFixture.h"
#include "framework/controls/TsCheck.h"
#include "framework/controls/TsEdit.h"
#include "framework/controls/TsText.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"
#include "framework/grid/TsNavBar.h"
#include "framework/table/TsTable.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>

using namespace vamo::logon;
using vamo::logon::test::TBedienerFixture;

namespace {

// Reads one key of the operator file's lines through LineValue, so the assertions below compare
// single settings and not whole files.
QString value(const QStringList& file, const char* key) { return LineValue(file, QLatin1String(key)); }

// Every test of this fixture starts with two rows for MAI: one of VAMO with the password "alt" and
// one of VAMOKONV with "konv". The VAMOKONV row lets the tests check that only the VAMO row is
// ever touched.
class OperatorForm : public TBedienerFixture {
protected:
    void SetUp() override
    {
        TBedienerFixture::SetUp();
        // After a skipped or fatally failed base SetUp there may be no database to add rows to.
        // Returning here keeps that skip or failure as the test's result.
        if (IsSkipped() || HasFatalFailure())
            return;
        addOperator(QStringLiteral("VAMO"), QStringLiteral("MAI"), QStringLiteral("alt"));
        addOperator(QStringLiteral("VAMOKONV"), QStringLiteral("MAI"), QStringLiteral("konv"));
    }
};

TEST_F(OperatorForm, OpensThroughTheRegistryAfterItsFirstShowAndShowsTheRowAndTheOperatorFile)
{
    writeOperatorFile("MandPfad=Firma\r\nSaveMainWindowSize=1\r\nSaveWindowSize=0\r\nStdHighColor=clRed\r\n"
                      "Sprache=ENG\r\nLiveUpdate=1\r\nLiveTage=14\r\n");
    root.write(QStringLiteral("Design/VAMO_Version.txt"), "Version=3.2.1\r\nLiveDatum=02.03.2026\r\n");
    // The registration must come before the lookup; without it formClassFactory yields an empty
    // factory and the assertion below ends the test.
    registerOperatorForm();
    const vamo::forms::FormFactory factory = vamo::forms::formClassFactory(QStringLiteral("TBediener"));
    ASSERT_TRUE(factory);
    // qobject_cast gives nullptr if the factory builds some other class, which the next assertion
    // catches; the fixture's unique_ptr then owns the form.
    form.reset(qobject_cast<TBediener*>(factory(nullptr, {})));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Bedienereinstellungen"));
    // Creating the form does not load its table; loading waits for the first show.
    EXPECT_FALSE(form->TA_User->Active());
    // The form fills itself once it is shown.
    form->show();
    // The fill runs from the event loop after show, so up to five rounds of events are processed,
    // stopping as soon as the table is active.
    for (int i = 0; i < 5 && !form->TA_User->Active(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(form->TA_User->Active());

    EXPECT_EQ(form->ED_Bediener->Text(), QStringLiteral("MAI"));
    EXPECT_EQ(form->ED_Name->Text(), QStringLiteral("Maier"));
    EXPECT_EQ(form->DT_Gruppe->Text(), QStringLiteral("CHEF"));
    EXPECT_TRUE(form->ED_AltCodewort->text().isEmpty());
    EXPECT_EQ(form->ED_NeuCodewort->echoMode(), QLineEdit::Password);
    // SaveMainWindowSize=1 shows as checked and SaveWindowSize=0 as unchecked.
    EXPECT_TRUE(form->CH_Hauptfenster->isChecked());
    EXPECT_FALSE(form->CH_Fenster->isChecked());
    EXPECT_EQ(form->CB_Color->Text(), QStringLiteral("clRed"));
    EXPECT_EQ(form->CB_Color->palette().color(QPalette::Base), QColor(Qt::red));
    // The file holds no StdTreeColor, so the tree colour shows its default clInfoBk.
    EXPECT_EQ(form->CB_TreeColor->Text(), QStringLiteral("clInfoBk"));
    EXPECT_EQ(form->CB_Sprache->Text(), QStringLiteral("ENG"));
    // Each item is a language code, then " - " and its name. The edit's text holds only the code,
    // as with "ENG" above.
    EXPECT_EQ(form->CB_Sprache->Items(),
              (QStringList{QStringLiteral("DEU - Deutsch (Deutschland)"), QStringLiteral("ENG - Englisch (Großbritannien)"),
                           QStringLiteral("FRA - Französisch (Frankreich)")}));
    EXPECT_TRUE(form->CH_LiveUpdate->isChecked());
    EXPECT_EQ(form->ED_LiveTage->Text(), QStringLiteral("14"));
    // LiveUpdate=1 enables the days edit; the parameterised cases below show it disabled when
    // LiveUpdate is missing.
    EXPECT_TRUE(form->ED_LiveTage->isEnabled());
    // The date comes from the version file in Design, not from the operator file.
    EXPECT_EQ(form->ED_LiveDatum->Text(), QStringLiteral("02.03.2026"));
    // Filling the form is no change.
    EXPECT_EQ(form->TA_User->State(), dsBrowse);
    // In browse state, SAVE stays disabled until something is edited.
    EXPECT_FALSE(form->NB_1->ButtonEnabled(QStringLiteral("SAVE")));
    form->hide();
}

// One way of filling the operator file. file is appended after "MandPfad=Firma". color, tage and
// sprache are the texts the form should show, and liveTageEnabled is the expected state of the
// days edit and its label.
struct ShownCase {
    const char* name;
    const char* file;
    const char* color;
    const char* tage;
    const char* sprache;
    bool liveTageEnabled;
};

class OperatorFileShown : public OperatorForm, public ::testing::WithParamInterface<ShownCase> {};

// What the operator file holds is shown as the form understands it, and the next save stores what was shown.
TEST_P(OperatorFileShown, AndTheNextSaveStoresWhatWasShown)
{
    // The MandPfad line is a key the form does not show. The check at the end proves that saving
    // keeps such keys.
    writeOperatorFile(QByteArray("MandPfad=Firma\r\n") + GetParam().file);
    openForm();
    EXPECT_EQ(form->CB_Color->Text(), QLatin1String(GetParam().color));
    EXPECT_EQ(form->ED_LiveTage->Text(), QLatin1String(GetParam().tage));
    EXPECT_EQ(form->CB_Sprache->Text(), QLatin1String(GetParam().sprache));
    EXPECT_EQ(form->ED_LiveTage->isEnabled(), GetParam().liveTageEnabled);
    EXPECT_EQ(form->LA_LiveTage->isEnabled(), GetParam().liveTageEnabled);

    // Clicking the window-size box puts the row in edit, so SAVE has something to store. The other
    // values are then written as they were shown, not as the file held them.
    form->CH_Fenster->click();
    EXPECT_EQ(form->TA_User->State(), dsEdit);
    click("SAVE");
    EXPECT_EQ(form->TA_User->State(), dsBrowse);
    const QStringList file = operatorFile();
    EXPECT_EQ(value(file, "StdHighColor"), QLatin1String(GetParam().color));
    EXPECT_EQ(value(file, "LiveTage"), QLatin1String(GetParam().tage));
    EXPECT_EQ(value(file, "Sprache"), QLatin1String(GetParam().sprache));
    EXPECT_EQ(value(file, "SaveWindowSize"), QStringLiteral("1"));
    EXPECT_EQ(value(file, "MandPfad"), QStringLiteral("Firma"));
    // The save also updates the session value in BasisDefs, not just the file.
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("StdHighColor")), QLatin1String(GetParam().color));
    EXPECT_TRUE(shownKeys.isEmpty());
}

// NoFile shows the defaults clLime, 7 and DEU, with the days edit disabled. NoColour shows that
// "keine Farbe" falls back to clLime, that the days "x" fall back to 7, and that LiveUpdate=1
// enables the days edit. ColourNumberAndDays shows that the number 255 is shown as clRed, next to
// 30 days and FRA.
INSTANTIATE_TEST_SUITE_P(
    Table, OperatorFileShown,
    ::testing::Values(ShownCase{"NoFile", "", "clLime", "7", "DEU", false},
                      ShownCase{"NoColour", "StdHighColor=keine Farbe\r\nLiveTage=x\r\nLiveUpdate=1\r\n", "clLime", "7",
                                "DEU", true},
                      ShownCase{"ColourNumberAndDays", "StdHighColor=255\r\nLiveTage=30\r\nSprache=FRA\r\n", "clRed",
                                "30", "FRA", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperatorForm, ColoursAloneWriteTheFileButSendNoLanguageCommand)
{
    openForm();
    // The scripted colour dialog answers yellow to the next "..." click.
    colorAnswer = QColor(Qt::yellow);
    form->CB_Color->ButtonClick();
    // Without a StdHighColor the edit holds clLime, which is the colour Qt::green, and the dialog
    // is preset with it.
    EXPECT_EQ(colorPreset, QColor(Qt::green)); // preset with the edit's colour
    EXPECT_EQ(form->CB_Color->Text(), QStringLiteral("clYellow"));
    EXPECT_EQ(form->TA_User->State(), dsEdit);
    // A typed text that names no colour counts as the tree view's default.
    form->CB_TreeColor->SetText(QStringLiteral("Quatsch"));
    form->CB_TreeColorExit();
    EXPECT_EQ(form->CB_TreeColor->Text(), QStringLiteral("clInfoBk"));
    // With no answer scripted, the dialog counts as cancelled. The text stays clInfoBk, and the
    // preset shows that the dialog saw that colour.
    colorAnswer.reset();
    form->CB_TreeColor->ButtonClick(); // cancelled: nothing changes
    EXPECT_EQ(colorPreset, sStrToColor(QStringLiteral("clInfoBk"), QColor()));

    click("SAVE");
    EXPECT_EQ(value(operatorFile(), "StdHighColor"), QStringLiteral("clYellow"));
    EXPECT_EQ(value(operatorFile(), "StdTreeColor"), QStringLiteral("clInfoBk"));
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("StdHighColor")), QStringLiteral("clYellow"));
    // The language did not change, so the session keeps DEU and no language command is sent.
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Sprache")), QStringLiteral("DEU"));
    EXPECT_TRUE(commands.isEmpty());
    // The row was written by the table (stamped with the operator), its password untouched.
    const QVariantList r = row();
    // The fourth column, AENDBED, is stamped with the operator number MAI.
    EXPECT_EQ(r.value(3).toString(), QStringLiteral("MAI"));
    // With no new password typed, the stored hash still verifies against "alt".
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("alt"), r.value(2).toString()));
}

// The "..." of the colour edits, clicked as the operator does: at "3 - Nur Lesen" no colour dialog opens, the colours
// shown and the row stay as they were; at "2 - Ändern" the chosen colour is shown and the row is in its edit.
TEST_F(OperatorForm, TheColourDialogOpensOnlyWhereTheColourCanBeStored)
{
    // Level 3 is read-only and level 2 may change. The same clicks run at both levels.
    for (const int level : {3, 2}) {
        SCOPED_TRACE(level);
        const bool changes = level == 2;
        // The form is opened at the rights level under test and shown; the events are then
        // processed so that the fill runs before clicking.
        openForm(level);
        form->show();
        QApplication::processEvents();
        const QString before = form->CB_Color->Text();
        // The counter is reset for each level, so the expected count covers only this level's two
        // clicks.
        colorDialogs = 0;
        colorAnswer = QColor(Qt::yellow);
        for (TsEdit* edit : {form->CB_Color, form->CB_TreeColor}) {
            ASSERT_NE(edit->Button(), nullptr);
            // A real mouse click on each edit's "..." button, as the operator would make, not a
            // direct ButtonClick call.
            QTest::mouseClick(edit->Button(), Qt::LeftButton);
            QApplication::processEvents();
        }
        // At level 2 each of the two edits opens one dialog, so there are 2; at level 3 there are
        // none.
        EXPECT_EQ(colorDialogs, changes ? 2 : 0);
        EXPECT_EQ(form->CB_Color->Text(), changes ? QStringLiteral("clYellow") : before);
        EXPECT_EQ(form->TA_User->State(), changes ? dsEdit : dsBrowse);
        // The form is dropped before the next level, so every level starts from a freshly opened
        // form.
        form.reset();
    }
}

TEST_F(OperatorForm, ANewLanguageIsSentAsTheLanguageCommand)
{
    openForm();
    // The item is chosen by its index in the list; the edit then holds only the code before " - ".
    form->CB_Sprache->SelectItem(int(form->CB_Sprache->Items().indexOf(QStringLiteral("FRA - Französisch (Frankreich)"))));
    EXPECT_EQ(form->CB_Sprache->Text(), QStringLiteral("FRA"));
    EXPECT_EQ(form->TA_User->State(), dsEdit);
    click("SAVE");
    // A new language produces exactly one command, named "Sprache", owned by the form and sent
    // with Modal 1.
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].Name, QStringLiteral("Sprache"));
    EXPECT_EQ(commands[0].Owner, form.get());
    EXPECT_EQ(commands[0].Modal, 1);
    EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("Sprache")), QStringLiteral("FRA"));
    EXPECT_EQ(value(operatorFile(), "Sprache"), QStringLiteral("FRA"));
}

TEST_F(OperatorForm, TheNameIsWrittenToTheProgramsOwnRowAndTheNumberUpperCased)
{
    // The VAMO row's number is stored in lower case; the form still shows it in upper case.
    session->SelectRow(QStringLiteral("update USERTABLE set BEDIENERNR = 'mai' where PROGRAMM = 'VAMO'"));
    openForm();
    EXPECT_EQ(form->ED_Bediener->Text(), QStringLiteral("MAI"));
    // A key typed at the end of "Maier" makes the name "Maierx" and puts the row in edit.
    type(form->ED_Name, QStringLiteral("x"));
    EXPECT_EQ(form->TA_User->State(), dsEdit);
    click("SAVE");
    const QVariantList vamo = row();
    // Saving writes the number back in upper case, so "mai" becomes "MAI".
    EXPECT_EQ(vamo.value(0).toString(), QStringLiteral("MAI"));
    EXPECT_EQ(vamo.value(1).toString(), QStringLiteral("Maierx"));
    // The converter's row of the same operator is not the form's.
    EXPECT_EQ(row("VAMOKONV").value(1).toString(), QStringLiteral("Maier"));
    // The converter's row keeps its name, and its AENDBED stays null, so it was never written.
    EXPECT_TRUE(row("VAMOKONV").value(3).isNull());
}

struct PasswordCase {
    const char* name;
    const char* stored;  // the operator's password; empty: none
    const char* oldText; // typed into the old-password edit
    const char* newText; // typed into the new-password edit; nullptr: not touched; "\b": typed and emptied
    bool saved;
    const char* after; // the password the row holds afterwards
    const char* refusal = "SBEDIENER_154"; // the message of a refused save
};

// Unlike OperatorForm, this fixture adds no rows in SetUp. Each case adds its own VAMO row with
// its own stored password.
class ChangingThePassword : public TBedienerFixture, public ::testing::WithParamInterface<PasswordCase> {};

TEST_P(ChangingThePassword, WorksOnlyWithTheOldOne)
{
    const PasswordCase& c = GetParam();
    addOperator(QStringLiteral("VAMO"), QStringLiteral("MAI"), QString::fromLatin1(c.stored));
    addOperator(QStringLiteral("VAMOKONV"), QStringLiteral("MAI"), QStringLiteral("konv"));
    openForm();
    type(form->ED_AltCodewort, QString::fromLatin1(c.oldText));
    // The "\b" case types "y" and deletes it again, so the new-password edit was modified but is
    // empty.
    if (c.newText && QLatin1String(c.newText) == QLatin1String("\b")) {
        type(form->ED_NeuCodewort, QStringLiteral("y"));
        backspace(form->ED_NeuCodewort);
    } else if (c.newText) {
        type(form->ED_NeuCodewort, QString::fromLatin1(c.newText));
    }
    // A change besides the password; on a successful save, the SaveMainWindowSize check shows that
    // it was written.
    form->CH_Hauptfenster->click(); // a change besides the password
    EXPECT_EQ(form->TA_User->State(), dsEdit);
    click("SAVE");

    const QString hash = row().value(2).toString();
    // The row's hash must verify against the expected password: the new one after an accepted
    // change, else the old one.
    EXPECT_TRUE(VerifyOperatorPassword(QString::fromLatin1(c.after), hash)) << c.after;
    // The converter's password stays "konv" in every case.
    EXPECT_TRUE(VerifyOperatorPassword(QStringLiteral("konv"), row("VAMOKONV").value(2).toString()));
    if (c.saved) {
        EXPECT_TRUE(shownKeys.isEmpty());
        EXPECT_EQ(form->TA_User->State(), dsBrowse);
        EXPECT_EQ(value(operatorFile(), "SaveMainWindowSize"), QStringLiteral("1"));
        // The session's BedPass takes the new password only when one was typed; otherwise it stays
        // "alt".
        EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("BedPass")),
                  c.newText ? QString::fromLatin1(c.after) : QStringLiteral("alt"));
    } else {
        // Refused with its message: nothing written, the row stays in edit, the focus goes to the old password.
        EXPECT_EQ(shownKeys, QStringList{QString::fromLatin1(c.refusal)});
        EXPECT_EQ(form->TA_User->State(), dsEdit);
        // A refused save writes no operator file at all.
        EXPECT_TRUE(operatorFile().isEmpty());
        EXPECT_EQ(BasisDefs().GetValue(QStringLiteral("BedPass")), QStringLiteral("alt"));
        // A refused save keeps the typed new password in its edit. Only the "\b" case leaves it
        // empty.
        EXPECT_EQ(form->ED_NeuCodewort->text().isEmpty(), c.newText && QLatin1String(c.newText) == QLatin1String("\b"));
    }
    if (c.saved) {
        // After a successful save, both password edits are cleared.
        EXPECT_TRUE(form->ED_NeuCodewort->text().isEmpty());
        EXPECT_TRUE(form->ED_AltCodewort->text().isEmpty());
    }
}

// RightOldPassword stores "neu". A wrong or empty old password against a stored one is refused
// with SBEDIENER_154. With no stored password, an empty old one is accepted. An emptied new
// password is refused with SBEDIENER_155. An untouched new password saves and keeps "alt",
// whatever old text was typed.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangingThePassword,
    ::testing::Values(PasswordCase{"RightOldPassword", "alt", "alt", "neu", true, "neu"},
                      PasswordCase{"WrongOldPassword", "alt", "falsch", "neu", false, "alt"},
                      PasswordCase{"EmptyOldPasswordAgainstAStoredOne", "alt", "", "neu", false, "alt"},
                      PasswordCase{"EmptyOldPasswordWithoutAStoredOne", "", "", "neu", true, "neu"},
                      PasswordCase{"EmptiedNewPasswordIsRefused", "alt", "alt", "\b", false, "alt", "SBEDIENER_155"},
                      PasswordCase{"UntouchedNewPasswordAsksNothing", "alt", "egal", nullptr, true, "alt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperatorForm, AFileThatCannotBeWrittenLeavesTheRowUnwritten)
{
    // This collects the error the failing save reports; exactly one text is expected.
    const vamo::test::ExpectedActionErrors expectedFailures;
    // A plain file named Bediener stands where the operator folder must go, so the folder cannot
    // be created.
    root.write(QStringLiteral("Bediener"), "no folder"); // the folder cannot be created
    openForm();
    type(form->ED_Name, QStringLiteral("x"));
    click("SAVE");
    // One message is shown, the row stays in edit and the name is not written. The failing file
    // write stops the save before the row is posted.
    EXPECT_EQ(shownKeys.size(), 1);
    EXPECT_EQ(form->TA_User->State(), dsEdit);
    EXPECT_EQ(row().value(1).toString(), QStringLiteral("Maier"));
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

TEST_F(OperatorForm, CancellingReloadsTheForm)
{
    // The file holds values that differ from the defaults, so the reload must show them again.
    writeOperatorFile("SaveWindowSize=1\r\nStdTreeColor=clAqua\r\n");
    openForm();
    type(form->ED_Name, QStringLiteral("x"));
    form->CH_Fenster->click();
    form->CB_TreeColor->SetText(QStringLiteral("clRed"));
    type(form->ED_NeuCodewort, QStringLiteral("neu"));
    // The cancel comes after edits to the name, a check box, a colour and the new password.
    click("CANCEL");
    EXPECT_EQ(form->TA_User->State(), dsBrowse);
    EXPECT_EQ(form->ED_Name->Text(), QStringLiteral("Maier"));
    EXPECT_TRUE(form->CH_Fenster->isChecked());
    EXPECT_EQ(form->CB_TreeColor->Text(), QStringLiteral("clAqua"));
    EXPECT_TRUE(form->ED_NeuCodewort->text().isEmpty());
    // Cancelling resets the modified flag of the password edit as well as its text.
    EXPECT_FALSE(form->ED_NeuCodewort->isModified());
    // After the cancel, no row is left in LOCKING.
    EXPECT_EQ(session->SelectRow(QStringLiteral("select count(*) from LOCKING")).value(0).toInt(), 0);
}

// answer is the reply to the save question, closes is whether close() succeeds, and saved is
// whether the typed name reaches the row.
struct CloseCase {
    const char* name;
    int answer;
    bool closes;
    bool saved;
};

class ClosingTheForm : public OperatorForm, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingTheForm, AsksWhetherToSaveChanges)
{
    openForm();
    form->show();
    // Unchanged, the form closes without a question.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(shownKeys.isEmpty());
    form->show();
    type(form->ED_Name, QStringLiteral("x"));
    // One scripted answer for the single question, STABLE_2356, that the changed form asks.
    answers = {GetParam().answer};
    EXPECT_EQ(form->close(), GetParam().closes);
    EXPECT_EQ(shownKeys, QStringList{QStringLiteral("STABLE_2356")});
    EXPECT_EQ(form->isVisible(), !GetParam().closes);
    EXPECT_EQ(row().value(1).toString(), GetParam().saved ? QStringLiteral("Maierx") : QStringLiteral("Maier"));
    // Yes and No both leave the row in browse, after saving or discarding; Cancel keeps the form
    // open with the row still in edit.
    EXPECT_EQ(form->TA_User->State(), GetParam().closes ? dsBrowse : dsEdit);
    form->hide();
}

// mrYes saves and closes, mrNo discards and closes, and mrCancel stays open with nothing saved.
INSTANTIATE_TEST_SUITE_P(Table, ClosingTheForm,
                         ::testing::Values(CloseCase{"Save", mrYes, true, true}, CloseCase{"Discard", mrNo, true, false},
                                           CloseCase{"Stay", mrCancel, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
