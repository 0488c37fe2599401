/*
 * Changes calculations (k_verrech rows with kzverrech '0') and their assignments (k_verrtab)
 * directly in the database, each operation in its own transaction that is committed only at its
 * end. The single and run helpers bind positional parameters and execute one statement. New
 * calculation numbers are found by trying max+1 and retrying on a clash. Swaps route one side
 * through a spare number so that no two rows hold the same number at any point.
 */
#include "allocation/ilv/IlvTreeEdit.h"

#include "allocation/rows/AllocationRowStore.h"
#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"

#include <QVariantList>
#include <algorithm>

namespace vamo::allocation {

namespace {

// The cap on insert retries when a number keeps clashing.
constexpr int kInsertAttempts = 20;

// Only these four database error codes lead to a retry; any other error is rethrown at once.
bool numberTaken(const EDatabaseError& e)
{
    for (long code : {335544665L, 335544349L, 335544345L, 335544336L})
        if (e.hasGdsCode(code))
            return true;
    return false;
}

// Returns the first column of the first row, or a null QVariant when there are no rows.
QVariant single(TsDatabase& db, TsTransaction& tr, const QString& sql, const QVariantList& params = {})
{
    TsStatement st(db, sql);
    for (int i = 0; i < params.size(); ++i)
        st.SetParam(i, params[i]);
    st.Execute(tr);
    const QVariant v = st.Next() ? st.Value(0) : QVariant();
    st.Close();
    return v;
}

void run(TsDatabase& db, TsTransaction& tr, const QString& sql, const QVariantList& params)
{
    TsStatement st(db, sql);
    for (int i = 0; i < params.size(); ++i)
        st.SetParam(i, params[i]);
    st.Execute(tr);
}

bool calculationNumberUsed(TsDatabase& db, TsTransaction& tr, int n)
{
    // rdb$database has one row, so the count is 0 or 1 depending on whether either table uses the
    // number.
    return single(db, tr,
                  QStringLiteral("select count(*) from rdb$database where exists (select 1 from k_verrech where "
                                 "kzverrech = '0' and verrechnr = ?) or exists (select 1 from k_verrtab where kalknr = ?)"),
                  {n, n})
               .toInt()
           > 0;
}

} // namespace

int insertCalculation(TsDatabase& db, const QString& name)
{
    int taken = 0; // the number the last attempt found taken
    for (int attempt = 0;; ++attempt) {
        // Each attempt uses a fresh transaction, so the maximum is read again.
        TsTransaction tr(db);
        const int highest =
            single(db, tr, QStringLiteral("select coalesce(max(verrechnr), 0) from k_verrech where kzverrech = '0'")).toInt();
        // Example: highest 5 gives 6; if 6 clashes and highest still reads 5, the next attempt
        // uses max(5, 6) + 1 = 7.
        const int number = std::max(highest, taken) + 1;
        try {
            run(db, tr, QStringLiteral("insert into k_verrech (verrechnr, kzverrech, bezeich) values (?, '0', ?)"),
                {number, name});
            tr.Commit();
            return number;
        } catch (const EDatabaseError& e) {
            if (!numberTaken(e) || attempt + 1 >= kInsertAttempts)
                throw;
            // Taken by another session, its row perhaps not yet visible here: a number above it, or above the
            // highest one by then (which may already be that row).
            taken = number;
        }
    }
}

void renameCalculation(TsDatabase& db, int kalknr, const QString& name)
{
    TsTransaction tr(db);
    run(db, tr, QStringLiteral("update k_verrech set bezeich = ? where verrechnr = ? and kzverrech = '0'"), {name, kalknr});
    tr.Commit();
}

void deleteCalculation(TsDatabase& db, int kalknr, int firstOpenMonat)
{
    TsTransaction tr(db);
    QList<qint64> rows;
    {
        TsStatement st(db, QStringLiteral("select verrtabnr from k_verrtab where kalknr = ?"));
        st.SetParam(0, kalknr);
        st.Execute(tr);
        while (st.Next())
            rows << st.Value(0).toLongLong();
    }
    // Each assignment is checked before its row is deleted; a check that throws stops the whole
    // delete before the commit.
    for (qint64 nr : rows) {
        checkScopeReleasable(db, tr, nr, firstOpenMonat);
        run(db, tr, QStringLiteral("delete from k_verrtab where verrtabnr = ?"), {nr});
    }
    run(db, tr, QStringLiteral("delete from k_verrech where kzverrech = '0' and verrechnr = ?"), {kalknr});
    run(db, tr, QStringLiteral("delete from k_verrtab where kalknr = ?"), {kalknr});
    tr.Commit();
}

void deleteAssignment(TsDatabase& db, int kalknr, int verrtabnr, int firstOpenMonat)
{
    TsTransaction tr(db);
    checkScopeReleasable(db, tr, verrtabnr, firstOpenMonat);
    run(db, tr, QStringLiteral("delete from k_verrtab where kalknr = ? and verrtabnr = ?"), {kalknr, verrtabnr});
    tr.Commit();
}

// The calculation numbers and their assignments' kalknr are swapped in three steps each, a to
// spare, b to a, spare to b, so no number is ever used twice at once.
void swapCalculations(TsDatabase& db, int a, int b)
{
    TsTransaction tr(db);
    int spare = kSpareCalculation;
    // If the spare is in use, one above the highest number in either table is used instead.
    if (calculationNumberUsed(db, tr, spare))
        spare = single(db, tr,
                       QStringLiteral("select max(n) + 1 from (select max(verrechnr) n from k_verrech where kzverrech "
                                      "= '0' union all select max(kalknr) n from k_verrtab) t"))
                    .toInt();
    const QString calc = QStringLiteral("update k_verrech set verrechnr = ? where kzverrech = '0' and verrechnr = ?");
    const QString rows = QStringLiteral("update k_verrtab set kalknr = ? where kalknr = ?");
    run(db, tr, calc, {spare, a});
    run(db, tr, calc, {a, b});
    run(db, tr, calc, {b, spare});
    // Assignments follow their calculations: b's rows move to a, a's rows to b, through the same
    // spare.
    run(db, tr, rows, {spare, b});
    run(db, tr, rows, {b, a});
    run(db, tr, rows, {a, spare});
    tr.Commit();
}

void swapAssignments(TsDatabase& db, int verrtabnrA, int verrtabnrB)
{
    static const QString columns =
        QStringLiteral("kalknr, kzberech, kzverrech, verrechnr, ktnr, koartnr, abperiode, bisperiode");
    TsTransaction tr(db);
    QVariantList values[2];
    const int numbers[2] = {verrtabnrA, verrtabnrB};
    for (int i = 0; i < 2; ++i) {
        TsStatement st(db, QStringLiteral("select ") + columns + QStringLiteral(" from k_verrtab where verrtabnr = ?"));
        st.SetParam(0, numbers[i]);
        st.Execute(tr);
        if (!st.Next())
            throw EDatabaseError(QStringLiteral("Zuordnung %1 nicht gefunden.").arg(numbers[i]));
        values[i] = st.Row();
        st.Close();
    }
    // Every listed column, including kalknr, is exchanged while verrtabnr stays, so the two
    // numbers trade contents and positions.
    for (int i = 0; i < 2; ++i) {
        QVariantList params = values[1 - i];
        params << numbers[i];
        run(db, tr,
            QStringLiteral("update k_verrtab set kalknr = ?, kzberech = ?, kzverrech = ?, verrechnr = ?, ktnr = ?, "
                           "koartnr = ?, abperiode = ?, bisperiode = ? where verrtabnr = ?"),
            params);
    }
    tr.Commit();
}

} // namespace vamo::allocation
