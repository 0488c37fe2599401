#pragma once
// The target of a conversion: with a command line the database it names (nothing created); otherwise the client
// folder <data root>/Mandanten/<folder>, asked about when it exists, its database BRQ.GDB created or reorganised,
// the client file Mandant.txt and the base records of a new database. The dry run only works out the names.
// Failures are exceptions (EVamo) with their text for the protocol; a "No" to the existing-folder question makes
// Prepare return false (the run ends quietly).
#include "framework/db/Connect.h"

#include <QString>
#include <functional>

namespace vamo::converter {

// The fields of the target page.
struct TargetFields {
    QString number, name1, name2, street, town;
    QString adminPassword;    // stored as its hash; a new database without one is refused
    QString takeoverPassword; // stored scrambled
    QString dbUser, dbPassword;
    QString operatorName;
    QString folder; // ED_Ordner
};

class TargetPreparation {
public:
    TargetPreparation();

    QString DataRoot;        // the folder that holds Mandanten and MetaDaten (default: the program's data root)
    ConnectEnvironment Environment;
    QString Caption;
    // The database and client folder of the converter's command line; without a command line both stay empty and
    // every run prepares the client folder of the fields it is given.
    QString CommandLineDatabase;
    QString CommandLineFolder;
    // The existing-folder question; true for "Yes".
    std::function<bool(const QString& folder)> ConfirmExisting;
    // Protocol (LogMessage: text and level) and progress of the reorganisation.
    std::function<void(const QString& text, int level)> Log;
    std::function<void(int position, int maximum)> Progress;

    // The results.
    QString ClientFolder;
    QString TargetDatabase;
    bool NewDatabase = false;
    // The database user and password the connections of the run use.
    QString DbUser, DbPassword;

    bool Prepare(bool dryRun, const TargetFields& fields);

private:
    void createClientDatabase(const TargetFields& fields);
    void reorganiseClientDatabase(const TargetFields& fields);
    void log(const QString& text, int level = -1) const; // own lines always reach the protocol
};

} // namespace vamo::converter
