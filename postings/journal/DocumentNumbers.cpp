#include "postings/journal/DocumentNumbers.h"

#include "framework/core/Errors.h"
#include "framework/db/DatabaseConflict.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "postings/journal/NewRowDefaults.h"
#include "shell/datamodule/SqlRows.h"

#include <QElapsedTimer>
#include <optional>

namespace vamo::postings::journal {

using datamodule::execIn;
using datamodule::selectRows;

namespace {

EVamo noNumber()
{
    return EVamo(QStringLiteral("Keine Belegnummer frei: andere Arbeitsplätze vergeben gerade Belegnummern (K_BASIS.AKTBELEGNR). "
                                "Bitte speichern Sie die Zeile erneut."));
}

} // namespace

QString claimDocumentNumber(TsTransaction& tr, int waitSeconds)
{
    QElapsedTimer waited;
    waited.start();
    // The number the last update was refused at. The engine words every refusal alike (the other store committed
    // while this one waited, the wait ended with the row still held, a transaction that does not wait): the number
    // read afterwards tells them apart.
    std::optional<QString> refusedAt;
    for (;;) {
        const auto rows = selectRows(tr, QStringLiteral("select first 1 AKTBELEGNR from K_BASIS"));
        if (rows.empty())
            throw EVamo(QStringLiteral("K_BASIS enthält keine Zeile"));
        const QString current = rows.front().text(QStringLiteral("AKTBELEGNR")).trimmed();
        const QString next = nextDocumentNumber(current);
        try {
            const qint64 changed = execIn(tr,
                                          QStringLiteral("update K_BASIS set AKTBELEGNR = :NEU "
                                                         "where coalesce(AKTBELEGNR, '') = :ALT"),
                                          {{QStringLiteral("NEU"), next}, {QStringLiteral("ALT"), current}});
            if (changed > 0)
                return next;
            // Another store committed a number between the read and the update: the next read has it.
        } catch (const EDatabaseError& e) {
            const db::Conflict conflict = db::conflictOf(e.gdsCodes());
            if (conflict == db::Conflict::None || conflict == db::Conflict::Duplicate)
                throw;
            // Refused twice at the same number: nobody stored one in between, the row is still held (a store that
            // changed other columns of K_BASIS only has freed it after the first refusal).
            if (refusedAt == current)
                throw noNumber();
            refusedAt = current;
        }
        if (waited.elapsed() >= qint64(waitSeconds) * 1000)
            throw noNumber();
    }
}

} // namespace vamo::postings::journal
