#pragma once
// The SQL-wait cursor while a statement runs or a window of rows is read: shown while the object lives, in a
// program with windows only (nested uses are counted by Qt's cursor stack).
#include <QApplication>
#include <QCursor>

class WaitCursor {
public:
    WaitCursor() : shown_(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (shown_)
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};
