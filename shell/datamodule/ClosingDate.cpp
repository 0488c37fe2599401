#include "shell/datamodule/ClosingDate.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/db/DatabaseConflict.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "shell/datamodule/SqlRows.h"

#include <QElapsedTimer>
#include <QThread>

namespace vamo::datamodule {

QDate RefreshClosingDate(TsDatabase& db, TBasisDefs& defs)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    const QDate closed = RefreshClosingDate(tr, defs);
    tr.Commit();
    return closed;
}

QDate RefreshClosingDate(TsTransaction& tr, TBasisDefs& defs)
{
    const std::vector<SqlRow> basis = selectRows(tr, QStringLiteral("select first 1 ABGERECHBIS from K_BASIS"));
    const QDate closed = basis.empty() ? QDate() : dateOf(basis.front().value(QStringLiteral("ABGERECHBIS")));
    if (defs.GetDate(QStringLiteral("AbgerechBis")) != closed)
        defs.SetDate(QStringLiteral("AbgerechBis"), closed);
    return closed;
}

QDate LockClosingDate(TsTransaction& tr, TBasisDefs& defs, int waitSeconds)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        try {
            // Without a row of the client nothing is closed and nothing can close.
            selectRows(tr, QStringLiteral("select first 1 ABGERECHBIS from K_BASIS with lock"));
            return RefreshClosingDate(tr, defs);
        } catch (const EDatabaseError& e) {
            // The engine words a holder that committed while this one waited like a row still held: the lock is
            // asked for again until the time is up.
            const db::Conflict conflict = db::conflictOf(e.gdsCodes());
            if (conflict == db::Conflict::None || conflict == db::Conflict::Duplicate)
                throw;
            if (waited.elapsed() >= qint64(waitSeconds) * 1000)
                throw EVamo(QStringLiteral("Der Abschlussstand der Kostenrechnung (K_BASIS) ist gerade von einem "
                                           "anderen Arbeitsplatz gesperrt. Bitte versuchen Sie es erneut."));
            QThread::msleep(50); // a transaction that does not wait is refused at once
        }
    }
}

} // namespace vamo::datamodule
