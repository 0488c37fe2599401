/*
 * Checks that moving the focus onto a TsEdit, a class derived from it or a class named TSMEMO
 * paints that control's Base colour with the highlight colour held by BasisDefs, and that leaving
 * the control writes back the colour saved on entry. The fixture builds one shown, active form for
 * each test. TearDown resets the context-help callback, the highlight switch and the StdHighColor
 * setting so that no test carries its settings into the next. Further tests cover the colour
 * setting, switching highlighting off and on, the context-help callback with the form as owner,
 * and an exception from that callback reaching the message seam as a warning.
 */
#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/controls/TsEdit.h"
#include "tests/TestApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

// A class derived from the data-aware edit; only the class names matter to the highlighting.
class TsDateEdit : public TsEdit {
    Q_OBJECT
public:
    using TsEdit::TsEdit;
};

// Class names compare without regard to case.
class TSMEMO : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};

namespace {

// A shown, active form with a TsEdit, a derived edit and a plain line edit inside a panel.
class Highlight : public ::testing::Test {
protected:
    void SetUp() override
    {
        BasisDefs(); // exists before any form, as in the program, so it sees every focus change
        form = std::make_unique<QWidget>();
        form->setObjectName("Form");
        auto* panel = new QWidget(form.get());
        auto* layout = new QVBoxLayout(panel);
        edit = new TsEdit(panel);
        derived = new TsDateEdit(panel);
        plain = new QLineEdit(panel);
        memo = new TSMEMO(panel);
        layout->addWidget(memo);
        layout->addWidget(edit);
        layout->addWidget(derived);
        layout->addWidget(plain);
        // The edit gets a known white Base so that savedColor and the colour written back on
        // leaving can both be compared with a fixed value.
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, Qt::white);
        edit->setPalette(p);
        form->show();
        // Qt delivers focus-in events only to widgets in the active window, so the test stops here
        // if activation did not happen.
        QApplication::setActiveWindow(form.get());
        ASSERT_EQ(QApplication::activeWindow(), form.get());
        // Focus starts on the plain line edit, which is never highlighted, so each test's first
        // setFocus is a real focus change.
        plain->setFocus();
    }

    void TearDown() override
    {
        BasisDefs().OnContextHelp = nullptr;
        BasisDefs().SetHighlight(true);
        BasisDefs().SetValue("StdHighColor", "clLime");
        form.reset();
    }

    // Reads the palette role that highlighting paints and restores.
    static QColor base(QWidget* w) { return w->palette().color(QPalette::Base); }

    std::unique_ptr<QWidget> form;
    TsEdit* edit = nullptr;
    TsDateEdit* derived = nullptr;
    QLineEdit* plain = nullptr;
    TSMEMO* memo = nullptr;
};

TEST_F(Highlight, FocusPaintsTheEditAndRestoresIt)
{
    const QColor plainColour = base(plain);
    edit->setFocus();
    // clLime, the value TearDown restores for StdHighColor, shows as pure green (0,255,0).
    EXPECT_EQ(base(edit), QColor(0, 255, 0));
    EXPECT_EQ(BasisDefs().highlightedControl(), edit);
    EXPECT_EQ(BasisDefs().savedColor, QColor(Qt::white));

    plain->setFocus();
    EXPECT_EQ(base(edit), QColor(Qt::white));
    EXPECT_EQ(base(plain), plainColour);
    EXPECT_EQ(BasisDefs().highlightedControl(), nullptr);

    derived->setFocus(); // a class derived from TsEdit counts as well
    EXPECT_EQ(base(derived), QColor(0, 255, 0));
    memo->setFocus();
    EXPECT_EQ(base(memo), QColor(0, 255, 0));
    // Moving from one highlighted control to another restores the first before painting the
    // second.
    EXPECT_NE(base(derived), QColor(0, 255, 0));
}

TEST_F(Highlight, ColourFromSettingAndOverwrittenSavedColour)
{
    BasisDefs().SetValue("StdHighColor", "clRed");
    edit->setFocus();
    EXPECT_EQ(base(edit), QColor(255, 0, 0));
    // Whatever savedColor holds when the focus leaves is what gets written back, not the colour
    // that was read on entry.
    BasisDefs().savedColor = QColor(1, 2, 3); // a colour-choice edit keeps the colour chosen meanwhile
    plain->setFocus();
    EXPECT_EQ(base(edit), QColor(1, 2, 3));
    // A setting that names no known colour falls back to green (0,255,0), as the next lines show.
    BasisDefs().SetValue("StdHighColor", "kein Farbname");
    edit->setFocus();
    EXPECT_EQ(base(edit), QColor(0, 255, 0));
}

TEST_F(Highlight, SwitchingOffRestoresAtOnce)
{
    edit->setFocus();
    // Switching off restores the focused control at once rather than waiting for its next focus
    // change.
    BasisDefs().SetHighlight(false);
    EXPECT_EQ(base(edit), QColor(Qt::white));
    derived->setFocus();
    EXPECT_NE(base(derived), QColor(0, 255, 0));
    BasisDefs().SetHighlight(true); // re-evaluated at once for the focused control
    EXPECT_EQ(base(derived), QColor(0, 255, 0));
}

TEST_F(Highlight, ContextHelpWithTheFormAsOwner)
{
    std::vector<std::pair<QObject*, QWidget*>> calls;
    BasisDefs().OnContextHelp = [&](QObject* owner, QWidget* control, const QString& text) {
        EXPECT_TRUE(text.isEmpty());
        calls.emplace_back(owner, control);
    };
    edit->setFocus();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, form.get());
    EXPECT_EQ(calls[0].second, edit);

    // The form's name is read when the focus changes, so renaming the already shown form is enough
    // to suppress the second call.
    form->setObjectName("FContextHelp"); // the help window itself asks for no help
    plain->setFocus();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(Highlight, ErrorsAreShownAsMessage)
{
    // Collects the error texts raised while the test runs; the throwing callback must produce
    // exactly one.
    const vamo::test::ExpectedActionErrors expectedFailures;
    std::vector<MessageRequest> shown;
    // The seam stands in for the real dialog: it records each request and answers OK.
    setMessageSeam([&](const MessageRequest& r) {
        shown.push_back(r);
        return int(mrOk);
    });
    BasisDefs().OnContextHelp = [](QObject*, QWidget*, const QString&) { throw std::runtime_error("kaputt"); };
    edit->setFocus();
    // The seam is cleared before the asserts, because a failing ASSERT returns early and would
    // otherwise leave it installed for later tests.
    setMessageSeam(nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "FOCUSControl");
    EXPECT_EQ(shown[0].text, "kaputt");
    EXPECT_EQ(shown[0].key, "SBASIS_368");
    EXPECT_EQ(shown[0].style.kind, MessageKind::Warning);
    EXPECT_EQ(expectedFailures.texts().size(), 1);
}

} // namespace

#include "HighlightTest.moc"
