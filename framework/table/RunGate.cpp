/*
 * Implements the run gate as a LOCKING row per connection, each step in a short transaction of its
 * own. gateHeldByOther finds the earliest live gate row of another connection. take inserts and
 * commits this connection's row, then looks for another holder: if one exists it deletes its own
 * row again, otherwise it records the attachments logged on at that moment. lostBecause later
 * checks that the row still stands and whether any new attachment has appeared. release deletes
 * the row.
 */
#include "framework/table/RunGate.h"

#include "framework/db/TsDatabase.h"

#include <algorithm>

namespace vamo::table {

std::optional<GateHolder> gateHeldByOther(TsDatabase& db)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    // Ordering by DATUM names the gate taken earliest when several live ones stand.
    TsStatement st(db, QStringLiteral("select first 1 L.REFERENZ, L.BEDIENER, L.RECHNER, L.DATUM from LOCKING L "
                                      "where L.DATEI = :Datei and L.VERBINDUNG <> current_connection and ") +
                           liveRowCondition(QStringLiteral("L")) + QStringLiteral(" order by L.DATUM"));
    st.SetParam(QStringLiteral("Datei"), runGateDatei);
    st.Execute(tr);
    std::optional<GateHolder> holder;
    if (st.Next())
        holder = GateHolder{st.Value(0).toString().trimmed(), st.Value(1).toString().trimmed(),
                            st.Value(2).toString().trimmed(), st.Value(3).toDateTime()};
    st.Close();
    tr.Commit();
    return holder;
}

QString gateHolderText(const GateHolder& holder)
{
    return QStringLiteral("%1 läuft seit %2: Bediener %3 an Rechner %4")
        .arg(holder.run, lockTimeText(holder.since), holder.bediener, holder.rechner);
}

RunGate::RunGate(TsDatabase& db, const QString& run, const LockIdentity& who) : db_(db), run_(run), who_(who) {}

RunGate::~RunGate()
{
    // A destructor must not throw, so any failure of the delete is swallowed here.
    try {
        release();
    } catch (...) {
        // The connection is gone: so is what it held.
    }
}

bool RunGate::take()
{
    // A repeated take first deletes this object's own row and forgets the previous holder and
    // attachments, so nothing from an earlier attempt carries over.
    release();
    holder_.reset();
    known_.clear();
    // Gates and logon rows of programs that ended without logging off are free.
    clearStaleLocks(db_);
    {
        TsTransaction tr(db_, TsTransactionOptions::readCommittedWrite());
        TsStatement insert(db_, QStringLiteral("insert into LOCKING (DATEI, REFERENZ, BEDIENER, RECHNER, DATUM, "
                                               "VERBINDUNG, ANZAHL) values (:Datei, :Referenz, :Bediener, :Rechner, "
                                               ":Datum, current_connection, 1)"));
        insert.SetParam(QStringLiteral("Datei"), runGateDatei);
        insert.SetParam(QStringLiteral("Referenz"), run_);
        insert.SetParam(QStringLiteral("Bediener"), who_.bedProg);
        insert.SetParam(QStringLiteral("Rechner"), who_.rechner);
        insert.SetParam(QStringLiteral("Datum"), QDateTime::currentDateTime());
        insert.Execute(tr);
        tr.Commit();
    }
    // held_ is set before the check so that release() below really deletes the row; two runs
    // taking at once may each see the other and both give up.
    held_ = true;
    // Read after the commit: a run that took its gate at the same moment is seen (and sees this one).
    holder_ = gateHeldByOther(db_);
    if (holder_) {
        release();
        return false;
    }
    // Only attachments present now count as known; lostBecause reports any attachment missing from
    // this list.
    for (const LoggedOnProgram& p : loggedOnPrograms(db_))
        known_.push_back(p.verbindung);
    return true;
}

QString RunGate::lostBecause() const
{
    if (!held_)
        return QStringLiteral("Der Lauf hält die Anmeldesperre nicht.");
    bool stands = false;
    {
        TsTransaction tr(db_, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db_, QStringLiteral("select first 1 1 from LOCKING where DATEI = :Datei and "
                                           "VERBINDUNG = current_connection"));
        st.SetParam(QStringLiteral("Datei"), runGateDatei);
        st.Execute(tr);
        stands = st.Next();
        st.Close();
        tr.Commit();
    }
    // The row was deleted by someone else while held_ still claims it.
    if (!stands)
        return QStringLiteral("Die Anmeldesperre des Laufs ist entfernt worden.");
    QStringList others;
    for (const LoggedOnProgram& p : loggedOnPrograms(db_))
        if (std::find(known_.begin(), known_.end(), p.verbindung) == known_.end())
            others << QStringLiteral("%1 an Rechner %2").arg(p.bediener, p.rechner);
    if (others.isEmpty())
        return {};
    return QStringLiteral("Während des Laufs hat sich angemeldet: ") + others.join(QStringLiteral(", ")) +
           u'.';
}

void RunGate::release()
{
    if (!held_)
        return;
    // held_ is cleared before the delete, so a delete that throws is not tried again by the
    // destructor.
    held_ = false;
    TsTransaction tr(db_, TsTransactionOptions::readCommittedWrite());
    TsStatement st(db_, QStringLiteral("delete from LOCKING where DATEI = :Datei and VERBINDUNG = current_connection"));
    st.SetParam(QStringLiteral("Datei"), runGateDatei);
    st.Execute(tr);
    tr.Commit();
}

} // namespace vamo::table
