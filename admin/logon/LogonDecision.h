#pragma once
// The decision of the logon check over what was read from the client database. Pure: no database, no display.
#include "admin/logon/OperatorTable.h"

#include <QString>
#include <optional>

namespace vamo::logon {

// The result of the logon check.
enum LogonResultCode {
    lrRefused = 0,      // refused (a message was shown)
    lrLoggedOn = 1,     // logged on
    lrProgramNewer = 2, // the program is newer than the database
    lrFirstCall = 3,    // first call of this program on the database
    lrNotReached = 4,   // the database was not reached
};

// What the check read from the database.
struct LogonFacts {
    bool connected = false;
    bool hasUserTables = false;     // USERTABLE and MENUES exist
    QString dbProgVersion;          // F1 of this program's VI row; empty when there is none
    bool operatorReadFailed = false; // reading the operator rows failed
    QString readError;              // the failure's text
    std::optional<OperatorRow> operatorRow; // the typed operator's row
    std::optional<OperatorRow> adminRow;    // the row of ADMIN
};

// What was typed and where the check runs.
struct LogonInput {
    QString operatorName;
    QString password;
    QString progVersion; // the setting PROGVERSION
    bool wizard = false; // a database chosen in the new-client wizard
};

enum class LogonFocus { None, Operator, Password };

struct LogonVerdict {
    LogonResultCode code = lrRefused;
    QString text; // the refusal's message (default text), empty when none
    QString key;  // its translation key
    LogonFocus focus = LogonFocus::None;
    bool operator==(const LogonVerdict&) const = default;
};

// The decision:
//  - not connected: 4; USERTABLE or MENUES missing: refused ("sanmeldung_669"); the operator rows unreadable:
//    refused with the read error, never a first call;
//  - no VI row for this program, or wizard mode: only ADMIN ("sanmeldung_699" otherwise). When an ADMIN row
//    exists its password must match ("sanmeldung_686"; in wizard mode the wizard checks it on its own page);
//    then 3. Without an ADMIN row only a database without a VI row for this program is a first call (3);
//    otherwise "sanmeldung_691";
//  - else the operator's row must exist ("sanmeldung_691"), the password match its hash ("sanmeldung_686"); then
//    1 when the program is not newer than the database, 2 when it is.
LogonVerdict DecideLogon(const LogonFacts& facts, const LogonInput& input);

} // namespace vamo::logon
