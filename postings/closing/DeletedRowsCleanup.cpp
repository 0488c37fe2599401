/*
 * Removes the rows a closing's deletion left behind by reading the table once after the commit, so
 * the work happens during the closing instead of later. RebuildIndexesForCleanup decides from the
 * counts whether collectDeletedRows switches the secondary indexes off for that read and builds
 * them again afterwards. Every outcome, including a failed count or a failed rebuild, ends as
 * protocol lines through `log`, and nothing is raised.
 */
#include "postings/closing/DeletedRowsCleanup.h"

#include "framework/core/ErrorText.h"
#include "framework/core/Translation.h"
#include "framework/db/SecondaryIndexes.h"
#include "framework/db/TsDatabase.h"

#include <optional>

namespace vamo::postings::closing {

// Example: 100 deleted and 400 remaining gives true (400 <= 400), and 401 remaining gives false;
// with 0 deleted the answer is false however many rows remain.
bool RebuildIndexesForCleanup(qint64 deletedRows, qint64 remainingRows)
{
    // Measured on K_BUCH: building its indexes about 11 µs per remaining row; removing the entries of a deleted row
    // from 23 µs (indexes in the cache) to 260 µs (a million rows, indexes far beyond the cache).
    return deletedRows > 0 && remainingRows <= 4 * deletedRows;
}

void collectDeletedRows(TsDatabase& db, const DeletionStep& step, const DeletionResult& deletion,
                        const std::function<void(const QString&)>& log, const std::function<void(const QString&)>& hook,
                        int indexWaitSeconds)
{
    log(sTranslateFmt(QStringLiteral("  Gelöschte %s werden aus der Datenbank entfernt ..."),
                      QStringLiteral("kmonatab_1003"), {step.filePrefix}));
    // Stays empty when entries are removed one by one; the guard may also hold no names, so the
    // hook below checks them too.
    std::optional<db::IndexesOff> off;
    if (RebuildIndexesForCleanup(deletion.count, deletion.remaining))
        off.emplace(db, step.table);
    if (hook && off && !off->names().isEmpty())
        hook(QStringLiteral("indexes off"));
    std::optional<qint64> rows;
    try {
        TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db, QStringLiteral("select count(*) from %1").arg(step.table));
        st.Execute(tr);
        // The count reads every row, which lets the engine drop the deleted ones. A missing result
        // counts as 0, and a failure leaves `rows` unset, so the closing line is skipped.
        rows = st.Next() ? st.Value(0).toLongLong() : 0;
        st.Close();
        tr.Commit();
    } catch (const std::exception& e) {
        log(QStringLiteral("  ") + errorText(e));
    }
    // Runs even after a failed count, so indexes that were switched off are switched on again; its
    // failure is only logged.
    try {
        if (off)
            off->switchOn(indexWaitSeconds);
    } catch (const std::exception& e) {
        if (db::IsTableInUse(e))
            log(sTranslateFmt(QStringLiteral("  Die Indizes von %s konnten nicht aufgebaut werden: andere Arbeitsplätze "
                                             "haben %s Sekunden lang mit der Tabelle gearbeitet."),
                              QStringLiteral("kmonatab_1006"), {step.table, QString::number(indexWaitSeconds)}));
        else
            log(QStringLiteral("  ") + errorText(e));
        // Written after either failure line, since the indexes stay off until then.
        log(sTranslateFmt(QStringLiteral("  Die Indizes von %s werden beim nächsten Öffnen des Mandanten aufgebaut."),
                          QStringLiteral("kmonatab_1005"), {step.table}));
    }
    if (rows)
        log(sTranslateFmt(QStringLiteral("  Gelöschte %s entfernt. (Verbleibend %s)"), QStringLiteral("kmonatab_1004"),
                          {step.filePrefix, QString::number(*rows)}));
}

} // namespace vamo::postings::closing
