/*
 * Record and session locks kept in the LOCKING table through the procedure BRQ_LOCK20, each call
 * in a short transaction of its own. A RecordLocker knows its program's identity, either given or
 * read from BasisDefs. It remembers the one lock it holds (table_, reference_) and the reference
 * whose lock turned out to be gone (lost_). lock and unlock turn the procedure's error code into
 * messages and a bool. ConfirmSession checks the program's logon row before writes and ends the
 * program when the operator was deleted or logged on elsewhere. Session state lives in own_ and
 * gone_, or, without a given identity, in BasisDefs under sessionWatchSetting.
 */
#include "framework/table/Locking.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Helpers.h"
#include "framework/core/MessageDialog.h"
#include "framework/db/TsDatabase.h"
#include "framework/table/RunGate.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vamo::table {

namespace {

QString lockSql(LockAction action)
{
    // Each action puts its own literal into the procedure's last argument; Unlock falls through to
    // the return after the switch.
    switch (action) {
    case LockAction::Lock:
        return QStringLiteral("Select * from BRQ_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"1\") ");
    case LockAction::Release:
        return QStringLiteral("Select * from BRQ_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"2\") ");
    case LockAction::Unlock:
        break;
    }
    return QStringLiteral("Select * from BRQ_LOCK20 (:Datei,:Referenz,:Bediener,:Rechner,:Datum,\"0\") ");
}

// The session table name is matched without regard to case.
bool isSession(const QString& table) { return table.compare(sessionDatei, Qt::CaseInsensitive) == 0; }

void noPermission(const QString& key, const std::function<void()>& endProgram)
{
    sMessageDlg(QStringLiteral("!O"), QString(), QStringLiteral("Keine Berechtigung. Programm wird beendet"), key, {});
    // With the default endProgram this only queues the application's quit.
    if (endProgram)
        endProgram();
}

} // namespace

LockIdentity LockIdentity::fromSettings()
{
    const TBasisDefs& s = BasisDefs();
    // watchSession keeps its default here; RecordLocker::identity sets it.
    return {s.GetValue(QStringLiteral("BED_PROG")), s.GetValue(QStringLiteral("Bedname")),
            s.GetValue(QStringLiteral("RechnerName")), sStrToDate(s.GetValue(QStringLiteral("STARTDATUM")))};
}

QString lockTimeText(const QDateTime& when)
{
    // An invalid time gives an empty text, so messages show nothing in its place.
    if (!when.isValid())
        return {};
    const Formats& f = BasisDefs().formats();
    return when.toString(f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat);
}

LockReply callLockProcedure(TsDatabase& db, const QString& datei, const QString& referenz, const LockIdentity& who,
                            LockAction action)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedWrite());
    LockReply reply;
    try {
        TsStatement st(db, lockSql(action));
        st.SetParam(QStringLiteral("Datei"), datei);
        st.SetParam(QStringLiteral("Referenz"), referenz);
        st.SetParam(QStringLiteral("Bediener"), who.bedProg);
        st.SetParam(QStringLiteral("Rechner"), who.rechner);
        // An invalid start date is passed as SQL null.
        st.SetParam(QStringLiteral("Datum"), who.startDatum.isValid() ? QVariant(who.startDatum) : QVariant());
        st.Execute(tr);
        // Only the first row is read. With no row the reply keeps its default members.
        if (st.Next()) {
            reply.errCode = st.Value(QStringLiteral("ERRCODE")).toInt();
            reply.holder = st.Value(QStringLiteral("ABEDIENER")).toString();
            reply.computer = st.Value(QStringLiteral("ARECHNER")).toString();
            reply.since = st.Value(QStringLiteral("ADATUM")).toDateTime();
        }
        st.Close();
        tr.Commit();
    } catch (...) {
        // Any error rolls the transaction back before it is rethrown.
        if (tr.Active())
            tr.Rollback();
        throw;
    }
    return reply;
}

qint64 deleteOperatorLocks(TsDatabase& db, const QString& bedProg, const QString& rechner)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedWrite());
    // An empty rechner deletes every row of the operator on all computers; otherwise only that
    // computer's rows.
    const bool byComputer = !rechner.isEmpty();
    TsStatement st(db, byComputer ? QStringLiteral("Delete from Locking where Bediener = :Bediener and Rechner = :Rechner")
                                  : QStringLiteral("Delete from Locking where Bediener = :Bediener "));
    st.SetParam(QStringLiteral("Bediener"), bedProg);
    if (byComputer)
        st.SetParam(QStringLiteral("Rechner"), rechner);
    st.Execute(tr);
    const qint64 n = st.RowsAffected();
    tr.Commit();
    return n;
}

