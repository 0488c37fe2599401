#pragma once
// The form classes the layers below the shell provide (the framework's own forms, the reorganisation, the operator
// settings), entered into the main window's form registry with the flags of the standard table.
#include "shell/main/FormRegistry.h"

namespace vamo::shell {

void registerProgramForms(FormRegistry& registry);

} // namespace vamo::shell
