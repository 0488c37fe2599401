#pragma once
// The main window's part in designing a lookup list, played by a test: while it lives it is the window the
// design-mode messages go to, and each one is handed to `onDesign`.
#include "framework/forms/SystemMenu.h"

#include <QWidget>
#include <functional>

namespace vamo::test {

struct DesignModeWindow : QWidget {
    std::function<void(forms::DesignModeEvent*)> onDesign;

    DesignModeWindow() { forms::systemMenuSeams().mainWindow = [this] { return this; }; }
    ~DesignModeWindow() override { forms::systemMenuSeams().mainWindow = nullptr; }
    DesignModeWindow(const DesignModeWindow&) = delete;
    DesignModeWindow& operator=(const DesignModeWindow&) = delete;

    bool event(QEvent* e) override
    {
        if (e->type() != forms::WM_DESIGNMODE)
            return QWidget::event(e);
        if (onDesign)
            onDesign(static_cast<forms::DesignModeEvent*>(e));
        return true;
    }
};

} // namespace vamo::test
