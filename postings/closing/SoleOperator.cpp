/*
 * Backs the closing wizards' sole-operator test. otherSessionLines turns every other logged-on
 * program into one translated line, and enterAlone takes the client's run gate before it calls the
 * caller's own check, so a program that logs on in between is kept out. rowsOf and committedRowsOf
 * count a deletion step's rows within its bound.
 */
#include "postings/closing/SoleOperator.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/MessageDialog.h"
#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/Locking.h"
#include "postings/closing/PostingDeletion.h"
#include "shell/datamodule/SqlRows.h"

namespace vamo::postings::closing {

QStringList otherSessionLines(TsDatabase& db, const QString& ownReference, const QString& key)
{
    QStringList lines;
    // Rows of programs that ended without logging off never count; they are tidied away here too.
    table::clearStaleLocks(db);
    for (const table::LoggedOnProgram& p : table::loggedOnPrograms(db, ownReference)) {
        // A QDateTime value goes through dateTimeText; a value of any other type goes through
        // variantText.
        const QString dateText = p.datum.metaType().id() == QMetaType::QDateTime ? data::dateTimeText(p.datum.toDateTime())
                                                                                 : data::variantText(p.datum);
        lines << sTranslateFmt(QStringLiteral("\"%s\"%s seit %s an Rechner \"%s\"\\n"), key,
                               {p.bediener, QStringLiteral("\t"), dateText, p.rechner});
    }
    return lines;
}


std::unique_ptr<table::RunGate> enterAlone(TsDatabase& db, const QString& run, const std::function<bool()>& alone)
{
    auto gate = std::make_unique<table::RunGate>(db, run, table::LockIdentity::fromSettings());
    // If the gate is held elsewhere, its holder's run, start time, operator and computer are shown
    // and the caller gets nullptr, so every caller has to check the result before going on.
    if (!gate->take()) {
        const table::GateHolder& other = *gate->holder();
        sMessageDlg(QStringLiteral("!O"), BasisDefs().GetValue(QStringLiteral("ProgTitle")),
                    QStringLiteral("%s kann nicht gestartet werden:\\n%s läuft seit %s.\\nBediener %s an Rechner %s."),
                    QStringLiteral("kabschluss_10"),
                    {run, other.run, table::lockTimeText(other.since), other.bediener, other.rechner});
        return nullptr;
    }
    // Asked once the gate stands: a program logging on from now is kept out, one logged on before is seen here.
    if (!alone())
        return nullptr;
    return gate;
}

qint64 rowsOf(TsTransaction& tr, const DeletionStep& step, const QVariantMap& params)
{
    const std::vector<datamodule::SqlRow> rows = datamodule::selectRows(tr, step.countSql, params);
    // The count statement's first column of its first row; no row at all gives 0.
    return rows.empty() ? 0 : rows.front().values.value(0).toLongLong();
}

qint64 committedRowsOf(TsDatabase& db, const DeletionStep& step, const QVariantMap& params)
{
    // Read-committed rather than snapshot, so rows committed by other programs after this
    // program's logon are counted too; the read-only transaction is committed straight after the
    // one count.
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    const qint64 n = rowsOf(tr, step, params);
    tr.Commit();
    return n;
}

} // namespace vamo::postings::closing
