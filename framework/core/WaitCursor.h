#pragma once
// The wait (SQL-wait) cursor while a statement runs, a window of rows is read or a plug-in works: shown while the
// object lives, in a program with a screen only (nested uses are counted by Qt's cursor stack).
#include <QGuiApplication>

class WaitCursor {
public:
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};
