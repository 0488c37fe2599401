#pragma once
// The transparent glass the form designer lays over the designed control while it is active.
class QWidget;

namespace vamo::designer {

class FormDesigner;

// A new glass over `control` (its child, covering it), serving `designer`.
QWidget* createDesignGlass(FormDesigner& designer, QWidget* control);

} // namespace vamo::designer
