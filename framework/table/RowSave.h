#pragma once
// The save of one row of a paged table (a definition, a job, a presets row) in one transaction that holds the stored
// row from the check to the commit: two programs may show one row at a time, and a row another program stored or
// removed since this one read it is never saved over. Every save stamps AENDDATUM; the stamp as read is compared
// with the stored one. Such a save is refused with the conflict's words, the edit is given up and the row read
// again; the form then shows everything of it anew. Every write of the save (the row's own post and what the form
// writes with it) runs in the transaction and stands or falls with it.
//
// A form that locks its rows takes the lock with the edit: that edit takes the row as another program stored it
// since it was read (AdoptStored), so that the save writes onto it. What the screen showed of the values that
// program changed was old when the edit began: a save that writes anything but the stored value over one of them
// (the text typed into the edit that began the edit, a sheet written back as it was read) is refused like a save
// over a row stored since it was read.
#include "framework/db/DatabaseConflict.h"

#include <QVariant>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TsCustomTable;
class TsTransaction;

namespace vamo::table {

class CallerTransaction;

class RowSave {
public:
    // `record` names the row in the conflict's words (none: the table and its key values); `reread` shows
    // everything on screen anew once the row was read again after a refusal.
    RowSave(TsCustomTable& table, std::function<db::ConflictRecord()> record, std::function<void()> reread);
    ~RowSave();
    RowSave(const RowSave&) = delete;
    RowSave& operator=(const RowSave&) = delete;

    // Before the row's post: begins the save's transaction and holds the stored row. A row stored or removed
    // since it was read is refused: the operator is told, the edit given up, the row read again, `reread` run and
    // the post aborted (EAbort). A row another program holds in its open work is refused with its words, and the
    // edit is kept.
    void Begin();
    // For a form that locks its rows, after the edit that took the lock: a row another program stored since it
    // was read is taken into the edit as stored (an edit being typed into keeps its text), so that the save
    // writes onto it. Whether it was. The values that program changed are kept to the save: one written over
    // with anything else refuses it (Begin, WritesOverStored).
    bool AdoptStored();
    // Whether the edit writes over a value another program stored since the row was read, taken in by AdoptStored
    // when the edit began, with anything but that stored value: what was typed or written there was typed over
    // the old value the screen showed. For a form that saves in a transaction of its own; Begin asks it itself.
    bool WritesOverStored() const;
    // Whether the row as stored now differs from the row as read (another program stored or removed it).
    bool StoredSinceRead();
    // The save's transaction (after Begin).
    TsTransaction& transaction();
    // The row's own post runs in the save's transaction.
    void Attach();
    // After the post: commits the save. A failed commit stores nothing: the save ends, `OnCommitFailed` (by
    // default the failure's text) tells the operator and the row goes back into edit with what was typed.
    // Whether it was stored.
    bool Commit();
    // Refuses the save as one over a row stored since it was read (the form found it out itself): the operator is
    // told, the edit given up, the row read again, `reread` run and the post aborted (EAbort).
    [[noreturn]] void Refuse();
    // Ends a save without storing anything (a failed post, a refusal of the form's own checks, a cancel).
    void Drop();
    bool Active() const { return save_ != nullptr; }

    std::function<void(const std::exception&)> OnCommitFailed;

private:
    db::ConflictRecord record() const;

    TsCustomTable& table_;
    std::function<db::ConflictRecord()> record_;
    std::function<void()> reread_;
    std::unique_ptr<CallerTransaction> save_;
    // The row as AdoptStored took it into the edit: its stamp and the values another program changed.
    struct Adopted {
        QVariant stamp;
        std::vector<std::pair<QString, QVariant>> values;
    };
    std::optional<Adopted> adopted_;
};

// Whether two AENDDATUM stamps are the same (both null counts as the same).
bool sameStamp(const QVariant& stored, const QVariant& read);

} // namespace vamo::table
