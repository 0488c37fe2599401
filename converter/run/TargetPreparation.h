#pragma once
// The target of a conversion: with a command line the database it names (nothing created); otherwise the client
// folder <data root>/Mandanten/<folder>, asked about when it exists, its database BRQ.GDB created or reorganised,
// the client file Mandant.txt and the base records of a new database. The dry run only works out the names.
// Failures are exceptions (EVamo) with their text for the protocol; a "No" to the existing-folder question makes
// Prepare return false (the run ends quietly).
//
// An existing client lives in the database its client file names, which need not be the folder's BRQ.GDB: on a
// workstation pointed at a server the folder holds the client file only, and the one that put its client on the
// server may still hold the old local file. Such a client is converted into the database its client file names,
// with the client's own database login (on a server never SYSDBA unless the administrator typed it); nothing is
// created and the client file stays as it is.
//
// A new client is built whole under a work name (CreationFolder: hidden, so that neither the client list of the
// main program nor the number search of the wizard sees it) and put in place only when its database is
// reorganised, holds its base records and its client file is written. A run that dies meanwhile leaves no client;
// the next run throws the unfinished work folder away and builds the client again.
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
    // Named points of a new client's creation ("database created", "reorganised", "client file written", "placed
    // <name>" after each file put into an existing folder, "in place"), for the kill tests.
    std::function<void(const QString& point)> Hook;
    // A new client, complete in its work folder, is about to be put in place: the run's mark (its work protocol)
    // goes into the work folder now, so that it is in place before the client is. Failures are exceptions.
    std::function<void(const QString& workFolder)> BeforePlacing;

    // The results.
    QString ClientFolder;
    QString TargetDatabase;
    bool NewDatabase = false;
    // The database user and password the connections of the run use.
    QString DbUser, DbPassword;

    bool Prepare(bool dryRun, const TargetFields& fields);

private:
    void createClientDatabase(const TargetFields& fields);
    // Puts the complete work folder in place: renamed as a whole when the client folder is not there, otherwise
    // its database first and its client file last.
    void moveIntoPlace(const QString& work);
    void hook(const QString& point) const;
    // Puts the rest of a new client in place whose creation was stopped after its database was (see the .cpp);
    // whether there was one.
    bool finishInterruptedPlacing(const QString& existing);
    // Whether the client folder's work protocol (a broken run's) names the run as the one that created the client
    // or went on with such a client: its conversion never ended, it is still a new client.
    bool createdByBrokenRun() const;
    static QString createdLine();
    static QString resumedCreationLine();
    void reorganiseClientDatabase(const TargetFields& fields);
    // The login of the run for a client whose client file names its database elsewhere (see above); refusals are
    // exceptions with the reason.
    void takeClientLogin(const TargetFields& fields, const QString& database);
    void log(const QString& text, int level = -1) const; // own lines always reach the protocol
};

// The database the client of an existing client folder lives in: the one its client file names (resolved as the
// logon resolves it), else the folder's BRQ.GDB.
QString ClientDatabaseOf(const QString& clientFolder, const QString& mandantenDir);

// Whether a database name (a file or "host[/port]:path") names the file `path` of this computer.
bool NamesFile(const QString& databaseName, const QString& path);

// The work folder a new client is built in: "." + the client folder's name + ".neu" beside it.
QString CreationFolder(const QString& clientFolder);

// The client folders whose creation a run began and never finished (work folders below `mandantenDir`), by the
// name of the client folder they were meant to become.
QStringList UnfinishedCreations(const QString& mandantenDir);

} // namespace vamo::converter
