#include "postings/closing/SoleOperator.h"

#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/Locking.h"

namespace vamo::postings::closing {

QStringList otherSessionLines(TsDatabase& db, const QString& ownReference, const QString& key)
{
    QStringList lines;
    // Rows of programs that ended without logging off never count; they are tidied away here too.
    table::clearStaleLocks(db);
    for (const table::LoggedOnProgram& p : table::loggedOnPrograms(db, ownReference)) {
        const QString dateText = p.datum.metaType().id() == QMetaType::QDateTime ? data::dateTimeText(p.datum.toDateTime())
                                                                                 : data::variantText(p.datum);
        lines << sTranslateFmt(QStringLiteral("\"%s\"%s seit %s an Rechner \"%s\"\\n"), key,
                               {p.bediener, QStringLiteral("\t"), dateText, p.rechner});
    }
    return lines;
}

} // namespace vamo::postings::closing
