#pragma once
// Record and session locks through the table LOCKING and the stored procedure BRQ_LOCK20. A row being edited is
// locked for the operators of all programs; each program's session is a lock of its own (Datei "$BEDIENER$",
// reference the operator's name), taken at logon and removed at logout. Every row belongs to the database attachment
// (the program) that holds it: two programs of one operator on one computer each have their own logon row and their
// own hold on a record lock, and a program's logout or death ends only its own rows. A row whose attachment the
// server no longer lists was left by a program that ended without logging off (killed, power lost) and counts as
// free; so is a row stored without its attachment (by a program from before rows named it): nothing ties it to a
// program that still runs. Who is logged on is answered by loggedOnPrograms alone. While another program's run holds
// the client's gate (RunGate.h), a session lock is refused.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class TsDatabase;

namespace vamo::table {

// ErrCode of BRQ_LOCK20.
enum class LockResult {
    Done = 0,          // lock taken / lock removed
    ActiveElsewhere = 1, // the operator's session is held on another computer
    NoPermission = 2,  // the program ends
    LockedByOther = 3, // the holder is named in the reply
    LockGone = 4,      // unlocking a lock that no longer exists
    RunGated = 5,      // a session: another program's run holds the client's gate (named in the reply)
};

// The Datei of a session lock.
inline const QString sessionDatei = QStringLiteral("$BEDIENER$");

// Who asks for a lock: the operator and program (setting BED_PROG), the operator's name (Bedname), the computer
// (RechnerName) and the start of the session (STARTDATUM).
struct LockIdentity {
    QString bedProg;
    QString bedname;
    QString rechner;
    QDateTime startDatum;
    // Whether this identity's session row is watched: before a save, a delete or a lock the program makes sure
    // that its logon row is still there (from the settings: the setting "SITZUNG" names the connection's database).
    bool watchSession = false;

    static LockIdentity fromSettings();
};

// One answer of BRQ_LOCK20.
struct LockReply {
    int errCode = -1;
    QString holder;   // ABediener
    QString computer; // ARechner
    QDateTime since;  // ADatum
    QString run;      // RunGated: the run that holds the gate

    bool is(LockResult r) const { return errCode == int(r); }
};

// What BRQ_LOCK20 is asked to do (its Aktion).
enum class LockAction {
    Lock,    // "1"
    Unlock,  // "0": a record lock goes for every program of this operator and computer holding it (a save); a
             // session ends only this program's logon row
    Release, // "2": one window lets go; this program's hold goes with its last window
};

// Runs BRQ_LOCK20 once in a short transaction of its own (read committed, waiting for a concurrent caller's
// commit so that a refused caller sees the holder) and commits; a failure rolls back and reaches the caller.
LockReply callLockProcedure(TsDatabase& db, const QString& datei, const QString& referenz, const LockIdentity& who,
                            LockAction action);
inline LockReply callLockProcedure(TsDatabase& db, const QString& datei, const QString& referenz,
                                   const LockIdentity& who, bool lock)
{
    return callLockProcedure(db, datei, referenz, who, lock ? LockAction::Lock : LockAction::Unlock);
}

// Removes the LOCKING rows whose attachment has ended (of one operator and program when bedProg is given): the
// logon rows, record-lock holds and run gates of programs that ended without logging off, and the rows stored
// without their attachment; and the LOCKING_NAME rows of names nobody holds any more. A connection that cannot see
// every attachment removes only the rows without one. A row another caller removes at the same time is left to it.
void clearStaleLocks(TsDatabase& db, const QString& bedProg = {});

// Deletes the LOCKING rows of an operator and program: every row with this BEDIENER, or with a computer given
// only the rows of that computer. Answers the number of rows removed.
qint64 deleteOperatorLocks(TsDatabase& db, const QString& bedProg, const QString& rechner = {});
// Deletes the LOCKING rows this attachment holds for an operator and program (a logout), and those of the operator
// on this computer stored without an attachment: another program of the same operator on the same computer keeps
// its logon row and its holds on record locks. Rows whose attachment has ended go too.
qint64 deleteOwnLocks(TsDatabase& db, const QString& bedProg, const QString& rechner);

// One program logged on to the client: its logon row.
struct LoggedOnProgram {
    QString session;  // REFERENZ: operator and program, "<operator>_<program>"
    QString bediener; // BEDIENER
    QString rechner;  // RECHNER
    QVariant datum;   // DATUM: the start of its session, as stored
    QVariant verbindung; // VERBINDUNG: its attachment
};

// The condition on a LOCKING row (alias `alias`) that its attachment is live: the server lists it, or the calling
// connection cannot see every attachment (neither SYSDBA nor the database's owner) and so cannot judge it. A row
// without an attachment is never live.
QString liveRowCondition(const QString& alias);

// Who is logged on: the logon rows ("$BEDIENER$") of the programs whose attachment the server still lists, one per
// program, in the order stored. The row of a program that ended without logging off never counts, nor a row stored
// without an attachment; only a connection that cannot see every attachment (neither SYSDBA nor the database's
// owner) counts the rows it cannot judge. The calling connection's own row is left out (`ownSession`, the setting
// BED_PROG, is no longer needed to tell it). Every check of who else works in the client asks here.
std::vector<LoggedOnProgram> loggedOnPrograms(TsDatabase& db, const QString& ownSession = {});

// The lock handling of a table: asks, tells and keeps the reference of the row it holds locked.
class RecordLocker {
public:
    // Without an identity every call reads the settings and a granted session stores its start in STARTDATUM;
    // with one, the identity is this object's own (tests, several operators in one process).
    explicit RecordLocker(TsDatabase& db, std::optional<LockIdentity> identity = std::nullopt);

