#include "shell/ktools/ControlEnabling.h"

#include "framework/controls/TsEdit.h"
#include "shell/datamodule/VamoColors.h"

#include <QLabel>

namespace vamo::ktools {

namespace {

// The colour in every colour group, so that a disabled control shows it too.
void setRoleColor(QWidget* w, QPalette::ColorRole role, const QColor& color)
{
    QPalette pal = w->palette();
    pal.setColor(role, color);
    w->setPalette(pal);
}

} // namespace

void SetControlEnabled(const datamodule::TVamoColors& colors, QWidget* control, bool enabled)
{
    if (!control)
        return;
    // Enabled first: a focused control that is disabled loses its focus highlight (which restores the colour
    // it had) before it takes its new colour.
    control->setEnabled(enabled);
    if (qobject_cast<QLabel*>(control)) {
        setRoleColor(control, QPalette::WindowText,
                     datamodule::ColorOf(enabled ? colors.LabelEnabled : colors.LabelDisabled));
    } else if (qobject_cast<TsEdit*>(control)) {
        setRoleColor(control, QPalette::Base,
                     datamodule::ColorOf(enabled ? colors.EditEnabled : colors.EditDisabled));
    }
}

} // namespace vamo::ktools
