/*
 * Turns exceptions and shown action errors into test failures or hands them to the program's
 * guard. While any ProgramGuard lives, programGuards_ is above zero: notify then defers to
 * GuardedApplication, and actionFailed does nothing. Otherwise notify catches whatever escapes
 * QApplication::notify and reports it with ADD_FAILURE. actionFailed appends the error text to the
 * innermost ExpectedActionErrors if one is registered, and fails the test if none is.
 * ExpectedActionErrors form a stack through outer_, and each one restores its predecessor when it
 * is destroyed.
 */
#include "tests/TestApplication.h"

#include "framework/data/DataTypes.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace vamo::test {

namespace {

// Null when the application object is not a TestApplication, so the guards and collectors below
// then change nothing.
TestApplication* testApp() { return dynamic_cast<TestApplication*>(QCoreApplication::instance()); }

QString errorText(const std::exception& error)
{
    const auto* vamo = dynamic_cast<const EVamo*>(&error);
    return vamo ? vamo->text() : QString::fromLocal8Bit(error.what());
}

QString describe(const QObject* receiver, const QEvent* event)
{
    return QStringLiteral("%1 \"%2\", event %3")
        .arg(QString::fromLatin1(receiver ? receiver->metaObject()->className() : "(none)"),
             receiver ? receiver->objectName() : QString())
        .arg(int(event ? event->type() : QEvent::None));
}

} // namespace

bool TestApplication::notify(QObject* receiver, QEvent* event)
{
    if (programGuards_ > 0)
        return GuardedApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
    } catch (const EVamo& error) {
        ADD_FAILURE() << "Exception out of an event handler (" << describe(receiver, event).toStdString()
                      << "): " << error.text().toStdString();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "Exception out of an event handler (" << describe(receiver, event).toStdString()
                      << "): " << error.what();
    } catch (...) {
        ADD_FAILURE() << "Unknown exception out of an event handler (" << describe(receiver, event).toStdString()
                      << ")";
    }
    // A caught exception leaves the event reported as not handled; EAbort is swallowed without any
    // failure.
    return false;
}

void TestApplication::actionFailed(const std::exception& error)
{
    if (programGuards_ > 0)
        return;
    if (expected_) {
        expected_->texts_.append(errorText(error));
        return;
    }
    ADD_FAILURE() << "A user action failed and its error was shown: " << errorText(error).toStdString();
}

ProgramGuard::ProgramGuard()
{
    if (TestApplication* app = testApp())
        ++app->programGuards_;
}

ProgramGuard::~ProgramGuard()
{
    if (TestApplication* app = testApp())
        --app->programGuards_;
}

ExpectedActionErrors::ExpectedActionErrors()
{
    if (TestApplication* app = testApp()) {
        outer_ = app->expected_;
        app->expected_ = this;
    }
}

ExpectedActionErrors::~ExpectedActionErrors()
{
    if (TestApplication* app = testApp()) {
        app->expected_ = outer_;
        // Texts collected in a nested scope are also passed on to the enclosing one, so an outer
        // check sees them too.
        if (outer_)
            outer_->texts_.append(texts_);
    }
}

} // namespace vamo::test
