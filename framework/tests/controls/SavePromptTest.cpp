// The key edit's save question ("Daten wurden geändert !\r\nSpeichern ?") comes when the focus returns to it while
// Escape is held: an Escape the user has let go of asks nothing later, neither the Escape a control passed on to its
// form nor one whose release the platform dropped while a question blocked the window.
#include "ControlTestSupport.h"
#include "tests/TestApplication.h"
#include "framework/controls/TsEdit.h"
#include "framework/core/KeyState.h"
#include "framework/core/MessageDialog.h"

#include <QDialog>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

using namespace vamo::test;

namespace {

void settleKeys()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The key edit and a name edit on the fixture's form, one record in edit by a name typed.
struct KeyedRecordForm {
    FormFixture f;
    TsEdit* keyEdit = nullptr;
    TsEdit* name = nullptr;
    QStringList asked;

    KeyedRecordForm()
    {
        KeyState::instance(); // the keys are tracked from here on, as in a program that asked before
        f.table->AppendRecord({1, "A", QVariant(), "J", 0.0});
        keyEdit = new TsEdit(f.form.get());
        keyEdit->SetDataSource(f.source);
        keyEdit->SetDataField("ID");
        keyEdit->SetPrimary(true);
        name = new TsEdit(f.form.get());
        name->move(0, 40);
        name->SetDataSource(f.source);
        name->SetDataField("NAME");
        f.show();
        setMessageSeam([this](const MessageRequest& r) {
            asked << r.text;
            return int(mrCancel);
        });
    }
    ~KeyedRecordForm() { setMessageSeam({}); }

    void typeName(const QString& text)
    {
        name->setFocus();
        type(name, text);
        settleKeys();
    }
};

} // namespace

TEST(SavePrompt, AnEscapeLetGoOfAsksNothingWhenTheFocusReturnsToTheKeyEdit)
{
    struct Case {
        const char* name;
        std::function<void(KeyedRecordForm&)> escape; // Escape pressed and let go of, the focus left in the name edit
    };
    const Case cases[] = {
        {"passed on to the form by an edit",
         [](KeyedRecordForm& k) {
             escape(k.name); // takes the typing back
             escape(k.name); // passed on to the form, which closes: it has no tab stop of its own
             settleKeys();
             k.f.show();
             k.typeName(QStringLiteral("z"));
         }},
        {"released while a question blocked the window",
         [](KeyedRecordForm& k) {
             QWindow* window = k.f.form->windowHandle();
             ASSERT_NE(window, nullptr);
             QTest::keyPress(window, Qt::Key_Escape);
             QDialog question(k.f.form.get());
             question.setWindowModality(Qt::ApplicationModal);
             question.show();
             settleKeys();
             QTest::keyRelease(window, Qt::Key_Escape); // the platform drops it: the form is blocked
             question.hide();
             QApplication::setActiveWindow(k.f.form.get());
             settleKeys();
             k.typeName(QStringLiteral("z"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedRecordForm k;
        k.typeName(QStringLiteral("x"));
        ASSERT_EQ(k.f.table->State(), dsEdit);
        c.escape(k);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(k.f.table->State(), dsEdit);
        ASSERT_TRUE(k.f.form->isVisible());
        k.asked.clear();
        QTest::mouseClick(k.keyEdit, Qt::LeftButton);
        settleKeys();
        EXPECT_TRUE(k.keyEdit->hasFocus());
        EXPECT_TRUE(k.asked.isEmpty()) << k.asked.join(u'|').toStdString();
        EXPECT_EQ(k.f.table->State(), dsEdit);
    }
}

// While Escape is held the question comes, once.
TEST(SavePrompt, EscapeHeldAsTheFocusReturnsAsksOnce)
{
    KeyedRecordForm k;
    k.typeName(QStringLiteral("x"));
    QTest::keyPress(k.name, Qt::Key_Escape);
    k.keyEdit->setFocus();
    settleKeys();
    QTest::keyRelease(k.keyEdit, Qt::Key_Escape);
    EXPECT_EQ(k.asked, QStringList{QStringLiteral("Daten wurden geändert !\r\nSpeichern ?")});
    EXPECT_EQ(k.f.table->State(), dsEdit);
}