void clearStaleLocks(TsDatabase& db, const QString& bedProg)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedWrite());
    TsStatement st(db, QStringLiteral("Select * from BRQ_LOCK20 ('', '', :Bediener, '', null, 'S')"));
    // The operator key is trimmed here but not in the delete functions.
    st.SetParam(QStringLiteral("Bediener"), bedProg.trimmed());
    st.Execute(tr);
    st.Next(); // a selectable procedure runs as its row is fetched
    st.Close();
    tr.Commit();
}

qint64 deleteOwnLocks(TsDatabase& db, const QString& bedProg, const QString& rechner)
{
    TsTransaction tr(db, TsTransactionOptions::readCommittedWrite());
    // Removes rows of this connection, plus rows with no connection that came from this computer.
    // The stale-lock pass then runs in a transaction of its own, and its rows are not in the
    // returned count.
    TsStatement st(db, QStringLiteral("Delete from Locking where Bediener = :Bediener and (Verbindung = "
                                      "current_connection or (Verbindung is null and Rechner = :Rechner))"));
    st.SetParam(QStringLiteral("Bediener"), bedProg);
    st.SetParam(QStringLiteral("Rechner"), rechner);
    st.Execute(tr);
    const qint64 n = st.RowsAffected();
    tr.Commit();
    clearStaleLocks(db, bedProg);
    return n;
}

// The alias goes into all three places, so loggedOnPrograms passes "L" for its LOCKING alias. A
// row counts as live when its connection is still attached, or when the current user is not
// SYSDBA, not RDB$ADMIN and not the database owner.
QString liveRowCondition(const QString& alias)
{
    // A connection that does not see every attachment (the rule of BRQ_LOCK20) cannot tell an ended program's row
    // from one of another database user's program: it counts it.
    return QStringLiteral("(%1.VERBINDUNG is not null and (exists (select 1 from MON$ATTACHMENTS A where "
                          "A.MON$ATTACHMENT_ID = %1.VERBINDUNG) or not (current_user = 'SYSDBA' or current_role = "
                          "'RDB$ADMIN' or exists (select 1 from MON$DATABASE D where D.MON$OWNER = current_user))))")
        .arg(alias);
}

std::vector<LoggedOnProgram> loggedOnPrograms(TsDatabase& db, const QString&)
{
    // Logon rows of other connections that the live-row rule still counts.
    const QString sql = QStringLiteral("select L.REFERENZ, L.BEDIENER, L.RECHNER, L.DATUM, L.VERBINDUNG from LOCKING L "
                                       "where L.DATEI = '$BEDIENER$' and L.VERBINDUNG <> current_connection and ") +
                        liveRowCondition(QStringLiteral("L"));
    TsTransaction tr(db, TsTransactionOptions::readCommittedReadOnly());
    TsStatement st(db, sql);
    st.Execute(tr);
    std::vector<LoggedOnProgram> out;
    while (st.Next())
        out.push_back({st.Value(0).toString().trimmed(), st.Value(1).toString().trimmed(),
                       st.Value(2).toString().trimmed(), st.Value(3), st.Value(4)});
    st.Close();
    tr.Commit();
    return out;
}

RecordLocker::RecordLocker(TsDatabase& db, std::optional<LockIdentity> identity)
    : endProgram([] {
          if (auto* app = QCoreApplication::instance())
              QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
      }),
      db_(db), own_(std::move(identity))
{
}

LockIdentity RecordLocker::identity() const
{
    if (own_)
        return *own_;
    LockIdentity who = LockIdentity::fromSettings();
    // Watching is on only when the database has a name and the setting holds exactly that name.
    who.watchSession = !db_.DatabaseName().isEmpty() && BasisDefs().GetValue(sessionWatchSetting) == db_.DatabaseName();
    return who;
}

void RecordLocker::sessionStarted(const QDateTime& start)
{
    if (own_)
        own_->startDatum = start;
    else
        BasisDefs().SetDateTime(QStringLiteral("STARTDATUM"), start);
    setWatching(true);
}

