#pragma once
// Driving a modal window as the user does, from a poll that goes on in the window's own event loop. A form
// initialises itself from an event it posts when it first shows, and only the event loop of its modal run delivers
// that event (a poll's callback that processes events does not): a form is driven once that initialisation has
// returned and the test's `ready` check holds, never before. A window left open, or one that blocks the driven one,
// fails the test and is shut, so that every modal loop returns and no test hangs.
#include "framework/forms/TsForm.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace vamo::test {

// True for a form whose initialisation has returned, and for any other window (it has none to wait for).
inline bool initialised(const QWidget& w)
{
    const auto* form = qobject_cast<const forms::TsForm*>(&w);
    return !form || form->Initialised();
}

inline void settleWindows(int rounds = 5)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

// A window that stays open although it was closed (its close refused, or a window nobody drives) fails the test
// and is shut here, so that the event loop of its modal run returns.
inline void shutLeftOpen(QWidget* w, const char* why)
{
    if (!w || !w->isVisible())
        return;
    ADD_FAILURE() << why << ": " << w->metaObject()->className() << " \"" << w->windowTitle().toStdString() << '"';
    if (auto* form = qobject_cast<forms::TsForm*>(w)) {
        form->hide();
        emit form->closed();
    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
        dialog->reject();
    } else {
        w->hide();
    }
}

// Runs `open`, the user's action that shows a window of class T modally. Once that window is the active modal one,
// has initialised itself and `ready` holds for it, `drive` runs on it and the window is closed (as by its close
// button) unless `drive` closed it. `drive` may open and drive further windows the same way: each modal window runs
// an event loop of its own, in which this poll goes on. A close the window refuses, or a window that blocks
// `drive`, fails the test when `limitMs` is up and is shut. False when no such window was driven.
template <class T>
bool driveModal(const std::function<void()>& open, const std::function<bool(T&)>& ready,
                const std::function<void(T&)>& drive, int limitMs = 60000)
{
    enum class Step { Waiting, Driving, Closing, Done };
    Step step = Step::Waiting;
    QPointer<T> window;
    QDeadlineTimer deadline(limitMs);
    QDeadlineTimer closeDeadline;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        switch (step) {
        case Step::Waiting: {
            auto* shown = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!shown || !shown->isVisible() || !initialised(*shown) || !ready(*shown)) {
                if (deadline.hasExpired())
                    shutLeftOpen(QApplication::activeModalWidget(), shown ? "the window to drive never got ready"
                                                                          : "a window blocks the one to drive");
                return;
            }
            window = shown;
            step = Step::Driving;
            settleWindows();
            if (window) {
                QApplication::setActiveWindow(window);
                drive(*window);
            }
            step = Step::Closing;
            closeDeadline.setRemainingTime(5000);
            if (window && window->isVisible())
                window->close();
            return;
        }
        case Step::Driving:
            // Only a window that `drive` left nobody to drive is shut: the innermost modal one.
            if (deadline.hasExpired())
                shutLeftOpen(QApplication::activeModalWidget(), "a window blocks the driven one");
            return;
        case Step::Closing:
            if (!window || !window->isVisible()) {
                step = Step::Done;
                return;
            }
            if (closeDeadline.hasExpired()) {
                // A window left open above the driven one first, then the driven one itself.
                QWidget* top = QApplication::activeModalWidget();
                shutLeftOpen(top && top != window.data() ? top : window.data(), "the driven window refuses to close");
            } else if (QApplication::activeModalWidget() == window.data()) {
                window->close();
            }
            return;
        case Step::Done:
            return;
        }
    });
    timer.start();
    open();
    timer.stop();
    return step != Step::Waiting;
}

// The same for a window that is ready once it has initialised itself.
template <class T>
bool driveModal(const std::function<void()>& open, const std::function<void(T&)>& drive, int limitMs = 60000)
{
    return driveModal<T>(open, [](T&) { return true; }, drive, limitMs);
}

} // namespace vamo::test
