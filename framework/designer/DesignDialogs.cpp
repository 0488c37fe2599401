/*
 * Connects the designer's alignment, grid and tab-order dialogs to the designed form. Each Run
 * function first checks that there is something to act on, then shows its dialog modally and hands
 * the result to an apply function. The alignment and tab-order apply functions write new bounds or
 * TabOrder values through the component model. Then they call changed() and emit modified(), so
 * the glass redraws and listeners learn of the edit. Grid size only stores new steps on the
 * designer.
 */
#include "framework/designer/DesignDialogs.h"

#include "framework/core/Helpers.h"
#include "framework/designer/DesignControls.h"
#include "framework/designer/Designer.h"
#include "framework/designer/FormDesigner.h"
#include "framework/designer/TsAlignmentForm.h"
#include "framework/designer/TsGridSize.h"
#include "framework/designer/TsTabOrderForm.h"
#include "framework/forms/Component.h"
#include "framework/forms/VclLayout.h"

#include <QLineEdit>
#include <QWidget>

namespace vamo::designer {

using namespace vamo::forms;

namespace {

// The selected controls the alignment moves: every selected control except the designed form.
QList<QWidget*> alignedControls(const Designer& designer)
{
    QList<QWidget*> out;
    for (QWidget* w : designer.selection())
        if (w != designer.designedControl() && isDesignControl(w))
            out << w;
    return out;
}

// The windowed controls of a container in their effective tab order: by TabOrder (those without one after),
// then by creation.
QList<QWidget*> tabControls(const Designer& designer, QWidget* container)
{
    QList<QWidget*> out;
    for (QObject* o : streamChildren(designer.designedControl(), container))
        if (isWindowedControl(o))
            out << static_cast<QWidget*>(o);
    sortByTabOrder(out);
    return out;
}

} // namespace

bool applyAlignment(Designer& designer, HAlign h, VAlign v)
{
    const QList<QWidget*> controls = alignedControls(designer);
    // Returns false without touching anything when there is nothing to move or both axes are None.
    if (controls.isEmpty() || (h == HAlign::None && v == VAlign::None))
        return false;
    QList<QRect> rects;
    for (QWidget* w : controls)
        rects << w->geometry();
    // The client size is taken from the first control's parent only, and it is an empty size when
    // that control has no parent.
    QWidget* parent = controls.constFirst()->parentWidget();
    const QSize client = parent ? clientRectOf(parent).size() : QSize();
    const QList<QRect> placed = alignRects(rects, h, v, client);
    bool moved = false;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        // Only rectangles that changed are written, so an alignment that leaves everything in
        // place returns false and emits nothing.
        if (placed[i] == rects[i])
            continue;
        setDesignedBounds(controls[i], placed[i]);
        moved = true;
    }
    if (moved) {
        designer.changed();
        emit designer.modified();
    }
    return moved;
}

void applyGridSize(Designer& designer, const QString& x, const QString& y)
{
    designer.setGridStep(QPoint(sStrToInt(x), sStrToInt(y)));
}

QWidget* tabOrderContainer(const Designer& designer)
{
    const QList<QWidget*> selected = designer.selection();
    if (selected.isEmpty())
        return designer.designedControl();
    QWidget* first = selected.constFirst();
    // The form and windowed controls are containers themselves; a non-windowed control's tab order
    // is that of its parent's children.
    if (first == designer.designedControl() || isWindowedControl(first))
        return first;
    return first->parentWidget();
}

QStringList tabOrderEntries(const Designer& designer)
{
    QWidget* container = tabOrderContainer(designer);
    if (!container)
        return {};
    QList<TabControl> controls;
    const QList<QWidget*> ordered = tabControls(designer, container);
    for (qsizetype i = 0; i < ordered.size(); ++i)
        controls.append({ordered[i]->objectName(), componentState(ordered[i])->cls->name, int(i)});
    return tabOrderList(controls);
}

bool applyTabOrderEntries(Designer& designer, const QStringList& entries)
{
    QWidget* form = designer.designedControl();
    if (!form)
        return false;
    const auto assignments = tabOrderAssignments(entries, [form](const QString& name) {
        // An empty name is rejected before the lookup, so an unnamed entry is never matched.
        return name.size() > 0 && findComponent(form, name) != nullptr;
    });
    bool set = false;
    for (const TabAssignment& a : assignments)
        set = setComponentProperty(findComponent(form, a.name), QStringLiteral("TabOrder"), StreamValue(qint64(a.tabOrder)))
            || set;
    if (set) {
        // The form's tab order is applied once, after all TabOrder values are written.
        applyTabOrder(form);
        designer.changed();
        emit designer.modified();
    }
    return set;
}

bool RunAlignmentDialog(Designer& designer)
{
    // Shows no dialog when nothing but the form itself is selected.
    if (alignedControls(designer).isEmpty())
        return false;
    TsAlignmentForm dialog;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return applyAlignment(designer, dialog.horizontal(), dialog.vertical());
}

bool RunGridSizeDialog(Designer& designer)
{
    TsGridSize dialog;
    dialog.setStep(designer.gridStep());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The texts are passed on as typed; parsing happens in applyGridSize, and no range check is
    // made here.
    applyGridSize(designer, dialog.xEdit()->text(), dialog.yEdit()->text());
    // Returns true on OK even when the steps did not change.
    return true;
}

bool RunTabOrderDialog(Designer& designer)
{
    if (!designer.designedControl())
        return false;
    TsTabOrderForm dialog;
    dialog.setEntries(tabOrderEntries(designer));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return applyTabOrderEntries(designer, dialog.entries());
}

} // namespace vamo::designer
