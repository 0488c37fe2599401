#pragma once
// Runs an action on a double click into a widget (a grid's viewport: its rows, not its titles) and consumes it.
#include <QEvent>
#include <QObject>
#include <functional>

namespace vamo::lookup {

class DoubleClickHook : public QObject {
public:
    DoubleClickHook(QObject* viewport, std::function<void()> onDoubleClick)
        : QObject(viewport), onDoubleClick_(std::move(onDoubleClick))
    {
        viewport->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonDblClick) {
            onDoubleClick_();
            return true;
        }
        return false;
    }

private:
    std::function<void()> onDoubleClick_;
};

} // namespace vamo::lookup
