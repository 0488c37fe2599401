#pragma once
// The operator-session lock: a LOCKING row with Datei "$BEDIENER$" that the server procedure BRQ_LOCK20 grants or
// refuses. The logon takes it through this interface; the table layer's record lock implements it.
#include <QDateTime>
#include <QString>
#include <optional>

class TsDatabase;

namespace vamo::logon {

inline const QString SessionLockDatei = QStringLiteral("$BEDIENER$");

struct SessionLockRequest {
    QString datei = SessionLockDatei;
    QString referenz; // the operator name
    QString bediener; // BED_PROG: "<operator>_<ProgName>"
    QString rechner;  // the setting RechnerName
    QDateTime datum;  // the setting STARTDATUM
};

class SessionLock {
public:
    virtual ~SessionLock() = default;
    // Takes the lock; the date the lock was stored with when granted, nothing when refused (the lock has told the
    // operator why).
    virtual std::optional<QDateTime> Acquire(TsDatabase& db, const SessionLockRequest& request) = 0;
};

} // namespace vamo::logon
