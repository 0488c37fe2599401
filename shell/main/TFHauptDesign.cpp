// The main window's part in run-time designing: WM_DESIGNMODE switches the one form designer on for a form and
// off again; while a base form is designed its own system-menu entries are gone.
#include "shell/main/TFHaupt.h"

#include "framework/core/BasisDefs.h"
#include "framework/designer/FormDesigner.h"
#include "framework/designer/inspector/ObjectInspector.h"
#include "framework/forms/TsForm.h"

#include <QAction>
#include <QMenu>

namespace vamo::shell {

namespace {

// The form's own entries (commands 1 to 99) and their separators leave its system menu while it is designed.
void removeSystemEntries(QWidget* form)
{
    auto* base = qobject_cast<forms::TsForm*>(form);
    QMenu* menu = base ? base->systemMenu() : nullptr;
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    for (QAction* a : actions) {
        const int command = a->data().toInt();
        if (a->isSeparator() || (command >= 1 && command <= 99)) {
            menu->removeAction(a);
            delete a;
        }
    }
}

} // namespace

void TFHaupt::SetDesignMode(QWidget* form, bool on)
{
    if (!on) {
        if (FDesigner && FDesigner->active())
            FDesigner->setActive(false); // designEnded follows
        else if (FDesigner)
            designInspector(false, designedForm_);
        return;
    }
    if (!form || BasisDefs().GetValue(QStringLiteral("Designer")) == QLatin1String("0"))
        return;
    if (!FDesigner) {
        FDesigner = new designer::FormDesigner(this);
        FDesigner->setObjectName(QStringLiteral("FDesigner"));
        connect(FDesigner, &designer::FormDesigner::activeChanged, this, [this](bool active) {
            if (!active)
                designEnded();
        });
    }
    if (FDesigner->active() && FDesigner->designedControl() != form)
        FDesigner->setActive(false);
    designedForm_ = form;
    FDesigner->setDesignedControl(form);
    FDesigner->setActive(true);
    designInspector(true, form);
    removeSystemEntries(form);
}

void TFHaupt::designEnded()
{
    designInspector(false, designedForm_);
    if (auto* base = qobject_cast<forms::TsForm*>(designedForm_.data()))
        base->BuildSystemMenu();
}

// The property inspector: created once (without owner) on the first switch-on, given FDesigner (its context menu
// and events go to the inspector); shown and filled for the designed form on every switch-on, hidden on
// switch-off. It lives until the main window goes.
designer::TObjectinspector* TFHaupt::objectInspector() const { return FInspector.data(); }

void TFHaupt::designInspector(bool on, QWidget* form)
{
    if (!on) {
        if (FInspector) {
            FInspector->SetDesignForm(nullptr);
            FInspector->hide();
        }
        return;
    }
    if (!FInspector) {
        FInspector = new designer::TObjectinspector;
        FInspector->SetDesigner(FDesigner);
    }
    FInspector->SetDesignForm(form);
    FInspector->show();
    FInspector->FillComponents();
}

} // namespace vamo::shell
