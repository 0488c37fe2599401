/*
 * Checks the message dialog in three layers. MessageStyle::parse reads a short style code into a
 * kind, buttons, a default index and an escape result. sMessageDlg translates and formats the text
 * and hands a MessageRequest to a seam when one is set. createMessageDialog builds the real
 * QDialog from such a request. The style table drives the parse test, the Seamed fixture captures
 * requests instead of showing them, and the Dialog fixture builds dialogs without running them, so
 * results come from button clicks, Escape and close; on the offscreen platform with no seam, the
 * call returns the style's unattended answer.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One expected parse result: defaultIndex indexes buttons, with -1 for none, and escape is what
// Esc answers, mrNone when Esc does nothing.
struct StyleCase {
    const char* code;
    MessageKind kind;
    std::vector<MessageResult> buttons;
    int defaultIndex;
    MessageResult escape;
};

using K = MessageKind;

// Every code the program uses, plus the corner cases of the reading rules.
const StyleCase styleCases[] = {
    {"", K::Information, {mrOk}, 0, mrOk},
    {"!O", K::Warning, {mrOk}, 0, mrOk},
    {"!", K::Warning, {mrOk}, 0, mrOk},
    {"!o", K::Warning, {mrOk}, 0, mrOk},
    {"!S", K::Warning, {mrOk}, 0, mrOk},
    {"!s", K::Warning, {mrOk}, 0, mrOk},
    {"!_O", K::Warning, {mrOk}, 0, mrOk},
    {"X", K::Error, {mrOk}, 0, mrOk},
    {"X_o", K::Error, {mrOk}, 0, mrOk},
    {"*O", K::Information, {mrOk}, 0, mrOk},
    {"?JN", K::Confirmation, {mrYes, mrNo}, 0, mrNo},
    {"?J_N", K::Confirmation, {mrYes, mrNo}, 1, mrNo},
    {"?_JN", K::Confirmation, {mrYes, mrNo}, 0, mrNo},
    {"?_NJ", K::Confirmation, {mrYes, mrNo}, 0, mrNo},
    {"?JNA", K::Confirmation, {mrYes, mrNo, mrCancel}, 0, mrCancel},
    {"?_JNA", K::Confirmation, {mrYes, mrNo, mrCancel}, 0, mrCancel},
    {"?J_A", K::Confirmation, {mrYes, mrCancel}, 1, mrCancel},
    {"!JN", K::Warning, {mrYes, mrNo}, 0, mrNo},
    {"!_JN", K::Warning, {mrYes, mrNo}, 0, mrNo},
    {"!J_N", K::Warning, {mrYes, mrNo}, 1, mrNo},
    {"_JN?", K::Custom, {mrYes, mrNo}, 0, mrNo},
    {"O!", K::Custom, {mrOk}, 0, mrOk},
    // Layout order whatever the letters' order; dialog defaults OK, Yes, Retry; none without them.
    {"?LIWANJO", K::Confirmation, {mrYes, mrNo, mrOk, mrCancel, mrRetry, mrIgnore, mrAll}, 2, mrCancel},
    {"XWI", K::Error, {mrRetry, mrIgnore}, 0, mrNone},
    {"!NI", K::Warning, {mrNo, mrIgnore}, -1, mrNo},
    {"?J", K::Confirmation, {mrYes}, 0, mrNone},
    {"?JN___", K::Confirmation, {mrYes, mrNo}, -1, mrNo}, // underscore beyond the last button
    {"?JNA_", K::Confirmation, {mrYes, mrNo, mrCancel}, -1, mrCancel},
};

TEST(MessageStyle, Parse)
{
    for (const StyleCase& c : styleCases) {
        const MessageStyle s = MessageStyle::parse(c.code);
        EXPECT_EQ(s.kind, c.kind) << c.code;
        EXPECT_EQ(s.buttons, c.buttons) << c.code;
        EXPECT_EQ(s.defaultIndex, c.defaultIndex) << c.code;
        EXPECT_EQ(s.escapeResult, c.escape) << c.code;
        // underscore records only whether the code contains an underscore at all, even one that
        // lies beyond the last button.
        EXPECT_EQ(s.underscore, QByteArray(c.code).contains('_')) << c.code;
    }
}

TEST(MessageStyle, UnattendedResult)
{
    // Traced: ?J_N has its default on No; ?JNA_ and !NI have no default and fall to their Esc
    // results, Cancel and No; ?J_____ has neither and gives mrCancel.
    EXPECT_EQ(MessageStyle::parse("?J_N").unattendedResult(), mrNo);
    EXPECT_EQ(MessageStyle::parse("?JNA_").unattendedResult(), mrCancel); // no default: Esc
    EXPECT_EQ(MessageStyle::parse("!NI").unattendedResult(), mrNo);
    EXPECT_EQ(MessageStyle::parse("?J_____").unattendedResult(), mrCancel); // neither: as a closed window
}

// The request a message produces, taken from the seam.
class Seamed : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda captures this, so a test can change answer before the call; requests keeps
        // every request in order.
        setMessageSeam([this](const MessageRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    void TearDown() override
    {
        setMessageSeam(nullptr);
        // Clears the caption source and the language lines so that later tests see neither.
        BasisDefs().SetValue("ProgTitle", "");
        BasisDefs().List("SprachDatei").clear();
    }
    std::vector<MessageRequest> requests;
    int answer = mrYes;
};

TEST_F(Seamed, SeamAnswersWithTranslatedText)
{
    BasisDefs().SetValue("ProgTitle", "Vamo");
    // A language-file line is key, 0xA6, default, 0xA6, translation, ended by 0xFF; the call below
    // passes the key in lower case and still finds it.
    BasisDefs().List("SprachDatei") << QString("SFORM_99") + QChar(0xA6) + "Satz %d" + QChar(0xA6) + "Record %d" + QChar(0xFF);
    EXPECT_EQ(sMessageDlg("?J_N", "", "Satz %d", "sform_99", {3}), mrYes);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, "Vamo");
    // The translation, not the passed text, is formatted with {3}: Record %d becomes Record 3.
    EXPECT_EQ(requests[0].text, "Record 3");
    EXPECT_EQ(requests[0].key, "SFORM_99");
    EXPECT_EQ(requests[0].style.defaultIndex, 1);

    // A QVariant caption of 42 shows as "42", and the two characters backslash and n in the text
    // become CR LF.
    sMessageDlg("X", QVariant(42), "a\\nb", "", {});
    EXPECT_EQ(requests[1].caption, "42");
    EXPECT_EQ(requests[1].text, "a\r\nb");
    EXPECT_EQ(requests[1].key, "");
}

TEST_F(Seamed, FormatErrorReachesTheCaller)
{
    // Passing an argument makes the text a format, so the lone % throws before any request reaches
    // the seam; with no arguments the text stays as it is.
    EXPECT_THROW(sMessageDlg("!O", "c", "50 %", "", {1}), EFormatError);
    EXPECT_TRUE(requests.empty());
    sMessageDlg("!O", "c", "50 %", "", {});
    EXPECT_EQ(requests.at(0).text, "50 %");
}

TEST(MessageDialog, WithoutScreenTheDefaultButtonAnswers)
{
    // Needs the offscreen platform, where a call with no seam returns the unattended result.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    setMessageSeam(nullptr);
    EXPECT_EQ(sMessageDlg("?J_N", "Test", "Nur stderr", "", {}), mrNo);
    EXPECT_EQ(sMessageDlg("?JNA_", "Test", "Nur stderr", "", {}), mrCancel);
    EXPECT_EQ(sMessageDlg("", "Test", "Nur stderr", "", {}), mrOk);
}

// The real dialog, built but not run.
class Dialog : public ::testing::Test {
protected:
    // Replaces any previous dialog, so each build in a test starts fresh; the CR LF in the text is
    // shown by the label as a single LF.
    QDialog* build(const char* style, const QString& key = {})
    {
        MessageRequest r;
        r.style = MessageStyle::parse(style);
        r.caption = "Titel";
        r.text = "Zeile 1\r\nZeile 2";
        r.key = key;
        dialog.reset(createMessageDialog(r));
        return dialog.get();
    }
    QStringList buttonNames() const
    {
        QStringList names;
        // findChildren lists the buttons in the order they became children, which gives the layout
        // order.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            names << b->objectName();
        return names;
    }
    QPushButton* button(const char* name) const { return dialog->findChild<QPushButton*>(name); }
    QPushButton* defaultButton() const
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isDefault())
                return b;
        return nullptr;
    }
    void showActive()
    {
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
    }
    std::unique_ptr<QDialog> dialog;
};

TEST_F(Dialog, ButtonsCaptionsAndOrder)
{
    build("?LIWANJO");
    EXPECT_EQ(buttonNames(), QStringList({"Yes", "No", "OK", "Cancel", "Retry", "Ignore", "All"}));
    QStringList captions;
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        captions << b->text();
    // Captions are German and carry & mnemonics, except OK and Abbrechen.
    EXPECT_EQ(captions, QStringList({"&Ja", "&Nein", "OK", "Abbrechen", "&Wiederholen", "&Ignorieren", "&Alle"}));
    EXPECT_EQ(dialog->windowTitle(), "Titel");
    EXPECT_EQ(dialog->findChild<QLabel*>("Message")->text(), "Zeile 1\nZeile 2");
}

// A message longer than the screen is wide breaks into lines at its blanks within the screen (a word too long for
// a line at a character); every word is shown, and short lines stay as they are.
TEST_F(Dialog, ALongMessageBreaksIntoLinesWithinTheScreen)
{
    // About a thousand characters of ordinary words, far wider than a screen, for breaking at
    // blanks.
    const QString advice = QString("Bitte konvertieren Sie den Mandanten erneut und arbeiten Sie bis dahin nicht mit ihm. ")
                               .repeated(12);
    // Eight copies of one word give a blank-free run that can only break at a character.
    const QString word = QString("Kostenstellenverantwortlichenzuordnung").repeated(8);
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {{"one long line", advice},
                          {"a short line and a long one", "Kurz.\n" + advice},
                          {"one word wider than a line", "Wort: " + word + " Ende."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRequest r;
        r.style = MessageStyle::parse("!");
        r.caption = "Titel";
        r.text = c.text;
        dialog.reset(createMessageDialog(r));
        const QScreen* screen = dialog->screen();
        ASSERT_NE(screen, nullptr);
        // The whole dialog, not just the label, must fit within the available screen width.
        EXPECT_LE(dialog->sizeHint().width(), screen->availableGeometry().width());
        const QString shown = dialog->findChild<QLabel*>("Message")->text();
        // More line breaks than the input had shows that breaking took place.
        EXPECT_GT(shown.count('\n'), c.text.count('\n'));
        // Nothing is lost but blanks where the lines break.
        EXPECT_EQ(QString(shown).remove('\n').remove(' '), QString(c.text).remove('\n').remove(' '));
        // The short first line stays whole, and only the long line after it is broken.
        if (c.text.startsWith("Kurz.")) {
            EXPECT_TRUE(shown.startsWith("Kurz.\n"));
        }
    }
}

TEST_F(Dialog, EmptyStyleIsInformationWithOk)
{
    build("");
    EXPECT_EQ(buttonNames(), QStringList{"OK"});
    EXPECT_NE(dialog->findChild<QLabel*>("Image"), nullptr);
    EXPECT_EQ(defaultButton(), button("OK"));
}

TEST_F(Dialog, DefaultButtonHasTheFocus)
{
    build("?J_N");
    EXPECT_EQ(buttonNames(), QStringList({"Yes", "No"}));
    // ?J_N gives default index 1, which is No in the layout Yes, No.
    EXPECT_EQ(defaultButton(), button("No"));
    showActive();
    // Showing and activating the dialog puts the focus on the default button.
    EXPECT_EQ(QApplication::focusWidget(), button("No"));

    build("?_NJ");
    EXPECT_EQ(defaultButton(), button("Yes"));
    showActive();
    EXPECT_EQ(QApplication::focusWidget(), button("Yes"));
}

TEST_F(Dialog, CustomKindHasNoIcon)
{
    // _JN? parses as Custom, so there is no Image label and the default is the first button, Yes.
    build("_JN?");
    EXPECT_EQ(dialog->findChild<QLabel*>("Image"), nullptr);
    EXPECT_EQ(buttonNames(), QStringList({"Yes", "No"}));
    EXPECT_EQ(defaultButton(), button("Yes"));
    build("!S");
    EXPECT_NE(dialog->findChild<QLabel*>("Image"), nullptr);
    EXPECT_EQ(buttonNames(), QStringList{"OK"});
}

TEST_F(Dialog, UnderscoreBeyondTheButtonsLeavesNoDefault)
{
    build("?JN___");
    EXPECT_EQ(defaultButton(), nullptr);
}

TEST_F(Dialog, ResultsOfButtonsEscapeAndClose)
{
    build("?JNA");
    // click sets the dialog's result without the dialog being shown.
    button("No")->click();
    EXPECT_EQ(dialog->result(), mrNo);

    build("?JNA");
    showActive();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &esc);
    // With Cancel present, Esc answers Cancel; with only Yes and No it answers No.
    EXPECT_EQ(dialog->result(), mrCancel);

    build("?JN");
    showActive();
    QApplication::sendEvent(dialog.get(), &esc);
    EXPECT_EQ(dialog->result(), mrNo);

    build("?J"); // no Cancel, No or OK: Esc does nothing
    showActive();
    QApplication::sendEvent(dialog.get(), &esc);
    EXPECT_TRUE(dialog->isVisible());

    dialog->close(); // closing the window without a button
    EXPECT_EQ(dialog->result(), mrCancel);
}

TEST_F(Dialog, KeyLabel)
{
    build("*O");
    EXPECT_EQ(dialog->findChild<QLabel*>("Key"), nullptr);
    showActive();
    const int plainHeight = dialog->height();

    build("*O", "SFORM_99");
    showActive();
    auto* key = dialog->findChild<QLabel*>("Key");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->text(), "SFORM_99");
    // The key label uses 100/125 of the dialog's font size, sits 16 px in from the left with its
    // bottom 4 px above the dialog's, and the dialog grows by two thirds of the label's height: a
    // 15 px label adds 10 px.
    EXPECT_EQ(key->palette().color(QPalette::WindowText), QColor(78, 118, 158));
    EXPECT_EQ(key->font().pointSize(), qRound(dialog->font().pointSizeF() * 100 / 125));
    EXPECT_EQ(key->x(), 16);
    EXPECT_EQ(key->geometry().bottom() + 1, dialog->height() - 4);
    EXPECT_EQ(dialog->height(), plainHeight + key->height() * 2 / 3);
}

} // namespace
