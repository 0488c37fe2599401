#pragma once
// A database user of a client on the test command's Firebird server, made by SYSDBA as the README has the server's
// administrator make it (allowed to create databases unless told otherwise), and removed again. Its name carries
// the test process's id, so that suites running side by side never share one.
#include "admin/newclient/ServerClient.h"
#include "framework/core/Errors.h"
#include "framework/db/TsDatabase.h"
#include "tests/DbFixture.h"

#include <QCoreApplication>
#include <QString>

namespace vamo::test {

class ServerUser {
public:
    explicit ServerUser(const TestServer& server, bool mayCreateDatabases = true,
                        const QString& prefix = QStringLiteral("KUNDE"))
        : admin_(server),
          name_(QStringLiteral("%1_%2_%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++count_)),
          password_(QStringLiteral("Kd-%1").arg(count_))
    {
        admin_.db().ExecuteImmediate(QStringLiteral("create user %1 password '%2'").arg(name_, password_));
        admin_.db().ExecuteImmediate(QStringLiteral("grant create database to user %1").arg(name_));
        if (!mayCreateDatabases)
            admin_.db().ExecuteImmediate(QStringLiteral("revoke create database from user %1").arg(name_));
    }
    ~ServerUser()
    {
        // What cannot be removed goes with the test server's own security database.
        for (const QString& sql :
             {QStringLiteral("revoke create database from user %1"), QStringLiteral("drop user %1")}) {
            try {
                admin_.db().ExecuteImmediate(sql.arg(name_));
            } catch (const EVamo&) {
            }
        }
    }
    ServerUser(const ServerUser&) = delete;
    ServerUser& operator=(const ServerUser&) = delete;

    newclient::ServerLogin login() const { return {name_, password_}; }
    TsConnectParams params() const
    {
        TsConnectParams p;
        p.user = name_;
        p.password = password_;
        return p;
    }
    const QString& name() const { return name_; }

private:
    ServerDatabase admin_;
    QString name_;
    QString password_;
    static inline int count_ = 0;
};

} // namespace vamo::test
