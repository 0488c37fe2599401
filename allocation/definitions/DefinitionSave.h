#pragma once
// The save of a definition (a K_VERRECH row) in one transaction that holds the stored row from the check to the
// commit (table::RowSave): two programs may show one definition at a time, and a definition another program stored
// or removed since this one read it is never saved over. Such a save is refused with the conflict's words, the edit
// is given up and the definition read again; the form then shows everything of it anew. Every write of the save
// (the definition's own post, its rows, the prices it carries) runs in the transaction and stands or falls with it.
#include "framework/table/RowSave.h"

#include <functional>
#include <memory>

class TsTable;

namespace vamo::allocation {

// The save of the definition the table shows: the conflict names it by its VERRECHNR, a failed commit says that
// the rows were not saved. `reread` shows everything on screen anew once the definition was read again after a
// refusal.
std::unique_ptr<table::RowSave> definitionSave(TsTable& definition, std::function<void()> reread);

} // namespace vamo::allocation