    // Locks a row (or the session, Datei "$BEDIENER$"); an empty reference needs no lock. Refusals are told
    // through the message dialog; an operator active elsewhere may be thrown out after two confirmations.
    bool LockRecord(const QString& table, const QString& reference);
    // Removes a lock; for a session this program's logon row and the other LOCKING rows this attachment holds for the
    // operator and program.
    bool UnlockRecord(const QString& table, const QString& reference);
    // Lets go of this window's hold on a row: another window of the operator that locked the same row keeps it.
    bool ReleaseRecord(const QString& table, const QString& reference);

    // Before a save, a delete or a lock of a program that watches its session: whether it may go on. A logon row
    // that is gone is taken again (a closing that ran meanwhile is then in force). When the operator was deleted
    // or the session was taken over from another computer, the operator is told, the program logged off
    // (endProgram) and the answer is false.
    bool ConfirmSession();

    // The reference of the row held locked; empty when none.
    const QString& lockReference() const { return reference_; }
    void clearLockReference() { reference_.clear(); }

    // Before a save under the lock: whether this program still holds the lock in LOCKING. When its hold is gone
    // (another window or program of the operator saved the row and released it, or the operator's locks were
    // removed) the operator is told that the save is refused and the row read again, the reference is
    // dropped, and its later unlock is not reported again.
    bool ConfirmLockHeld();

    LockIdentity identity() const;

    // Ends the program when the procedure answers "no permission"; tests replace it. The default asks the
    // application to quit.
    std::function<void()> endProgram;

private:
    bool lock(const QString& table, const QString& reference, int depth);
    // The session lock through BRQ_LOCK20, kept out while another program's run holds the gate: asked before, and
    // again after the logon row's commit (then the row is given back). A refusal by the gate is RunGated.
    LockReply takeSession(const QString& reference, const LockIdentity& who);
    bool unlock(const QString& table, const QString& reference, LockAction action);
    void sessionEnded(const QString& text, const QString& key, const QVariantList& args);
    void setWatching(bool watching);
    bool sessionGone() const;
    void sessionStarted(const QDateTime& start);

    TsDatabase& db_;
    std::optional<LockIdentity> own_;
    QString table_;     // the Datei of the held lock
    QString reference_;
    QString lost_;      // the reference of a lock reported lost
    bool gone_ = false; // an own identity's session was taken over or its operator deleted
};

// Ends the program's session at logout: unlocks "$BEDIENER$" for the setting Bedname and deletes the LOCKING rows
// this attachment holds for the setting BED_PROG; the rows of the same operator's other programs, on this computer
// or another, stay. Errors reach the caller.
void releaseOperatorSession(TsDatabase& db);

// The setting that says the program holds a logon row it watches: the name of the database the logon took it on
// (from the logon to the logout), or sessionEndedMark once the session was taken over from another computer or
// its operator deleted.
inline const QString sessionWatchSetting = QStringLiteral("SITZUNG");
inline const QString sessionEndedMark = QStringLiteral("-");

// The date-time text of lock messages.
QString lockTimeText(const QDateTime& when);

} // namespace vamo::table
