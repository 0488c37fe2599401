/*
 * Copies an allocation definition row and then its distribution rows, all in one transaction.
 * copyDefinition checks the request and lets masterdata::copyMasterRowIn copy the K_VERRECH row
 * under `number`. Only when that reports Copied does it insert the source's K_VERTEIL rows under
 * the copy's VERTEILNR and commit. TVerrechKopieren sends the dialog's copyRow to it, and
 * registerDefinitionCopyForm registers that dialog class once.
 */
#include "allocation/definitions/DefinitionCopy.h"

#include "framework/core/Errors.h"
#include "framework/db/TsDatabase.h"
#include "framework/forms/designs/BuiltInDesigns.h"

#include <algorithm>

namespace vamo::allocation {

using masterdata::CopyOutcome;
using masterdata::MasterCopyRequest;

CopyOutcome copyDefinition(TsDatabase& db, const MasterCopyRequest& request, QString& number)
{
    // Finds the KZVERRECH entry among the request's record types by case-insensitive name; its
    // second value is bound to :KZ below.
    const auto kind = std::find_if(request.recordTypes.begin(), request.recordTypes.end(), [](const auto& t) {
        return t.first.compare(QLatin1String("KZVERRECH"), Qt::CaseInsensitive) == 0;
    });
    if (request.table.compare(QLatin1String("K_VERRECH"), Qt::CaseInsensitive) != 0
        || kind == request.recordTypes.end())
        throw EVamo(QStringLiteral("Kopie einer Verrechnung ohne Tabelle K_VERRECH und Satzart KZVERRECH"));

    // The master row and its K_VERTEIL rows share this transaction; an outcome other than Copied
    // returns without committing.
    TsTransaction tr(db);
    const CopyOutcome outcome = masterdata::copyMasterRowIn(db, tr, request, number);
    if (outcome != CopyOutcome::Copied)
        return outcome;
    // Joins the source definition s to its distribution rows v and to the new copy c of the same
    // kind. Sources with VERTEILNR 0 give no rows, and c.VERTEILNR <> s.VERTEILNR keeps rows from
    // being inserted again under the source's own number.
    TsStatement rows(db, QStringLiteral(
        "insert into K_VERTEIL (VERTEILNR, POSNR, KTNR, PLANWERT, ISTWERT) "
        "select c.VERTEILNR, v.POSNR, v.KTNR, v.PLANWERT, v.ISTWERT "
        "from K_VERRECH s join K_VERTEIL v on v.VERTEILNR = s.VERTEILNR "
        "join K_VERRECH c on c.KZVERRECH = s.KZVERRECH and c.VERRECHNR = :NEU "
        "where s.KZVERRECH = :KZ and s.VERRECHNR = :QUELLE and s.VERTEILNR <> 0 and c.VERTEILNR <> s.VERTEILNR"));
    rows.SetParam(QStringLiteral("NEU"), masterdata::numberText(number));
    rows.SetParam(QStringLiteral("KZ"), kind->second);
    // The source number is trimmed before numberText formats it for the comparison with VERRECHNR.
    rows.SetParam(QStringLiteral("QUELLE"), masterdata::numberText(request.sourceNumber.trimmed()));
    rows.Execute(tr);
    tr.Commit();
    return outcome;
}

CopyOutcome TVerrechKopieren::copyRow(TsDatabase& db, const MasterCopyRequest& request, QString& number)
{
    return copyDefinition(db, request, number);
}

void registerDefinitionCopyForm()
{
    // A function-local static is initialised once, so repeated calls register the design and the
    // form class only once.
    static const bool done = [] {
        masterdata::registerMasterCopyForm(); // the design
        forms::registerFormClass(QStringLiteral("TVerrechKopieren"),
                                 [](QWidget* owner, const QString& maskName) -> forms::TsForm* {
                                     return forms::TsForm::create<TVerrechKopieren>(owner, maskName);
                                 });
        return true;
    }();
    (void)done;
}

} // namespace vamo::allocation
