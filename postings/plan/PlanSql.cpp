/*
 * Builds the SQL texts of the plan editor and reads a single value. planRowsStatement filters on
 * either the APLAN or the PLAN columns of the procedure's result. planYearDeleteStatement limits
 * deletion to calendar months through calendarMonthsCondition. firstValue opens its own read-only
 * transaction on each call.
 */
#include "postings/plan/PlanSql.h"

#include "framework/db/TsDatabase.h"
#include "shell/ktools/MonthRange.h"

namespace vamo::postings::plan {

QString planRowsStatement(bool alternative)
{
    const QString where = alternative ? QStringLiteral(" where Abs(a.aplanfix) > 0.009 or Abs(a.aplanvar) > 0.009 ")
                                      : QStringLiteral(" where Abs(a.planfix) > 0.009 or Abs(a.planvar) > 0.009 ");
    return QStringLiteral("select a.*, a.rkoartnr as koartnr, (select first 1 k.bezeich1 from koart k where k.koartnr = a.rkoartnr) as koartbez "
                          " from BRQ_VAMO_PLANKOSTEN(:ktnr, :von, :bis, \"N\", \"J\") a ")
           + where + QStringLiteral(" order by a.rkoartnr");
}

QString planYearDeleteStatement()
{
    // The fiscal year's twelve months; its closing period stays.
    return QStringLiteral("delete from k_autobuch where ktnr = :ktnr and koartnr = :koartnr and kostendef = :kostendef "
                          " and ")
           + ktools::calendarMonthsCondition(QStringLiteral("monat"), QStringLiteral(":vonmonat"),
                                             QStringLiteral(":bismonat"));
}

QVariant firstValue(TsDatabase& db, const QString& sql, const std::vector<std::pair<QString, QVariant>>& params)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, sql);
    for (const auto& [name, value] : params)
        st.SetParam(name, value);
    st.Execute(tr);
    // out stays a null QVariant when no row comes back. The statement is closed only after a row
    // was read, and the transaction is committed either way.
    QVariant out;
    if (st.Next()) {
        out = st.Value(0);
        st.Close();
    }
    tr.Commit();
    return out;
}

} // namespace vamo::postings::plan
