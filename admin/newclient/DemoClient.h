#pragma once
// The demo client of the run command: when the data root has no client yet, "Muster GmbH" is created through the
// new-client code (folder, database, client file, reorganisation, default data, base records) and given a handful
// of cost centres, cost objects, cost types and activity types. A data root that already has a client is left
// alone.
#include "admin/logon/LogonProcess.h"

#include <QString>

namespace vamo::newclient {

struct DemoClientResult {
    bool created = false;
    QString folder;        // the client folder below Mandanten
    QString adminPassword; // ADMIN's generated password (only when created)
    QString error;         // why nothing was created, empty when the data root already had a client
};

// A random password of letters and digits (no look-alike characters).
QString GeneratePassword(int length = 12);

// Creates the demo client when the Mandanten folder of the environment's data root lists no client.
DemoClientResult CreateDemoClient(const logon::LogonProcess::Environment& env);

} // namespace vamo::newclient
