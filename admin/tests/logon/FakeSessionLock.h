#pragma once
// A session lock in memory: one holder per Referenz, as BRQ_LOCK20 grants them.
#include "admin/logon/SessionLock.h"

#include <QMap>

namespace vamo::logon::test {

class FakeSessionLock : public SessionLock {
public:
    std::optional<QDateTime> Acquire(TsDatabase&, const SessionLockRequest& request) override
    {
        requests.append(request);
        if (refuseAll)
            return std::nullopt;
        const QString key = request.datei + u'|' + request.referenz;
        if (held.contains(key) && held.value(key) != request.rechner)
            return std::nullopt;
        held.insert(key, request.rechner);
        return grantedAt;
    }

    bool refuseAll = false;
    QDateTime grantedAt{QDate(2026, 3, 1), QTime(8, 0)};
    QMap<QString, QString> held; // "Datei|Referenz" -> computer
    QList<SessionLockRequest> requests;
};

} // namespace vamo::logon::test
