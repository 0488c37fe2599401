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
    for (const char* name : {"TForm", "TPanel", "TsPanel", "TGroupBox", "TScrollBox", "TTabSheet"})
        if (s->cls->inherits(QLatin1String(name)))
            return true;
    return false;
}

QString designClassName(const QObject* o)
{
    const ComponentState* s = componentState(o);
    return !s ? QString() : s->cls ? s->cls->name : s->streamClassName;
}

} // namespace vamo::designer
