#pragma once
// The live update ("LiveUpdate"): write test in the executable's folder, sole-operator check, question,
// download of the update program into a temporary file beside the executable, the check of its signed manifest
// with the shipped key (product, program number, a newer version, the program's SHA-256), then it becomes the executable "Update"; the main window closes and the program starts. Any
// failure is shown and leaves no file behind.
#include "shell/update/ProxySetup.h"
#include "shell/update/UpdateSettings.h"

#include <QString>
#include <QStringList>
#include <functional>

class TsDatabase;

namespace vamo::update {

struct LiveUpdateContext {
    QString programFolder;       // the executable's folder: the write test and "Update" go there
    UpdateSettings settings;     // from the shipped folder
    ProxySources proxy;
    TsDatabase* database = nullptr;
    QString ownSession;          // the reference of this operator's session lock (setting "BED_PROG")
    QString progName;            // setting "ProgName"
    bool alternativeHost = false; // Ctrl and Shift held
    QString programVersion;       // the running version (setting "PROGVERSION" when empty)
};

enum class LiveUpdateResult { NoHost, NotWritable, OtherOperators, Declined, DownloadFailed, Refused, NotClosed, Started, StartFailed };

// The lines of the other programs logged on to the client ("\"<Bediener>\"<tab> seit <Datum> an Rechner
// \"<Rechner>\""): every live program using the client database but this connection's, the operator's own other
// programs too; empty when this program is alone. `ownSession` is the setting "BED_PROG".
QStringList otherOperatorSessions(TsDatabase& db, const QString& ownSession);

// Downloads the update program over https with its manifest (url + ".manifest") and the manifest's signature
// (url + ".manifest.sig") and installs it as <folder>/Update when the shipped key confirms the manifest and the
// manifest names this product and program number, a version newer than the running one and the program's
// SHA-256. Gives the installed path, or an empty text after a failure (shown; ResultText-like reason in `error`),
// leaving no file behind. Plain http is refused.
QString downloadSignedUpdate(const LiveUpdateContext& c, QString& error, bool& downloadFailed);

// The whole live update; closeMainWindow is asked after a successful download and answers whether the window
// closed (the program starts only then; otherwise the update program is removed again).
LiveUpdateResult LiveUpdate(const LiveUpdateContext& c, const std::function<bool()>& closeMainWindow);

} // namespace vamo::update
