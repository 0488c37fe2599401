#include "admin/logon/RecordSessionLock.h"

#include "framework/table/Locking.h"

namespace vamo::logon {

std::optional<QDateTime> RecordSessionLock::Acquire(TsDatabase& db, const SessionLockRequest& request)
{
    // The identity is the request's own: the settings are written by the logon only once the lock is granted.
    table::RecordLocker locker(db, table::LockIdentity{request.bediener, request.referenz, request.rechner,
                                                       request.datum});
    if (endProgram)
        locker.endProgram = endProgram;
    if (!locker.LockRecord(request.datei, request.referenz))
        return std::nullopt;
    return locker.identity().startDatum;
}

} // namespace vamo::logon
