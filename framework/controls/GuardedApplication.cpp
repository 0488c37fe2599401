/*
 * notify runs each event dispatch inside a try block. An escaping exception goes to report, which
 * shows one message at a time through showActionError and only logs failures while reporting_ is
 * set. The event then counts as unhandled.
 */
#include "framework/controls/GuardedApplication.h"

#include "framework/controls/UserAction.h"
#include "framework/core/Errors.h"

#include <QScopedValueRollback>
#include <QtDebug>
#include <exception>

namespace vamo::controls {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        report(&error);
    } catch (...) {
        report(nullptr);
    }
    return false;
}

void GuardedApplication::actionFailed(const std::exception&) {}

void GuardedApplication::report(const std::exception* error)
{
    // A non-standard exception is shown with this generic text.
    const std::runtime_error unknown("Unbekannter Fehler");
    const std::exception& shown = error ? *error : unknown;
    // The message's own window may fail the same way (a paint, a timer): one message at a time, the rest logged.
    if (reporting_) {
        // For an EVamo the log gets its text() instead of what().
        const auto* vamo = dynamic_cast<const EVamo*>(&shown);
        qWarning().noquote() << (vamo ? vamo->text() : QString::fromLocal8Bit(shown.what()));
        return;
    }
    // The rollback resets reporting_ when report returns, even when showActionError throws.
    QScopedValueRollback showing(reporting_, true);
    try {
        showActionError(shown);
    } catch (...) {
        // When the message itself cannot be shown, the original error is logged.
        qWarning().noquote() << QString::fromLocal8Bit(shown.what());
    }
}

} // namespace vamo::controls
