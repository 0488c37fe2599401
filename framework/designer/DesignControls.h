#pragma once
// What the designer asks of a designed component: whether it is a control, a windowed control, a container
// that takes controls, and its class name.
#include <QString>

class QObject;
class QWidget;

namespace vamo::designer {

// A component control (a visual class of the component model).
bool isDesignControl(const QObject* o);
// A control of a windowed class (one that can be a parent: TWinControl and below).
bool isWindowedControl(const QObject* o);
// A control that takes other controls as children (form, panels, group boxes, radio groups, scroll boxes, tab
// sheets and controls, tool and navigation bars).
bool acceptsControls(const QWidget* w);
// The class name a component is written with ("TsEdit"; a form's own class name), else its Qt class name.
QString designClassName(const QObject* o);

} // namespace vamo::designer
