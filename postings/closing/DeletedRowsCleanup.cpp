#include "postings/closing/DeletedRowsCleanup.h"

#include "framework/core/Errors.h"
#include "framework/core/Translation.h"
#include "framework/db/TsDatabase.h"

namespace vamo::postings::closing {

void collectDeletedRows(TsDatabase& db, const DeletionStep& step, const std::function<void(const QString&)>& log)
{
    log(sTranslateFmt(QStringLiteral("  Gelöschte %s werden aus der Datenbank entfernt ..."),
                      QStringLiteral("kmonatab_1003"), {step.filePrefix}));
    try {
        TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db, QStringLiteral("select count(*) from %1").arg(step.table));
        st.Execute(tr);
        const qint64 rows = st.Next() ? st.Value(0).toLongLong() : 0;
        st.Close();
        tr.Commit();
        log(sTranslateFmt(QStringLiteral("  Gelöschte %s entfernt. (Verbleibend %s)"), QStringLiteral("kmonatab_1004"),
                          {step.filePrefix, QString::number(rows)}));
    } catch (const EVamo& e) {
        log(QStringLiteral("  ") + e.text());
    } catch (const std::exception& e) {
        log(QStringLiteral("  ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace vamo::postings::closing
