#pragma once
// TKFKALK: the frame of the calculation list layout. It holds no data; it prints the cost allocation sheet's
// report of its printer menu and removes the line form's report variables when it is left.
#include "framework/forms/TsForm.h"

namespace vamo::grid {
class TsNavBar;
}

namespace vamo::allocation {

class TKFKALK : public forms::TsForm {
    Q_OBJECT
public:
    explicit TKFKALK(QWidget* owner = nullptr);
    ~TKFKALK() override;

    grid::TsNavBar* pNavBar1 = nullptr;

    void Print(const QString& menuCaption);
    void FormDeactivate();

protected:
    void bindFields(forms::ComponentBinder& binder) override;
    void FormCreate() override;
    bool event(QEvent* e) override;
};

} // namespace vamo::allocation
