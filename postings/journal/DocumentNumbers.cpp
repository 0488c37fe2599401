#include "postings/journal/DocumentNumbers.h"

#include "framework/core/Errors.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "postings/journal/NewRowDefaults.h"
#include "shell/datamodule/SqlRows.h"


namespace vamo::postings::journal {

using datamodule::execIn;
using datamodule::selectRows;

QString claimDocumentNumber(TsTransaction& tr, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        try {
            const auto rows = selectRows(tr, QStringLiteral("select first 1 AKTBELEGNR from K_BASIS"));
            if (rows.empty())
                throw EVamo(QStringLiteral("K_BASIS enthält keine Zeile"));
            const QString current = rows.front().text(QStringLiteral("AKTBELEGNR")).trimmed();
            const QString next = nextDocumentNumber(current);
            const qint64 changed = execIn(tr,
                                          QStringLiteral("update K_BASIS set AKTBELEGNR = :NEU "
                                                         "where coalesce(AKTBELEGNR, '') = :ALT"),
                                          {{QStringLiteral("NEU"), next}, {QStringLiteral("ALT"), current}});
            if (changed > 0)
                return next;
        } catch (const EDatabaseError&) {
            // The transaction waited for another workstation's store, which took the number meanwhile (an update
            // conflict), or it does not wait and the row is held: read the number again.
        }
    }
    throw EVamo(QStringLiteral("Keine Belegnummer frei: andere Arbeitsplätze vergeben gerade Belegnummern (K_BASIS.AKTBELEGNR). "
                               "Bitte speichern Sie die Zeile erneut."));
}

} // namespace vamo::postings::journal
