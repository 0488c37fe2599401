/*
 * Stores the assignment rows of K_VERRTAB and runs the checks their writes depend on.
 * insertAllocationRow checks the calculation, draws a number above the table's highest and, when
 * the database reports that number taken, tries again in a fresh transaction. updateAllocationRow
 * checks the calculation and runs checkScopeReleasable only when the row's scope changes, then
 * updates the row. Both writes bind their values through bindValues, which normalises the periods
 * and the operator name and stamps the current time. The checks run in the writer's transaction,
 * and it is committed only after the write has succeeded.
 */
#include "allocation/rows/AllocationRowStore.h"

#include "framework/core/Helpers.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"
#include "shell/ktools/MonthRange.h"

#include <QDateTime>
#include <algorithm>

namespace vamo::allocation {

namespace {

// Width of ANLBED: a longer name such as "ABCDEFG" is stored as "ABCDE".
constexpr int kOperatorLength = 5;
// The number of tries an insert gets before the last conflict is rethrown to the caller.
constexpr int kRowInsertAttempts = 20;

// A number another session took meanwhile: unique key, or its uncommitted row (lock conflict, deadlock).
bool rowNumberTaken(const EDatabaseError& e)
{
    // Only these error codes lead to another try; any other database error leaves the insert at
    // once.
    for (long code : {335544665L, 335544349L, 335544345L, 335544336L})
        if (e.hasGdsCode(code))
            return true;
    return false;
}

// Shared by insert and update, so an update also sets ANLDATUM to the current time and ANLBED to
// the operator who saved last.
void bindValues(TsStatement& st, const AllocationRowValues& row, const QString& operatorName)
{
    st.SetParam(QStringLiteral("kalknr"), row.kalknr);
    st.SetParam(QStringLiteral("verrtabnr"), row.verrtabnr);
    st.SetParam(QStringLiteral("kzverrech"), row.kzverrech);
    st.SetParam(QStringLiteral("verrechnr"), row.verrechnr);
    st.SetParam(QStringLiteral("ktnr"), row.ktnr);
    st.SetParam(QStringLiteral("koartnr"), row.koartnr);
    st.SetParam(QStringLiteral("abperiode"), storedPeriod(row.abperiode));
    st.SetParam(QStringLiteral("bisperiode"), storedPeriod(row.bisperiode));
    st.SetParam(QStringLiteral("anldatum"), QDateTime::currentDateTime());
    st.SetParam(QStringLiteral("anlbed"), storedOperator(operatorName));
}

} // namespace

bool allocationRowComplete(const AllocationRowValues& row)
{
    // A cost type of 0 or below fails the 0.001 bound, and an account of blanks only counts as
    // empty.
    return row.kalknr != 0 && row.verrechnr != 0 && row.koartnr >= 0.001 && !row.ktnr.trimmed().isEmpty();
}

QString storedPeriod(const QString& text)
{
    const QString t = text.trimmed();
    // The period edit's mask left empty trims to a lone "." and is stored as an empty text; any
    // other text is stored trimmed as it is.
    return t == QLatin1String(".") ? QString() : t;
}

QString storedOperator(const QString& name) { return name.left(kOperatorLength); }

qint64 insertAllocationRow(TsDatabase& db, const AllocationRowValues& row, const QString& operatorName)
{
    AllocationRowValues values = row;
    // Stays 0 on the first try, so the first number drawn is simply the highest + 1.
    qint64 taken = 0; // the number the last attempt found taken
    for (int attempt = 0;; ++attempt) {
        TsTransaction tr(db);
        // Outside the try, so a missing calculation leaves at once and is never retried.
        checkCalculationExists(db, tr, values.kalknr);
        TsStatement highest(db, QStringLiteral("select coalesce(max(verrtabnr), 0) from k_verrtab"));
        highest.Execute(tr);
        highest.Next();
        // Worked example: the highest is 41, so 42 is tried; if it is taken, taken becomes 42 and
        // the next try uses max(41 or 42, 42) + 1 = 43, whether or not the other session's row is
        // visible yet.
        values.verrtabnr = std::max(highest.Value(0).toLongLong(), taken) + 1;
        highest.Close();
        TsStatement ins(db, QStringLiteral(
                                "insert into k_verrtab (kalknr, verrtabnr, kzverrech, verrechnr, ktnr, koartnr, "
                                "abperiode, bisperiode, anldatum, anlbed) values (:kalknr, :verrtabnr, :kzverrech, "
                                ":verrechnr, :ktnr, :koartnr, :abperiode, :bisperiode, :anldatum, :anlbed)"));
        bindValues(ins, values, operatorName);
        try {
            ins.Execute(tr);
            tr.Commit();
            return values.verrtabnr;
        } catch (const EDatabaseError& e) {
            // Only the insert and the commit are inside the try; a conflict on the last of the
            // tries, or any other error, goes to the caller.
            if (!rowNumberTaken(e) || attempt + 1 >= kRowInsertAttempts)
                throw;
            // Another session stored that number, its row perhaps not yet visible to this one: the next try takes
            // a number above it, or above the highest one by then (which may already hold that row).
            taken = values.verrtabnr;
        }
    }
}

ECalculationMissing::ECalculationMissing(qint64 kalknr)
    : EAllocationRowRefused(QStringLiteral("Kalkulation %1 nicht angelegt!").arg(kalknr))
{
}

void checkCalculationExists(TsDatabase& db, TsTransaction& tr, qint64 kalknr)
{
    // A calculation is a K_VERRECH row of kind "0" whose VERRECHNR equals the row's KALKNR.
    TsStatement st(db, QStringLiteral("select count(*) from k_verrech where kzverrech = '0' and verrechnr = :nr"));
    st.SetParam(QStringLiteral("nr"), kalknr);
    st.Execute(tr);
    const bool found = st.Next() && st.Value(0).toInt() > 0;
    st.Close();
    if (!found)
        throw ECalculationMissing(kalknr);
}

int fiscalStartMonth(TsDatabase& db, TsTransaction& tr)
{
    TsStatement st(db, QStringLiteral("select first 1 w1 from brqdef where satzart = 'KO1'"));
    st.Execute(tr);
    // W1 holds the start date as text; a missing record or a text sDateToDate cannot parse gives
    // an invalid date.
    const QDate start = st.Next() ? sStrToDate(st.Value(0).toString().trimmed()).date() : QDate();
    st.Close();
    // Falls back to month 1 so that the month ordering always has a start month.
    return start.isValid() ? start.month() : 1;
}

EAllocationRowGone::EAllocationRowGone(qint64 verrtabnr)
    : EAllocationRowRefused(QStringLiteral("Zuordnung %1 nicht gefunden.").arg(verrtabnr))
{
}

EAllocationScopeBooked::EAllocationScopeBooked()
    : EAllocationRowRefused(QStringLiteral("Für diese Zuordnung gibt es Verrechnungsbuchungen in offenen Perioden.\n"
                           "Bitte die Verrechnung zuerst zurücksetzen."))
{
}

void checkScopeReleasable(TsDatabase& db, TsTransaction& tr, qint64 verrtabnr, int firstOpenMonat)
{
    // The months of the scope's postings, each compared with the first open one in the order of the fiscal
    // years: a closing key comes after its own year's last month (the previous year's stays closed).
    TsStatement st(db, QStringLiteral(
                           "select distinct b.monat from k_verrtab t join k_buch b on b.herkunft = 'I' || t.kzverrech "
                           "and b.verrechnr = t.verrechnr and b.ktnr = t.ktnr and b.koartnr = t.koartnr where "
                           "t.verrtabnr = :nr and not exists (select 1 from k_verrtab o where o.kzverrech = t.kzverrech "
                           "and o.verrechnr = t.verrechnr and o.ktnr = t.ktnr and o.koartnr = t.koartnr and o.verrtabnr "
                           "<> t.verrtabnr)"));
    st.SetParam(QStringLiteral("nr"), verrtabnr);
    st.Execute(tr);
    QList<int> months;
    while (st.Next())
        months << st.Value(0).toInt();
    st.Close();
    // No postings, or another row still carrying the same scope, leaves nothing to protect.
    if (months.isEmpty())
        return;
    const int startMonth = fiscalStartMonth(db, tr);
    // Both the first open month and each posting month go through monthOrder with the same start
    // month, so the comparison follows the fiscal year and not the calendar.
    const int firstOpen = ktools::monthOrder(firstOpenMonat, startMonth);
    if (std::any_of(months.begin(), months.end(),
                    [&](int monat) { return ktools::monthOrder(monat, startMonth) >= firstOpen; }))
        throw EAllocationScopeBooked();
}

void updateAllocationRow(TsDatabase& db, const AllocationRowValues& row, const QString& operatorName,
                         int firstOpenMonat)
{
    TsTransaction tr(db);
    checkCalculationExists(db, tr, row.kalknr);
    {
        // Reads the scope as stored now, so the check below only runs when the update really moves
        // the row to another scope.
        TsStatement old(db, QStringLiteral("select kzverrech, verrechnr, ktnr, koartnr from k_verrtab where verrtabnr = :nr"));
        old.SetParam(QStringLiteral("nr"), row.verrtabnr);
        old.Execute(tr);
        if (!old.Next())
            throw EAllocationRowGone(row.verrtabnr);
        // Texts are compared trimmed and the cost type with a tolerance of 0.0005, so a float
        // stored as 4.0001 still counts as 4; a changed calculation or changed periods never make
        // the scope differ.
        const bool same = old.Value(0).toString().trimmed() == row.kzverrech &&
                          old.Value(1).toLongLong() == row.verrechnr &&
                          old.Value(2).toString().trimmed() == row.ktnr.trimmed() &&
                          qAbs(old.Value(3).toDouble() - row.koartnr) < 0.0005;
        old.Close();
        if (!same)
            checkScopeReleasable(db, tr, row.verrtabnr, firstOpenMonat);
    }
    TsStatement st(db, QStringLiteral(
                           "update k_verrtab set kzverrech = :kzverrech, verrechnr = :verrechnr, ktnr = :ktnr, "
                           "koartnr = :koartnr, anldatum = :anldatum, anlbed = :anlbed, kalknr = :kalknr, "
                           "abperiode = :abperiode, bisperiode = :bisperiode where verrtabnr = :verrtabnr"));
    bindValues(st, row, operatorName);
    st.Execute(tr);
    // The row can vanish between the read above and this update; no rows affected is treated as
    // the row having gone.
    if (st.RowsAffected() == 0)
        throw EAllocationRowGone(row.verrtabnr);
    // Reached only when every check and the update succeeded; any throw above leaves this
    // transaction uncommitted.
    tr.Commit();
}

} // namespace vamo::allocation