void RecordLocker::setWatching(bool watching)
{
    // Starting or stopping a watch clears gone_, so an earlier end no longer blocks a given
    // identity.
    gone_ = false;
    if (own_)
        own_->watchSession = watching;
    else
        BasisDefs().SetValue(sessionWatchSetting, watching ? db_.DatabaseName() : QString());
}

bool RecordLocker::sessionGone() const
{
    // The settings path marks an ended session by writing sessionEndedMark in place of the
    // database name.
    return own_ ? gone_ : BasisDefs().GetValue(sessionWatchSetting) == sessionEndedMark;
}

bool RecordLocker::LockRecord(const QString& table, const QString& reference)
{
    return lock(table, reference, 0);
}

bool RecordLocker::lock(const QString& table, const QString& reference, int depth)
{
    // An empty reference counts as locked without touching the database.
    if (reference.isEmpty())
        return true;
    if (!db_.Connected())
        throw EDatabaseError(QStringLiteral("Keine Datenbankverbindung"));
    // A record lock needs a confirmed session first; the session lock itself skips that check.
    if (!isSession(table) && !ConfirmSession())
        return false;
    const LockIdentity who = identity();
    const LockReply r = isSession(table) ? takeSession(reference, who)
                                         : callLockProcedure(db_, table, reference, who, LockAction::Lock);
    switch (LockResult(r.errCode)) {
    case LockResult::RunGated:
        sMessageDlg(QStringLiteral("!"), QStringLiteral("LOGIN"),
                    QStringLiteral("Anmeldung nicht möglich: %s läuft seit %s.\r\nBediener %s an Rechner %s.\r\n\r\n"
                                   "Bitte nach dem Ende des Laufs erneut anmelden."),
                    QStringLiteral("stable_2790"), {r.run, lockTimeText(r.since), r.holder, r.computer});
        reference_.clear();
        return false;
    case LockResult::Done:
        if (isSession(table))
            sessionStarted(r.since);
        // Only one lock is remembered, so a second successful lock replaces the first in table_
        // and reference_.
        table_ = table;
        reference_ = reference;
        lost_.clear();
        return true;
    case LockResult::ActiveElsewhere:
        if (sMessageDlg(QStringLiteral("?J_N"), QStringLiteral("LOGIN"),
                        QStringLiteral("Bediener %s seit %s auf dem Rechner %s aktiv.\r\n\r\n Soll der Bediener "
                                       "beendet werden ?"),
                        QStringLiteral("stable_2723"), {who.bedname, lockTimeText(r.since), r.computer}) != mrYes)
            return false;
        if (sMessageDlg(QStringLiteral("?J_N"), QStringLiteral("A C H T U N G"),
                        QStringLiteral("Sind Sie absolut sicher\r\n\r\nden Bediener  -%s-  rauszuwerfen ??????"),
                        QStringLiteral("stable_2726"), {who.bedname}) != mrYes) {
            reference_.clear();
            return false;
        }
        // After two confirmations the operator's rows are deleted and the lock is tried again.
        deleteOperatorLocks(db_, who.bedProg);
        // The other session's rows are gone; a new one started meanwhile is asked about again, at most once more.
        if (depth >= 1)
            return false;
        return lock(table, reference, depth + 1);
    case LockResult::NoPermission:
        noPermission(QStringLiteral("stable_2738"), endProgram);
        return false;
    case LockResult::LockedByOther:
        sMessageDlg(QStringLiteral("!"), QString(),
                    QStringLiteral("Datensatz von Bediener %s \r\nauf Rechner %s \r\nseit %s gesperrt"),
                    QStringLiteral("stable_2734"), {r.holder, r.computer, lockTimeText(r.since)});
        reference_.clear();
        return false;
    default:
        return false;
    }
}

bool RecordLocker::UnlockRecord(const QString& table, const QString& reference)
{
    return unlock(table, reference, LockAction::Unlock);
}

bool RecordLocker::ReleaseRecord(const QString& table, const QString& reference)
{
    return unlock(table, reference, isSession(table) ? LockAction::Unlock : LockAction::Release);
}

