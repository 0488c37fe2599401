#pragma once
// Record and session locks through the table LOCKING and the stored procedure BRQ_LOCK20. A row being edited is
// locked for the operators of all programs; each operator's session is a lock of its own (Datei "$BEDIENER$",
// reference the operator's name), taken at logon and removed at logout.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TsDatabase;

namespace vamo::table {

// ErrCode of BRQ_LOCK20.
enum class LockResult {
    Done = 0,          // lock taken / lock removed
    ActiveElsewhere = 1, // the operator's session is held on another computer
    NoPermission = 2,  // the program ends
    LockedByOther = 3, // the holder is named in the reply
    LockGone = 4,      // unlocking a lock that no longer exists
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

    static LockIdentity fromSettings();
};

// One answer of BRQ_LOCK20.
struct LockReply {
    int errCode = -1;
    QString holder;   // ABediener
    QString computer; // ARechner
    QDateTime since;  // ADatum

    bool is(LockResult r) const { return errCode == int(r); }
};

// Runs BRQ_LOCK20 once in a short transaction of its own (read committed, waiting for a concurrent caller's
// commit so that a refused caller sees the holder) and commits; a failure rolls back and reaches the caller.
LockReply callLockProcedure(TsDatabase& db, const QString& datei, const QString& referenz, const LockIdentity& who,
                            bool lock);

// Deletes the LOCKING rows of an operator and program: every row with this BEDIENER, or with a computer given
// only the rows of that computer. Answers the number of rows removed.
qint64 deleteOperatorLocks(TsDatabase& db, const QString& bedProg, const QString& rechner = {});

// The lock handling of a table: asks, tells and keeps the reference of the row it holds locked.
class RecordLocker {
public:
    // Without an identity every call reads the settings and a granted session stores its start in STARTDATUM;
    // with one, the identity is this object's own (tests, several operators in one process).
    explicit RecordLocker(TsDatabase& db, std::optional<LockIdentity> identity = std::nullopt);

    // Locks a row (or the session, Datei "$BEDIENER$"); an empty reference needs no lock. Refusals are told
    // through the message dialog; an operator active elsewhere may be thrown out after two confirmations.
    bool LockRecord(const QString& table, const QString& reference);
    // Removes a lock; for a session also every other LOCKING row of this operator and program on this computer.
    bool UnlockRecord(const QString& table, const QString& reference);

    // The reference of the row held locked; empty when none.
    const QString& lockReference() const { return reference_; }
    void clearLockReference() { reference_.clear(); }

    // Before a save under the lock: whether the lock is still in LOCKING under this operator and computer.
    // When it is gone (another window of the operator saved the row and released it, or the operator's locks
    // were removed) the operator is told that the save is refused and the row read again, the reference is
    // dropped, and its later unlock is not reported again.
    bool ConfirmLockHeld();

    LockIdentity identity() const;

    // Ends the program when the procedure answers "no permission"; tests replace it. The default asks the
    // application to quit.
    std::function<void()> endProgram;

private:
    bool lock(const QString& table, const QString& reference, int depth);
    void sessionStarted(const QDateTime& start);

    TsDatabase& db_;
    std::optional<LockIdentity> own_;
    QString table_;     // the Datei of the held lock
    QString reference_;
    QString lost_;      // the reference of a lock reported lost
};

// Ends the operator's session at logout: unlocks "$BEDIENER$" for the setting Bedname and deletes every LOCKING
// row of the setting BED_PROG (on any computer). Errors reach the caller.
void releaseOperatorSession(TsDatabase& db);

// The date-time text of lock messages.
QString lockTimeText(const QDateTime& when);

} // namespace vamo::table
