#pragma once
// The private Firebird server: a server installed below the program folder (Firebird/bin/firebird), started when
// no server answers on this computer, listening on 127.0.0.1 only, and stopped by its process id at program end
// when no other program still uses it. A process stops only servers it started itself.
#include <QString>
#include <optional>
#include <vector>

namespace vamo::db {

// The server executable below the program folder, looked up without regard to case.
std::optional<QString> PrivateServerExecutable(const QString& programDir);

// The configuration of a private server instance: the installed firebird.conf without its listener settings,
// then the listener on 127.0.0.1 and the port.
QString PrivateServerConf(const QString& installedConf, const QString& port);
// A new folder of this user's (runtime or temporary folder) that mirrors the server folder, with the
// configuration above; empty when it cannot be made.
std::optional<QString> PrepareServerInstance(const QString& serverRoot, const QString& port);

// The number of private servers this process started and has not stopped.
int StartedServerCount();

namespace detail {
struct StartedServer {
    qint64 pid = 0;
    QString port;
    QString instance; // the instance folder, removed when the server is stopped
};
// The servers this process started, most recent last.
std::vector<StartedServer>& startedServers();
// Asks the process to end (SIGTERM) and kills it when it has not ended within 10 s.
void terminateProcess(qint64 pid);
} // namespace detail

} // namespace vamo::db

// Starts the private server below `programDir` on `port`; true when it was started and answers on 127.0.0.1.
bool StartDatabaseServer(const QString& programDir, const QString& port);
bool StartDatabaseServer(); // program folder of the executable, configured port (23050)

// Stops the private server when this process started one and no database is attached to it; with databases
// still attached it warns and leaves the server running. True when it was told to stop.
bool StopDatabaseServer(const QString& user, const QString& password);
