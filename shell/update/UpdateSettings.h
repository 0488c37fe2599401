#pragma once
// The update settings of an installation, read only from the shipped folder beside the executable (never from
// the data root, which operators can write): Design/<ProgName>_Update.txt with Host, AltHost, Produkt, Code,
// ProgNr, Scheme (default https) and CAFile (certificates trusted besides the system's), and the public key
// <ProgName>_Update.pub that signs the update program. No host: no update check and no live update.
#include <QString>
#include <QUrl>

namespace vamo::update {

struct UpdateSettings {
    QString host;
    QString altHost;
    QString produkt;
    QString code;
    QString progNr;
    QString scheme = QStringLiteral("https");
    QString caFile;    // full path; empty: the system's certificates only
    QString keyFile;   // full path of the public key (it may be missing)
    bool hasHost() const { return !host.isEmpty(); }
};

// Reads the settings of the shipped folder (a missing file gives settings without host). A scheme other than
// http or https, or a host holding "/", "?", "#" or "@", gives settings without host.
UpdateSettings readUpdateSettings(const QString& shippedFolder, const QString& progName);

// The update-check request: <scheme>://<host>/brq/zqLiveUpdate.dll?produkt=..&code=..&prognr=..&version=..
QUrl checkUrl(const UpdateSettings& s, const QString& programVersion);

// The update program: <scheme>://<host>/liveupd/vamo/<progname in lower case><characters 3 and 4 of the
// code>/update.exe; the alternative host takes the host's place when asked for and set.
QUrl downloadUrl(const UpdateSettings& s, const QString& progName, bool alternative);

} // namespace vamo::update
