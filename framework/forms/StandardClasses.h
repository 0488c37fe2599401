#pragma once
// The standard component classes of the forms: the VCL-named controls (TLabel, TPanel, TButton, TEdit, TMemo,
// TCheckBox, TComboBox, TGroupBox, TRadioGroup, TPageControl, TTabSheet, TStatusBar, ...), the form root TForm,
// the menus and TTimer, each with its published properties and their defaults.
#include "framework/forms/ComponentClass.h"

namespace vamo::forms {

void registerStandardClasses(ComponentRegistry& registry);

} // namespace vamo::forms
