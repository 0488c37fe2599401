#include "tests/TestApplication.h"

#include "framework/data/DataTypes.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace vamo::test {

namespace {

TestApplication* testApp() { return dynamic_cast<TestApplication*>(QCoreApplication::instance()); }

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
    return false;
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

} // namespace vamo::test
