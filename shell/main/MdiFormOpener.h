#pragma once
// Opening registered forms in the main window: as MDI child (an open one owned by the main window is only
// brought to the front) or modally with its ReturnValue as result.
#include "shell/dispatch/DispatchServices.h"

#include <QString>
#include <functional>

class QMdiArea;
class QWidget;

namespace vamo::shell {

class FormRegistry;

class MdiFormOpener : public FormOpener {
public:
    // `maskOf` gives the mask name the operator's group has for a class name (empty: the built-in design). The
    // form's rights level is the request's (the dispatcher's level of the command).
    MdiFormOpener(QWidget* mainWindow, QMdiArea* area, const FormRegistry& registry,
                  std::function<QString(const QString&)> maskOf = {});

    std::optional<FormFlags> registeredForm(const QString& word) const override;
    // Asks every MDI child to close, from the last to the first; false when one stays open.
    bool closeAllChildren() override;
    QString openForm(const FormOpenRequest& request) override;

    // Shows the first open MDI form owned by the main window whose name (a base form's class name, regardless
    // of case) is `name`; false when there is none.
    bool ActivateOpenForm(const QString& name);

private:
    QWidget* mainWindow_;
    QMdiArea* area_;
    const FormRegistry& registry_;
    std::function<QString(const QString&)> maskOf_;
};

} // namespace vamo::shell
