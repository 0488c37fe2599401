#include "admin/logon/RecordSessionLock.h"

#include "framework/core/BasisDefs.h"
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
    // From now on every save, delete and lock first makes sure the logon row is still this program's.
    BasisDefs().SetValue(table::sessionWatchSetting, db.DatabaseName());
    return locker.identity().startDatum;
}

} // namespace vamo::logon
