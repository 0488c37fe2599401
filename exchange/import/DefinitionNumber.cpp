/*
 * Draws numbers for import definitions from the K_IMPORT number range of a record kind. The range
 * row is locked in the caller's transaction. Candidates are tried in key order from the range's
 * first one until one is unused by K_IMPORT rows of the same kind. The free number is then written
 * back as the range's last number within that same transaction.
 */
#include "exchange/import/DefinitionNumber.h"

#include "framework/core/Errors.h"
#include "framework/core/Helpers.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/NumberRange.h"

namespace vamo::exchange::import {

namespace {

const QString definitionTable = QStringLiteral("K_IMPORT");
const QString numberField = QStringLiteral("IMPORTNR");

// A number counts as taken only within the same record kind, so two kinds may hold equal numbers.
bool numberTaken(TsDatabase& db, TsTransaction& tr, const QString& satzart, int number)
{
    TsStatement st(db, QStringLiteral("select count(*) from K_IMPORT where SATZART = :Satzart and IMPORTNR = :Nr"));
    st.SetParam(QStringLiteral("Satzart"), satzart);
    st.SetParam(QStringLiteral("Nr"), number);
    st.Execute(tr);
    const bool taken = st.Next() && st.Row().value(0).toInt() > 0;
    st.Close();
    return taken;
}

} // namespace

bool definitionNumbered(const QString& importNr)
{
    // The text is trimmed before the range rule judges it as an integer key.
    return table::numberrange::numberGiven(importNr.trimmed(), ftInteger);
}

int drawDefinitionNumber(TsDatabase& db, TsTransaction& tr, const QString& satzart)
{
    using namespace table;
    const NumberRangeKey key{definitionTable, {satzart}};
    const std::optional<NumberRangeRow> range =
        lockNumberRange(db, tr, key, NumberedInsert::lockWaitSeconds);
    // The range must exist and name IMPORTNR as its field (compared after trimming, ignoring
    // case); otherwise the draw is refused with a message naming the record kind.
    if (!range || range->f2.trimmed().compare(numberField, Qt::CaseInsensitive) != 0)
        throw EVamo(QStringLiteral("Für die Import-Definitionen der Satzart \"%1\" ist kein Nummernkreis angelegt.")
                        .arg(satzart));
    QString candidate = numberrange::firstCandidate(*range, ftInteger);
    for (int tries = 0;; ++tries) {
        const int number = candidate.trimmed().toInt();
        // The search ends with an error after 10000 candidates, at a candidate past the range's
        // end, or at a number of 0 or below.
        if (tries >= 10000 || !numberrange::inRange(candidate, *range, ftInteger) || number <= 0)
            throw EVamo(QStringLiteral("Im Nummernkreis der Import-Definitionen der Satzart \"%1\" ist keine Nummer "
                                       "mehr frei.")
                            .arg(satzart));
        if (!numberTaken(db, tr, satzart, number)) {
            // The last number is written while the range row is still locked by the lookup above,
            // in the same transaction as the caller's insert.
            writeLastNumber(db, tr, key, QString::number(number));
            return number;
        }
        // sNextKey steps the text key, and the loop turns it into an integer again at the top.
        candidate = sNextKey(candidate);
    }
}

} // namespace vamo::exchange::import
