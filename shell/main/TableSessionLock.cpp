/*
 * Locks the request's record through a RecordLocker carrying its operator, reference, computer and
 * date; answers the locker's start date, or nothing when the lock is refused.
 */
#include "shell/main/TableSessionLock.h"

#include "framework/table/Locking.h"

namespace vamo::shell {

std::optional<QDateTime> TableSessionLock::Acquire(TsDatabase& db, const logon::SessionLockRequest& request)
{
    table::RecordLocker locker(db, table::LockIdentity{request.bediener, request.referenz, request.rechner, request.datum});
    if (!locker.LockRecord(request.datei, request.referenz))
        return std::nullopt;
    return locker.identity().startDatum;
}

} // namespace vamo::shell
