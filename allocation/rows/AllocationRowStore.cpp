#include "allocation/rows/AllocationRowStore.h"

#include "framework/db/DatabaseError.h"
#include "framework/db/TsDatabase.h"

#include <QDateTime>

namespace vamo::allocation {

namespace {

constexpr int kOperatorLength = 5;
constexpr int kRowInsertAttempts = 20;

// A number another session took meanwhile: unique key, or its uncommitted row (lock conflict, deadlock).
bool rowNumberTaken(const EDatabaseError& e)
{
    for (long code : {335544665L, 335544349L, 335544345L, 335544336L})
        if (e.hasGdsCode(code))
            return true;
    return false;
}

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
    return row.kalknr != 0 && row.verrechnr != 0 && row.koartnr >= 0.001 && !row.ktnr.trimmed().isEmpty();
}

QString storedPeriod(const QString& text)
{
    const QString t = text.trimmed();
    return t == QLatin1String(".") ? QString() : t;
}

QString storedOperator(const QString& name) { return name.left(kOperatorLength); }

qint64 insertAllocationRow(TsDatabase& db, const AllocationRowValues& row, const QString& operatorName)
{
    AllocationRowValues values = row;
    qint64 skip = 0;
    for (int attempt = 0;; ++attempt) {
        TsTransaction tr(db);
        TsStatement highest(db, QStringLiteral("select coalesce(max(verrtabnr), 0) from k_verrtab"));
        highest.Execute(tr);
        highest.Next();
        values.verrtabnr = highest.Value(0).toLongLong() + 1 + skip;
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
            if (!rowNumberTaken(e) || attempt + 1 >= kRowInsertAttempts)
                throw;
            ++skip; // another session stored that number (its row not yet visible to this one): the next one
        }
    }
}

EAllocationScopeBooked::EAllocationScopeBooked()
    : EVamo(QStringLiteral("Für diese Zuordnung gibt es Verrechnungsbuchungen in offenen Perioden.\n"
                           "Bitte die Verrechnung zuerst zurücksetzen."))
{
}

void checkScopeReleasable(TsDatabase& db, TsTransaction& tr, qint64 verrtabnr, int firstOpenMonat)
{
    TsStatement st(db, QStringLiteral(
                           "select count(*) from k_verrtab t where t.verrtabnr = :nr and not exists (select 1 from "
                           "k_verrtab o where o.kzverrech = t.kzverrech and o.verrechnr = t.verrechnr and o.ktnr = "
                           "t.ktnr and o.koartnr = t.koartnr and o.verrtabnr <> t.verrtabnr) and exists (select 1 from "
                           "k_buch b where b.herkunft = 'I' || t.kzverrech and b.verrechnr = t.verrechnr and b.ktnr = "
                           "t.ktnr and b.koartnr = t.koartnr and b.monat >= :monat)"));
    st.SetParam(QStringLiteral("nr"), verrtabnr);
    st.SetParam(QStringLiteral("monat"), firstOpenMonat);
    st.Execute(tr);
    const bool booked = st.Next() && st.Value(0).toInt() > 0;
    st.Close();
    if (booked)
        throw EAllocationScopeBooked();
}

void updateAllocationRow(TsDatabase& db, const AllocationRowValues& row, const QString& operatorName,
                         int firstOpenMonat)
{
    TsTransaction tr(db);
    {
        TsStatement old(db, QStringLiteral("select kzverrech, verrechnr, ktnr, koartnr from k_verrtab where verrtabnr = :nr"));
        old.SetParam(QStringLiteral("nr"), row.verrtabnr);
        old.Execute(tr);
        if (old.Next()) {
            const bool same = old.Value(0).toString().trimmed() == row.kzverrech &&
                              old.Value(1).toLongLong() == row.verrechnr &&
                              old.Value(2).toString().trimmed() == row.ktnr.trimmed() &&
                              qAbs(old.Value(3).toDouble() - row.koartnr) < 0.0005;
            old.Close();
            if (!same)
                checkScopeReleasable(db, tr, row.verrtabnr, firstOpenMonat);
        }
    }
    TsStatement st(db, QStringLiteral(
                           "update k_verrtab set kzverrech = :kzverrech, verrechnr = :verrechnr, ktnr = :ktnr, "
                           "koartnr = :koartnr, anldatum = :anldatum, anlbed = :anlbed, kalknr = :kalknr, "
                           "abperiode = :abperiode, bisperiode = :bisperiode where verrtabnr = :verrtabnr"));
    bindValues(st, row, operatorName);
    st.Execute(tr);
    tr.Commit();
}

} // namespace vamo::allocation
