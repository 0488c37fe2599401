#pragma once
// What the main window needs from the logon and the client data module, as small interfaces.
#include "shell/dispatch/Placeholders.h"

#include <QString>

class QWidget;

namespace vamo::shell {

// What the logon dialog receives.
struct LogonRequest {
    QWidget* owner = nullptr;
    bool firstLogon = false; // shows the logo page first
    QString caption;         // empty: the dialog's own; a client change: "Mandantenwechsel" translated
    QString operatorName;    // setting "Bedname"
    QString password;        // setting "BedPass"
    bool autoSubmit = false; // submit once shown (first logon with a password on the command line)
};

class LogonService {
public:
    virtual ~LogonService() = default;
    // Shows the logon dialog modally; true when it ended with OK.
    virtual bool logon(const LogonRequest& request) = 0;
    // True while a client database is connected.
    virtual bool connected() const = 0;
    // Releases the operator's session lock, closes the connection and saves the operator file; may throw.
    virtual void logout() = 0;
    // The open connection, for the placeholders and the plug-ins.
    virtual ConnectionInfo connection() const = 0;
};

// The client opening of the cost-accounting data module (colours and logo first).
class ClientOpener {
public:
    virtual ~ClientOpener() = default;
    virtual void openClient() = 0;
    // The names of the other programs of the product family registered in the client database, as one text for
    // the backup and restore questions; empty when no other program uses the client.
    virtual QString otherProgramsText() { return {}; }
};

} // namespace vamo::shell
