// A failure that an event handler lets through (a key, a timer, a queued call) is shown in the message dialog by
// the application object, and the program goes on handling events.
#include "framework/controls/GuardedApplication.h"
#include "framework/controls/UserAction.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/DataTypes.h"
#include "tests/TestApplication.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <functional>

namespace {

struct GuardMessages {
    QStringList texts;
    GuardMessages()
    {
        setMessageSeam([this](const MessageRequest& r) {
            texts << r.text;
            return int(mrOk);
        });
    }
    ~GuardMessages() { setMessageSeam({}); }
};

// A widget whose key handler fails with what the case throws.
class FailingWidget : public QWidget {
public:
    std::function<void()> fail;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override
    {
        ++keys;
        fail();
    }
};

struct GuardCase {
    const char* name;
    std::function<void()> fail;
    QStringList shown;
};

} // namespace

TEST(ApplicationGuard, AFailureInAHandlerIsShownAndTheProgramGoesOn)
{
    ASSERT_NE(qobject_cast<vamo::controls::GuardedApplication*>(QCoreApplication::instance()), nullptr);
    const vamo::test::ProgramGuard programGuard; // the programs' guard, not the test programs' one
    const GuardCase cases[] = {
        {"program's error", [] { throw EConvertError(QStringLiteral("'x5' ist kein gültiger Integerwert")); },
         {"'x5' ist kein gültiger Integerwert"}},
        {"library's error", [] { throw std::runtime_error("vector::_M_range_check"); }, {"vector::_M_range_check"}},
        {"anything else", [] { throw 42; }, {"Unbekannter Fehler"}},
        {"silent abort", [] { Abort(); }, {}},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuardMessages messages;
        FailingWidget widget;
        widget.fail = c.fail;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        EXPECT_NO_THROW(QCoreApplication::sendEvent(&widget, &press));
        EXPECT_EQ(messages.texts, c.shown);
        // A timer's handler fails the same way; the next events are handled as before.
        messages.texts.clear();
        QTimer::singleShot(0, &widget, c.fail);
        EXPECT_NO_THROW(QCoreApplication::processEvents());
        EXPECT_EQ(messages.texts, c.shown);
        widget.fail = [] {};
        QCoreApplication::sendEvent(&widget, &press);
        EXPECT_EQ(widget.keys, 2);
    }
}

TEST(ApplicationGuard, InATestProgramAFailureInAHandlerFailsTheRunningTest)
{
    FailingWidget widget;
    widget.fail = [] { throw EConvertError(QStringLiteral("'x5' ist kein gültiger Integerwert")); };
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_NONFATAL_FAILURE(QCoreApplication::sendEvent(&widget, &press), "'x5' ist kein gültiger Integerwert");
    QTimer::singleShot(0, &widget, [] { throw std::runtime_error("vector::_M_range_check"); });
    EXPECT_NONFATAL_FAILURE(QCoreApplication::processEvents(), "vector::_M_range_check");
    // A silent abort stays silent, as in the programs.
    widget.fail = [] { Abort(); };
    QCoreApplication::sendEvent(&widget, &press);
    EXPECT_EQ(widget.keys, 2);
}

// A control that catches its own action's failure shows it as a message, which offscreen is only printed: in a test
// program it fails the running test all the same, unless the test declared it expected.
TEST(ApplicationGuard, InATestProgramAFailedUserActionThatAControlShowsFailsTheRunningTest)
{
    GuardMessages messages;
    const auto failingAction = [] {
        return vamo::controls::runGuarded([] { throw EConvertError(QStringLiteral("'x5' ist kein gültiger Integerwert")); });
    };
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(failingAction()), "'x5' ist kein gültiger Integerwert");
    {
        const vamo::test::ExpectedActionErrors expected;
        EXPECT_FALSE(failingAction());
        EXPECT_EQ(expected.texts(), QStringList{QStringLiteral("'x5' ist kein gültiger Integerwert")});
    }
    // A silent abort stays silent, as in the programs.
    EXPECT_FALSE(vamo::controls::runGuarded([] { Abort(); }));
    EXPECT_EQ(messages.texts, QStringList(2, QStringLiteral("'x5' ist kein gültiger Integerwert")));
}
