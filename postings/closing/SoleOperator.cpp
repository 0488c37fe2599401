#include "postings/closing/SoleOperator.h"

#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/Locking.h"

namespace vamo::postings::closing {

QStringList otherSessionLines(TsDatabase& db, const QString& ownReference, const QString& key)
{
    QStringList lines;
    // A program that ended without logging off holds nobody back.
    table::clearStaleLocks(db);
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, QStringLiteral("select Bediener, Datum, Rechner from Locking  where Datei = '$BEDIENER$' and "
                                      "Referenz <> :Referenz"));
    st.SetParam(QStringLiteral("Referenz"), ownReference);
    st.Execute(tr);
    while (st.Next()) {
        const QVariant date = st.Value(1);
        const QString dateText = date.metaType().id() == QMetaType::QDateTime
                                     ? data::dateTimeText(date.toDateTime())
                                     : data::variantText(date);
        lines << sTranslateFmt(QStringLiteral("\"%s\"%s seit %s an Rechner \"%s\"\\n"), key,
                               {st.Value(0).toString().trimmed(), QStringLiteral("\t"), dateText,
                                st.Value(2).toString().trimmed()});
    }
    st.Close();
    tr.Commit();
    return lines;
}

} // namespace vamo::postings::closing
