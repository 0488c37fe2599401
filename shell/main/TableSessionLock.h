#pragma once
// The operator-session lock of the logon over the table layer's record lock (LOCKING and BRQ_LOCK20).
#include "admin/logon/SessionLock.h"

namespace vamo::shell {

class TableSessionLock : public logon::SessionLock {
public:
    // Takes the lock for the request's operator, program and computer; the refusals and the question about an
    // operator active elsewhere are the record lock's.
    std::optional<QDateTime> Acquire(TsDatabase& db, const logon::SessionLockRequest& request) override;
};

} // namespace vamo::shell
