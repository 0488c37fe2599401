#include "allocation/definitions/DefinitionSave.h"

#include "allocation/definitions/DefinitionActions.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "framework/data/Field.h"
#include "framework/db/DatabaseConflict.h"
#include "framework/db/DatabaseError.h"
#include "framework/table/CallerTransaction.h"
#include "framework/table/TsTable.h"
#include "shell/datamodule/SqlRows.h"

namespace vamo::allocation {

DefinitionSave::DefinitionSave(TsTable& definition, QChar kind, std::function<void()> reread)
    : definition_(definition), kind_(kind), reread_(std::move(reread))
{
}

DefinitionSave::~DefinitionSave() { Drop(); }

void DefinitionSave::Begin()
{
    Drop();
    definition_.CheckDatabase();
    save_ = std::make_unique<table::CallerTransaction>(*definition_.GetDatabase());
    // A definition being inserted has no stored row to compare with.
    if (definition_.State() != dsEdit)
        return;
    bool changed = false;
    try {
        changed = changedSinceRead();
    } catch (const EDatabaseError& e) {
        Drop();
        const db::Conflict conflict = db::conflictOf(e.gdsCodes());
        if (conflict == db::Conflict::None)
            throw;
        // Another program's open work holds the row: the edit stays, to be saved once that work is done.
        sMessageDlg(QStringLiteral("!"), QStringLiteral("Fehler"),
                    db::conflictMessage(conflict, {QStringLiteral("K_VERRECH"),
                                                   QStringLiteral("VERRECHNR ") + definitionNumber(definition_)}),
                    QString(), {});
        Abort();
    }
    if (changed)
        refuse();
}

bool DefinitionSave::changedSinceRead()
{
    // The row is held for this save until it ends: no other save comes between the check and the write. Every
    // save of a definition stamps AENDDATUM; the row as read (or as taken when the lock was) is compared with the
    // row as stored.
    const std::vector<datamodule::SqlRow> rows = datamodule::selectRows(
        save_->transaction(),
        QStringLiteral("select AENDDATUM from K_VERRECH where KZVERRECH = :K and VERRECHNR = :N with lock"),
        {{QStringLiteral("K"), QString(kind_)}, {QStringLiteral("N"), definition_.FieldByName(QStringLiteral("VERRECHNR")).Value()}});
    if (rows.empty())
        return true;
    return !sameStamp(rows.front().value(QStringLiteral("AENDDATUM")),
                      definition_.FieldByName(QStringLiteral("AENDDATUM")).Value());
}

bool DefinitionSave::sameStamp(const QVariant& stored, const QVariant& read)
{
    if (stored.isNull() || read.isNull())
        return stored.isNull() == read.isNull();
    return stored.toDateTime() == read.toDateTime();
}

bool DefinitionSave::AdoptStored()
{
    if (definition_.State() != dsEdit)
        return false;
    definition_.CheckDatabase();
    const std::optional<datamodule::SqlRow> row = datamodule::selectFirst(
        *definition_.GetDatabase(), QStringLiteral("select * from K_VERRECH where KZVERRECH = :K and VERRECHNR = :N"),
        {{QStringLiteral("K"), QString(kind_)}, {QStringLiteral("N"), definition_.FieldByName(QStringLiteral("VERRECHNR")).Value()}});
    if (!row || sameStamp(row->value(QStringLiteral("AENDDATUM")), definition_.FieldByName(QStringLiteral("AENDDATUM")).Value()))
        return false;
    for (qsizetype i = 0; i < row->names.size(); ++i)
        if (TField* f = definition_.FindField(row->names[i]); f && f->FieldKind() == fkData && f->Value() != row->values[i])
            f->SetValue(row->values[i]);
    return true;
}

void DefinitionSave::refuse()
{
    const QString number = definitionNumber(definition_);
    Drop();
    sMessageDlg(QStringLiteral("!"), QStringLiteral("Fehler"),
                db::conflictMessage(db::Conflict::Changed, {QStringLiteral("K_VERRECH"), QStringLiteral("VERRECHNR ") + number}),
                QString(), {});
    definition_.Cancel();
    definition_.Refresh();
    if (reread_)
        reread_();
    Abort();
}

TsTransaction& DefinitionSave::transaction() { return save_->transaction(); }

void DefinitionSave::Attach()
{
    if (save_)
        definition_.SetCallerTransaction(save_.get());
}

bool DefinitionSave::Commit()
{
    if (!save_)
        return true;
    const bool stored = commitDefinitionSave(*save_, definition_, [this] { Drop(); });
    Drop();
    return stored;
}

void DefinitionSave::Drop()
{
    if (definition_.AttachedTransaction() == save_.get())
        definition_.SetCallerTransaction(nullptr);
    save_.reset();
}

} // namespace vamo::allocation
