#pragma once
// The logon of the main window through the logon dialog TAnmeldung: shows it modally for the first logon and
// for every client change, and logs out of the client database (session lock, connection, operator file).
#include "admin/logon/SessionLock.h"
#include "framework/db/Connect.h"
#include "shell/main/LogonService.h"

#include <functional>

class TAnmeldung;
class TsDatabase;

namespace vamo::shell {

class DialogLogon : public LogonService {
public:
    struct Options {
        QString dataRoot;                  // the data root, ending with "/"
        ConnectEnvironment connect;        // how the logon finds the database servers
        TsDatabase* db = nullptr;          // the session connection (BasisDefs().Database)
        logon::SessionLock* lock = nullptr; // the operator-session lock
        // Runs on every new dialog before it is shown: the new-client wizard and the reorganisation plug in here.
        std::function<void(TAnmeldung&)> prepare;
    };
    explicit DialogLogon(Options options);

    bool logon(const LogonRequest& request) override;
    bool connected() const override;
    // Releases the operator's session lock and every LOCKING row of the operator and program, then closes the
    // connection and saves the operator file. The connection is closed also when releasing the lock fails; that
    // failure is thrown afterwards.
    void logout() override;
    ConnectionInfo connection() const override;

private:
    Options options_;
};

} // namespace vamo::shell
