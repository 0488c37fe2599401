#pragma once
// What the inspector knows about the classes of a designed form: class names by ancestry, which controls take
// new controls, which class a component reference may name, and creating a component the way the mask reader
// does.
#include "framework/designer/DesignControls.h"
#include "framework/forms/ComponentClass.h"

class QObject;
class QWidget;

namespace vamo::designer {

// True when the component's class or one of its ancestors is named className (without regard to case): the
// registered classes' bases and the C++ classes behind them both count.
bool IsOfClass(const QObject* component, const QString& className);

// Whether a control takes dropped controls: the designed form and the container classes (panels, group
// boxes, scroll boxes, tab pages, tool and navigation bars). A label, an edit or a button is none.
bool isDesignContainer(const QWidget* control, const QWidget* form);

// The class a reference property names by convention (DataSource: TDataSource, DataSet: TDataSet, ...); empty
// when any component fits.
QString referenceClass(const QString& propertyName);

// The window WM_DESIGNMODE goes to: the system menu's main-window seam, else the application's main window.
QWidget* designModeTarget();

// Creates a component of the class on the form as the mask reader would: a control inside the container, any
// other component owned by the form; named, with its state attached. nullptr when the class cannot be created.
QObject* createDesignComponent(const forms::ClassInfo& cls, QWidget* form, QWidget* container, const QString& name);

// A name for a new component of the form from a base name (normally its class name) that no component of the
// form carries (see uniqueComponentName).
QString formUniqueName(const QObject* form, const QString& baseName);

} // namespace vamo::designer
