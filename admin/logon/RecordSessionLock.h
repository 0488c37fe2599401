#pragma once
// The operator-session lock over the table layer's record lock: BRQ_LOCK20 with Datei "$BEDIENER$", Referenz the
// operator name and Bediener "<operator>_<ProgName>". An operator active on another computer is asked about (and
// may be thrown out after two confirmations); an answer of "no permission" ends the program through endProgram.
#include "admin/logon/SessionLock.h"

#include <functional>

namespace vamo::logon {

class RecordSessionLock : public SessionLock {
public:
    // The session start the procedure stored when granted; nothing when refused.
    std::optional<QDateTime> Acquire(TsDatabase& db, const SessionLockRequest& request) override;

    // Run when the procedure answers "no permission"; empty: the application is asked to quit.
    std::function<void()> endProgram;
};

} // namespace vamo::logon
