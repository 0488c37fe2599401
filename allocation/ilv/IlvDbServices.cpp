/*
 * Serves an allocation run from the cost-accounting data module and its database. Reads go through
 * select, each in its own read-committed, read-only transaction that returns every row as a list
 * of column values. The status checks pass straight through to the module's checks. callRow runs
 * one stored procedure in a writable transaction, collecting the first column of every result row
 * before it commits.
 */
#include "allocation/ilv/IlvDbServices.h"

#include "framework/db/TsDatabase.h"
#include "shell/datamodule/TDM_Vamo.h"
#include "shell/ktools/Periods.h"

#include <QCoreApplication>

namespace vamo::allocation {

namespace {

// Every parameter is bound by name, and all rows are fetched before the commit, so nothing is left
// open between calls.
std::vector<QVariantList> select(TsDatabase& db, const QString& sql, const QVariantHash& params)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, sql, true);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        st.SetParam(it.key(), it.value());
    st.Execute(tr);
    std::vector<QVariantList> out;
    while (st.Next())
        out.push_back(st.Row());
    st.Close();
    tr.Commit();
    return out;
}

} // namespace

IlvDbServices::IlvDbServices(datamodule::TDM_Vamo& dm) : dm_(dm) {}

QString IlvDbServices::calculationName(int kalknr)
{
    const auto rows = select(dm_.database(),
                             QStringLiteral("select bezeich from k_verrech where kzverrech = '0' and verrechnr = :kalknr"),
                             {{QStringLiteral("kalknr"), kalknr}});
    // The result is empty when no definition of kind '0' has this number.
    return rows.empty() ? QString() : rows.front().value(0).toString().trimmed();
}

std::optional<IlvAssignment> IlvDbServices::assignment(int kalknr, int verrtabnr)
{
    // With the outer join, the assignment row is kept even when no definition matches; its
    // kzverteil, verteilnr and refleistnr columns are then null and come out as empty text or 0.
    const auto rows = select(
        dm_.database(),
        QStringLiteral("select t.ktnr, t.koartnr, t.verrechnr, t.abperiode, t.bisperiode, t.kzverrech, v.kzverteil, "
                       "v.verteilnr, v.refleistnr from k_verrtab t left outer join k_verrech v "
                       "on (v.kzverrech = t.kzverrech and v.verrechnr = t.verrechnr) "
                       "where t.kalknr = :kalknr and t.verrtabnr = :verrtabnr"),
        {{QStringLiteral("kalknr"), kalknr}, {QStringLiteral("verrtabnr"), verrtabnr}});
    if (rows.empty())
        return std::nullopt;
    const QVariantList& r = rows.front();
    IlvAssignment a;
    a.ktnr = r[0].toString().trimmed();
    a.koartnr = r[1].toDouble();
    a.verrechnr = r[2].toInt();
    a.abperiode = r[3].toString().trimmed();
    a.bisperiode = r[4].toString().trimmed();
    a.kzverrech = r[5].toString().trimmed();
    a.kzverteil = r[6].toString().trimmed();
    a.verteilnr = r[7].toInt();
    a.refleistnr = r[8].toString().trimmed();
    return a;
}

int IlvDbServices::costCentreStatus(const QString& kstnr, const QString& date)
{
    return int(dm_.CheckCostCentre(kstnr, date, false));
}

int IlvDbServices::costObjectStatus(const QString& ktrnr, const QString& date)
{
    return int(dm_.CheckCostObject(ktrnr, date, false));
}

int IlvDbServices::costTypeStatus(double koartnr)
{
    // The cost type number goes out with two decimals: 4000 becomes "4000.00".
    return int(dm_.CheckCostType(QString::number(koartnr, 'f', 2), false));
}

// Blank text, or text that the period conversion rejects with an exception, gives 0; runKind reads
// 0 as no bound.
int IlvDbServices::validityMonat(const QString& periodYear)
{
    if (periodYear.trimmed().isEmpty())
        return 0;
    try {
        return ktools::PeriodYearTextToMonat(dm_.FiscalYear(), periodYear.trimmed());
    } catch (const std::exception&) {
        return 0;
    }
}

QStringList IlvDbServices::callRow(const IlvRowCall& call)
{
    TsDatabase& db = dm_.database();
    TsTransaction tr(db); // rolled back by its destructor when the call fails
    TsStatement st(db, call.statement(), true);
    st.SetParam(QStringLiteral("verrechnr"), call.verrechnr);
    st.SetParam(QStringLiteral("Art"), call.art);
    st.SetParam(QStringLiteral("ktnr"), call.ktnr);
    st.SetParam(QStringLiteral("koartnr"), call.koartnr);
    st.SetParam(QStringLiteral("kostendef"), call.kostendef);
    st.SetParam(QStringLiteral("vonmonat"), call.vonmonat);
    st.SetParam(QStringLiteral("bismonat"), call.bismonat);
    st.SetParam(QStringLiteral("kzverarbeit"), call.kzverarbeit);
    st.SetParam(QStringLiteral("bedienernr"), call.bedienernr);
    st.Execute(tr);
    QStringList out;
    while (st.Next())
        out << st.Row().value(0).toString();
    st.Close();
    tr.Commit();
    return out;
}

void IlvDbServices::processEvents()
{
    // runKind calls this once per tree row and once at the end, so the interface can keep up
    // during a long run.
    QCoreApplication::processEvents();
}

std::vector<IlvRow> IlvDbServices::treeRows(const QString& statement, const QVariantHash& params, bool withDetailInfo)
{
    std::vector<IlvRow> out;
    // Every row is converted with the same detail flag.
    for (const QVariantList& r : select(dm_.database(), statement, params))
        out.push_back(ilvRowFromColumns(r, withDetailInfo));
    return out;
}

} // namespace vamo::allocation
