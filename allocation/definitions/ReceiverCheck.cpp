/*
 * Checks the receiving account keys of distribution and charging rows and stops at the first
 * problem. refuse shows an error message and calls Abort, and it is declared [[noreturn]]. Keys
 * are compared trimmed and in upper case, and the first letter tells a cost centre ("K") from a
 * cost object ("T").
 */
#include "allocation/definitions/ReceiverCheck.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Errors.h"
#include "framework/core/MessageDialog.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/MasterLookups.h"
#include "shell/ktools/ValueTexts.h"

#include <QSet>

namespace vamo::allocation {

namespace {

[[noreturn]] void refuse(const QString& text, const QVariantList& args)
{
    sMessageDlg(QStringLiteral("!S"), QStringLiteral("Fehler"), text, QString(), args);
    Abort();
}

bool isCostCentre(const QString& key) { return key.startsWith(QLatin1Char('K')); }

} // namespace

QString checkedReceiver(const QString& ktnr)
{
    const QString key = ktnr.trimmed().toUpper();
    if (!isCostCentre(key) && !key.startsWith(QLatin1Char('T')))
        refuse(QStringLiteral("Bitte \"K\" für Kostenstelle oder \"T\" für Kostenträger angeben!"), {});
    // For example, " k 100" becomes key "K 100" with number "100"; a bare "K" leaves the number
    // empty and is refused as missing without a lookup.
    const QString number = key.mid(1).trimmed();
    const bool costCentre = isCostCentre(key);
    // The whole key, letter included, goes to the lookup, and the letter picks the column: KSTNR
    // for cost centres, KTRNR for cost objects.
    const bool exists = !number.isEmpty() &&
                        !ktools::LookupKtnrColumn(*BasisDefs().Database, key, costCentre ? QStringLiteral("KSTNR")
                                                                                        : QStringLiteral("KTRNR"))
                             .isEmpty();
    if (!exists)
        refuse(costCentre ? QStringLiteral("Kostenstelle \"%s\" %s!") : QStringLiteral("Kostenträger \"%s\" %s!"),
               {number, ktools::MasterStatusText(datamodule::msMissing)});
    return key;
}

void checkReceiversOnce(const QStringList& keys)
{
    QSet<QString> seen;
    for (const QString& ktnr : keys) {
        // Empty keys are skipped, so several blank receivers are no duplicates; " k1" and "K1"
        // count as the same account.
        const QString key = ktnr.trimmed().toUpper();
        if (key.isEmpty())
            continue;
        if (seen.contains(key))
            refuse(isCostCentre(key) ? QStringLiteral("Kostenstelle \"%s\" ist mehrfach als Empfänger angegeben!")
                                     : QStringLiteral("Kostenträger \"%s\" ist mehrfach als Empfänger angegeben!"),
                   {key.mid(1).trimmed()});
        seen.insert(key);
    }
}

} // namespace vamo::allocation
