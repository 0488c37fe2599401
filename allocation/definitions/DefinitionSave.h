#pragma once
// The save of a definition (a K_VERRECH row) in one transaction that holds the stored row from the check to the
// commit (table::RowSave): two programs may show one definition at a time, and a definition another program stored
// or removed since this one read it is never saved over. Such a save is refused with the conflict's words, the edit
// is given up and the definition read again; the form then shows everything of it anew. Every write of the save
// (the definition's own post, its rows, the prices it carries) runs in the transaction and stands or falls with it.
#include "framework/table/RowSave.h"

#include <QChar>

#include <functional>

class TsTable;
class TsTransaction;

namespace vamo::allocation {

class DefinitionSave {
public:
    // `reread` shows everything on screen anew once the definition was read again after a refusal.
    DefinitionSave(TsTable& definition, QChar kind, std::function<void()> reread);

    // Before the definition's post: begins the save's transaction and holds the stored row. A definition stored
    // or removed since it was read is refused: the operator is told, the edit given up, the definition read
    // again, `reread` run and the post aborted (EAbort). A row another program holds in its open work is refused
    // with its words, and the edit is kept.
    void Begin() { save_.Begin(); }
    // For a form that locks its definitions, after the edit that took the lock: a definition another program
    // stored since it was read is taken into the edit as stored, before anything is typed (an edit being typed
    // into keeps its text), so that the save writes onto it. Whether it was.
    bool AdoptStored() { return save_.AdoptStored(); }
    // The save's transaction (after Begin).
    TsTransaction& transaction() { return save_.transaction(); }
    // The definition's own post runs in the save's transaction.
    void Attach() { save_.Attach(); }
    // After the post: commits the save. A failed commit stores nothing: the save ends, the operator is told and
    // the definition goes back into edit with what was typed. Whether it was stored.
    bool Commit() { return save_.Commit(); }
    // Ends a save without storing anything (a failed post, a refusal of the form's own checks, a cancel).
    void Drop() { save_.Drop(); }
    bool Active() const { return save_.Active(); }

private:
    table::RowSave save_;
};

} // namespace vamo::allocation