bool RecordLocker::unlock(const QString& table, const QString& reference, LockAction action)
{
    if (reference.isEmpty())
        return true;
    // lost_ is cleared here, so only the first unlock after the loss is refused.
    if (reference == lost_ && !isSession(table)) {
        // Told when the save was refused; a lock another window took since is not this one's to remove.
        lost_.clear();
        return false;
    }
    if (!db_.Connected())
        throw EDatabaseError(QStringLiteral("Keine Datenbankverbindung"));
    const LockIdentity who = identity();
    LockReply r;
    try {
        r = callLockProcedure(db_, table, reference, who, action);
    } catch (...) {
        // A failed session unlock still removes this program's own rows before the error goes on.
        if (isSession(table))
            deleteOwnLocks(db_, who.bedProg, who.rechner);
        throw;
    }
    // For the session, own rows are removed and watching stops whatever code the procedure
    // returned.
    if (isSession(table)) {
        deleteOwnLocks(db_, who.bedProg, who.rechner);
        setWatching(false);
    }
    switch (LockResult(r.errCode)) {
    case LockResult::Done:
        reference_.clear();
        return true;
    case LockResult::LockGone:
        sMessageDlg(QStringLiteral("!O"), QString(), QStringLiteral("Satzsperre nicht mehr vorhanden"),
                    QStringLiteral("stable_2778"), {});
        return false;
    case LockResult::NoPermission:
        noPermission(QStringLiteral("stable_2780"), endProgram);
        return false;
    default:
        return false;
    }
}

bool RecordLocker::ConfirmLockHeld()
{
    // With no remembered lock there is nothing to check, and the answer is true.
    if (reference_.isEmpty())
        return true;
    if (!db_.Connected())
        throw EDatabaseError(QStringLiteral("Keine Datenbankverbindung"));
    const LockIdentity who = identity();
    bool held = false;
    {
        TsTransaction tr(db_, TsTransactionOptions::readCommittedReadOnly());
        TsStatement st(db_, QStringLiteral("select first 1 1 from LOCKING where DATEI = :Datei and REFERENZ = :Referenz "
                                           "and VERBINDUNG = current_connection"));
        st.SetParam(QStringLiteral("Datei"), table_.trimmed().toUpper());
        // A session lock is looked up by the trimmed operator key and a record lock by the
        // remembered reference, always under the upper-cased trimmed table name.
        st.SetParam(QStringLiteral("Referenz"), isSession(table_) ? who.bedProg.trimmed() : reference_);
        st.Execute(tr);
        held = st.Next();
        st.Close();
        tr.Commit();
    }
    if (held)
        return true;
    // The reference moves to lost_, so the unlock that follows does not remove a lock now held by
    // someone else.
    lost_ = reference_;
    reference_.clear();
    sMessageDlg(QStringLiteral("!O"), QString(),
                QStringLiteral("Satzsperre nicht mehr vorhanden: Der Datensatz wurde inzwischen in einem anderen "
                               "Fenster oder von einem anderen Bediener bearbeitet.\r\n\r\nDie Änderungen werden "
                               "nicht gespeichert, der Datensatz wird neu gelesen."),
                QStringLiteral("stable_2779"), {});
    return false;
}

