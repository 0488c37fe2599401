/*
 * Reads the system data that the settings tree needs from BRQDEF, namely the document number
 * ranges, and takes the purchase-price key from the settings text. It also holds the statement
 * that updates the FA2 record's K3 value together with its change stamp.
 */
#include "admin/systemdata/SystemSettingsStore.h"

#include "admin/logon/NameValueFile.h"
#include "framework/db/TsDatabase.h"

namespace vamo::systemdata {

const QString kFa2UpdateSql = QStringLiteral(
    "update BRQDEF set K3 = :K3, AENDBED = :AENDBED, AENDDATUM = CURRENT_TIMESTAMP where SATZART = 'FA2'");

std::vector<DocumentRange> loadDocumentRanges(TsDatabase& db)
{
    std::vector<DocumentRange> ranges;
    // A read-only, read-committed transaction that is committed once all ranges are read.
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral("select IND2, IND3, F4 from BRQDEF where SATZART = 'TI' and IND1 = 'BELEG' "
                                      "order by IND2, IND3"));
    st.Execute(tr);
    while (st.Next())
        ranges.push_back({st.Value(0).toString().trimmed(), st.Value(1).toString().trimmed(), st.Value(2).toString()});
    tr.Commit();
    return ranges;
}

QString purchasePriceKey(const QStringList& settingsLines)
{
    // The first character of the KALK.EK value, for example "KalkEK" gives "K"; an empty value
    // gives an empty key.
    return logon::LineValue(settingsLines, QStringLiteral("KALK.EK")).left(1);
}

} // namespace vamo::systemdata
