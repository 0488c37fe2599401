/*
 * Classifies objects for the designer through their component state. A control needs a model class
 * marked visual and must be a widget. A windowed control is one whose class inherits TWinControl.
 * A container's class must inherit one of a fixed list of names. The class name prefers the
 * streamed name, then the model class name, then the Qt class name.
 */
#include "framework/designer/DesignControls.h"

#include "framework/forms/Component.h"

namespace vamo::designer {

using namespace vamo::forms;

bool isDesignControl(const QObject* o)
{
    const ComponentState* s = componentState(o);
    return s && s->cls && s->cls->visual && o->isWidgetType();
}

bool isWindowedControl(const QObject* o)
{
    return isDesignControl(o) && componentState(o)->cls->inherits(QStringLiteral("TWinControl"));
}

bool acceptsControls(const QWidget* w)
{
    const ComponentState* s = componentState(w);
    if (!s || !s->cls)
        return false;
    for (const char* name : {"TForm", "TPanel", "TsPanel", "TGroupBox", "TRadioGroup", "TScrollBox", "TTabSheet",
                             "TTabControl", "TToolBar", "TsNavBar"})
        if (s->cls->inherits(QLatin1String(name)))
            return true;
    return false;
}

QString designClassName(const QObject* o)
{
    if (const ComponentState* s = componentState(o)) {
        if (!s->streamClassName.isEmpty())
            return s->streamClassName;
        if (s->cls)
            return s->cls->name;
    }
    // Only the last "::" section of the Qt class name is kept, so "a::b::QLabel" gives "QLabel"; a
    // null object gives an empty string.
    return o ? QString::fromLatin1(o->metaObject()->className()).section(QLatin1String("::"), -1) : QString();
}

} // namespace vamo::designer