bool RecordLocker::ConfirmSession()
{
    // Logged off already: told once, nothing more is stored.
    if (sessionGone())
        return false;
    const LockIdentity who = identity();
    // An unwatched session, or one without an operator key, is always confirmed.
    if (!who.watchSession || who.bedProg.trimmed().isEmpty())
        return true;
    if (!db_.Connected())
        throw EDatabaseError(QStringLiteral("Keine Datenbankverbindung"));
    bool hasRow = false;
    int operators = 0;
    {
        TsTransaction tr(db_, TsTransactionOptions::readCommittedReadOnly());
        // Both counts come back in one row. The second count matches the trimmed, upper-cased
        // BEDIENERNR and PROGRAMM joined by '_', e.g. "7_FIBU", against the upper-cased key.
        TsStatement st(db_, QStringLiteral(
                                "select (select count(*) from LOCKING where DATEI = '$BEDIENER$' and REFERENZ = "
                                ":Bediener and VERBINDUNG = current_connection), (select count(*) from USERTABLE where "
                                "upper(trim(BEDIENERNR)) || '_' || upper(trim(PROGRAMM)) = upper(:Bediener)) from "
                                "RDB$DATABASE"));
        st.SetParam(QStringLiteral("Bediener"), who.bedProg.trimmed());
        st.Execute(tr);
        if (st.Next()) {
            hasRow = st.Value(0).toInt() > 0;
            operators = st.Value(1).toInt();
        }
        st.Close();
        tr.Commit();
    }
    // A deleted operator ends the session even when its logon row still exists.
    if (operators == 0) {
        sessionEnded(QStringLiteral("Der Bediener %s ist gelöscht worden.\r\n\r\nEs wird nichts mehr gespeichert, das "
                                    "Programm wird beendet."),
                     QStringLiteral("stable_2781"), {who.bedname});
        return false;
    }
    if (hasRow)
        return true;
    // This program's logon row is gone: take it again, unless another computer holds the operator's session now (a
    // row of an ended program is free).
    const LockReply r = takeSession(who.bedname, who);
    if (r.is(LockResult::Done))
        return true;
    if (r.is(LockResult::RunGated)) {
        // Kept out until the run ends; the program stays and may store again then.
        sMessageDlg(QStringLiteral("!O"), QString(),
                    QStringLiteral("%s läuft seit %s.\r\nBediener %s an Rechner %s.\r\n\r\nEs wird nichts "
                                   "gespeichert."),
                    QStringLiteral("stable_2791"), {r.run, lockTimeText(r.since), r.holder, r.computer});
        return false;
    }
    sessionEnded(QStringLiteral("Der Bediener %s ist seit %s auf dem Rechner %s angemeldet und wurde hier "
                                "abgemeldet.\r\n\r\nEs wird nichts mehr gespeichert, das Programm wird beendet."),
                 QStringLiteral("stable_2782"), {who.bedname, lockTimeText(r.since), r.computer});
    return false;
}

LockReply RecordLocker::takeSession(const QString& reference, const LockIdentity& who)
{
    // Builds a RunGated reply from the gate holder's data, so callers handle a gate like any other
    // procedure code.
    const auto gated = [](const GateHolder& g) {
        LockReply r;
        r.errCode = int(LockResult::RunGated);
        r.holder = g.bediener;
        r.computer = g.rechner;
        r.since = g.since;
        r.run = g.run;
        return r;
    };
    // The gate is checked before the lock, so a running gate keeps a session from being taken at
    // all.
    if (const std::optional<GateHolder> g = gateHeldByOther(db_))
        return gated(*g);
    const LockReply r = callLockProcedure(db_, sessionDatei, reference, who, LockAction::Lock);
    if (!r.is(LockResult::Done))
        return r;
    // Read after the row's commit: a run that took its gate meanwhile is seen (and its check sees this row).
    if (const std::optional<GateHolder> g = gateHeldByOther(db_)) {
        // The session row that was just taken is given up again before the gate is reported.
        callLockProcedure(db_, sessionDatei, reference, who, LockAction::Unlock);
        return gated(*g);
    }
    return r;
}

void RecordLocker::sessionEnded(const QString& text, const QString& key, const QVariantList& args)
{
    // No longer this program's session: the logout removes only the rows this program still holds.
    const LockIdentity who = identity();
    // The ended mark is set before the rows are deleted and the message shows, so sessionGone is
    // already true while the message is up.
    if (own_) {
        own_->watchSession = false;
        gone_ = true;
    } else {
        BasisDefs().SetValue(sessionWatchSetting, sessionEndedMark);
    }
    reference_.clear();
    deleteOwnLocks(db_, who.bedProg, who.rechner);
    sMessageDlg(QStringLiteral("!O"), QString(), text, key, args);
    // The message is shown before the program is ended.
    if (endProgram)
        endProgram();
}

void releaseOperatorSession(TsDatabase& db)
{
    const LockIdentity who = LockIdentity::fromSettings();
    // A session that was taken over or whose operator was deleted has no logon row of this computer to remove.
    if (BasisDefs().GetValue(sessionWatchSetting) != sessionEndedMark) {
        RecordLocker locker(db);
        locker.UnlockRecord(sessionDatei, who.bedname);
    }
    // The watch setting is cleared in every case, so the next start of a watch begins fresh.
    BasisDefs().SetValue(sessionWatchSetting, QString());
    // The own rows are removed again here, also after an ended session, whenever an operator key
    // is set.
    if (!who.bedProg.isEmpty())
        deleteOwnLocks(db, who.bedProg, who.rechner);
}

} // namespace vamo::table
