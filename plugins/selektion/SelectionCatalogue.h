#pragma once
// Where a selection comes from and what its table holds: the file named by "Selektion" and the columns of the
// table in the client database.
#include "plugins/common/PluginText.h"
#include "plugins/selektion/Selection.h"

#include <optional>

namespace vamo::selection {

// Reads the file "Selektion" names; it must lie in the client folder (MandPfad), the data root or the shipped
// files. Raises SelectionError otherwise or when it cannot be read.
SelectionFile readSelectionFile(const vamo::plugin::Params& params);

// The upper-cased columns of the table from the catalogue of the database the call names (DatabaseName, with
// DBUserName and DBpassword when given); nothing when the database cannot be opened. A table the catalogue lacks
// raises SelectionError.
std::optional<QSet<QString>> tableColumns(const vamo::plugin::Params& params, const QString& table);

} // namespace vamo::selection
