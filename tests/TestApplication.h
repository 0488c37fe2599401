#pragma once
// The application object of the test programs. An exception that an event handler lets through (a key, a click, a
// timer, a queued call) fails the running test with its text; the programs' guard would only show it and go on, so
// the test would pass. A silent abort stays silent, as in the programs. A test of that guard itself turns it on for
// a scope with ProgramGuard.
#include "framework/controls/GuardedApplication.h"

namespace vamo::test {

class TestApplication : public vamo::controls::GuardedApplication {
public:
    using GuardedApplication::GuardedApplication;
    bool notify(QObject* receiver, QEvent* event) override;

private:
    friend class ProgramGuard;
    int programGuards_ = 0;
};

// While it lives, escaping exceptions go to the programs' guard (shown in the message dialog) instead of failing
// the test.
class ProgramGuard {
public:
    ProgramGuard();
    ~ProgramGuard();
    ProgramGuard(const ProgramGuard&) = delete;
    ProgramGuard& operator=(const ProgramGuard&) = delete;
};

} // namespace vamo::test
