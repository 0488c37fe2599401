#pragma once
// The server's service manager: reachability of a server, the location of its security database, its version and
// the databases attached to it.
#include "framework/db/DatabaseError.h"

#include <QString>
#include <QStringList>

namespace Firebird {
class IService;
}

class TsService {
public:
    TsService() = default;
    ~TsService();
    TsService(const TsService&) = delete;
    TsService& operator=(const TsService&) = delete;

    // Attaches the service manager: an empty server name is the embedded engine, else "host[/port]" over TCP.
    void Attach(const QString& serverName, const QString& user, const QString& password);
    void Detach();
    bool Active() const { return svc_ != nullptr; }

    // The full path of the security database the server uses.
    QString SecurityDatabase();
    QString ServerVersion();
    // The databases attached to the server right now.
    QStringList AttachedDatabases();

private:
    QByteArray query(unsigned char item);
    Firebird::IService* svc_ = nullptr;
};
