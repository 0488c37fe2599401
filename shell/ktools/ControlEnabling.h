#pragma once
// Enabling and disabling controls of the cost forms in the colours of the data module.
class QWidget;

namespace vamo::datamodule {
struct TVamoColors;
}

namespace vamo::ktools {

// Sets Enabled; a label's font and a TsEdit's background take the enabled or disabled colour of the data module.
void SetControlEnabled(const datamodule::TVamoColors& colors, QWidget* control, bool enabled);

} // namespace vamo::ktools
