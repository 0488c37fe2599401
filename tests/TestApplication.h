#pragma once
// The application object of the test programs. An exception that an event handler lets through (a key, a click, a
// timer, a queued call) fails the running test with its text; the programs' guard would only show it and go on, so
// the test would pass. So does a failed user action that a control caught and showed as a message (offscreen the
// message is only printed): a test that provokes such a failure on purpose says so with ExpectedActionErrors. A
// silent abort stays silent, as in the programs. A test of that guard itself turns it on for a scope with
// ProgramGuard.
#include "framework/controls/GuardedApplication.h"

#include <QString>
#include <QStringList>

namespace vamo::test {

class ExpectedActionErrors;

class TestApplication : public vamo::controls::GuardedApplication {
public:
    using GuardedApplication::GuardedApplication;
    bool notify(QObject* receiver, QEvent* event) override;
    void actionFailed(const std::exception& error) override;

private:
    friend class ProgramGuard;
    friend class ExpectedActionErrors;
    int programGuards_ = 0;
    ExpectedActionErrors* expected_ = nullptr;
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

// While it lives, failed user actions that the controls show as messages are collected here instead of failing the
// test; the test then checks what was refused and why (texts()).
class ExpectedActionErrors {
public:
    ExpectedActionErrors();
    ~ExpectedActionErrors();
    ExpectedActionErrors(const ExpectedActionErrors&) = delete;
    ExpectedActionErrors& operator=(const ExpectedActionErrors&) = delete;

    const QStringList& texts() const { return texts_; }

private:
    friend class TestApplication;
    ExpectedActionErrors* outer_ = nullptr;
    QStringList texts_;
};

} // namespace vamo::test
