#pragma once
// The lookup service of the main window: the command words "zqGridBtn.dll" (the lookups of edits, grid columns
// and property sheets, and ready requests of any other caller) and "zqGridButton.dll" (the navigation bar's
// lookup). Postcodes, banks, countries, tax offices and labour offices go to the plug-in "zqBRQPLZ.dll"; every
// other list is a TFGridButton built from its definition file <Dialog>.GBTN in the folder Grids of the client,
// the data root or the shipped files.
#include "shell/dispatch/DispatchServices.h"

#include <optional>

class QWidget;

namespace vamo::shell {

// The definition file of a request's Dialog (".GBTN" added without an extension; any case); nothing when the
// name is no plain file name or no folder holds it.
std::optional<QString> lookupListFile(const QString& dialog, const QString& clientFolder, const QString& dataRoot,
                                      const QString& shippedFolder);

// Shows the list of the request and answers its reply (empty when cancelled or not found). With Left or Top it
// opens below that point, otherwise centred in the work area; the setting "Designer" is "0" meanwhile.
QString ShowGridButtonDialog(const QString& request, QObject* owner);

class GridLookupService : public LookupService {
public:
    QString serveLookup(const CommandRequest& request) override;
};

} // namespace vamo::shell
