#pragma once
// The designer's dialogs built in code: alignment (TsAlignmentForm), grid size (TsGridSize) and tab order
// (TsTabOrderForm). Each Run function shows its dialog modally for the designer's current selection and, on
// OK, applies the choice to the designed form through the component model; true when something was applied.
// The apply functions do the same without a dialog.
#include "framework/designer/DesignAlgorithms.h"

#include <QPoint>
#include <QStringList>

class QWidget;

namespace vamo::designer {

class Designer;

// Aligns the selected controls (needs at least one selected; the first is the reference).
bool RunAlignmentDialog(Designer& designer);
// Sets the designer's snap grid steps.
bool RunGridSizeDialog(Designer& designer);
// Reorders the tab order of the container's windowed controls (the form when nothing is selected, else the
// first selected control when it is windowed, else its parent).
bool RunTabOrderDialog(Designer& designer);

// Aligns the selected controls (the designed form itself excluded); false when nothing moved.
bool applyAlignment(Designer& designer, HAlign h, VAlign v);
// The grid steps from the two edit texts (tolerant integer parse).
void applyGridSize(Designer& designer, const QString& x, const QString& y);
// The tab-order dialog's container and its list entries in tab order.
QWidget* tabOrderContainer(const Designer& designer);
QStringList tabOrderEntries(const Designer& designer);
// Gives each entry's control the entry's position as tab order (unknown names skipped); false when nothing was
// set.
bool applyTabOrderEntries(Designer& designer, const QStringList& entries);

} // namespace vamo::designer
