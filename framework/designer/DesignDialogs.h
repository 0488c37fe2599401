#pragma once
// The designer's dialogs built in code: alignment (TsAlignmentForm), grid size (TsGridSize) and tab order
// (TsTabOrderForm). Each Run function shows its dialog modally for the designer's current selection and, on
// OK, applies the choice to the designed form through the component model; true when something was applied.
namespace vamo::designer {

class Designer;

// Aligns the selected controls (needs at least one selected; the first is the reference).
bool RunAlignmentDialog(Designer& designer);
// Sets the designer's snap grid steps.
bool RunGridSizeDialog(Designer& designer);
// Reorders the tab order of the container's windowed controls (the form when nothing is selected, else the
// first selected control when it is windowed, else its parent).
bool RunTabOrderDialog(Designer& designer);

} // namespace vamo::designer
