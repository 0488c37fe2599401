#pragma once
// The programs' application object. An exception that an event handler lets through (a key, a click, a timer, a
// queued call) is shown in the message dialog like a failed user action, and the program goes on: out of the
// event loop it would end the program, leaving the operator's session and record locks behind.
#include <QApplication>
#include <exception>

namespace vamo::controls {

class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Told of every failed user action before it is shown (showActionError), an abort excepted. The programs only
    // show it; the test programs fail the running test unless it declared the failure as expected.
    virtual void actionFailed(const std::exception& error);

private:
    void report(const std::exception* error);

    bool reporting_ = false; // a message is on screen: a failure while it is shown goes to the log only
};

} // namespace vamo::controls
