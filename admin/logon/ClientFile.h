#pragma once
// The client file Mandanten/<folder>/Mandant.txt and the client list below the Mandanten folder.
#include "framework/core/Paths.h"

#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::logon {

// Client files hold the database password (scrambled, not encrypted): readable and writable by their owner only,
// whoever writes them (logon, new client, company data, converter, vamoclient).
constexpr QFileDevice::Permissions ClientFilePermissions = vamo::paths::OwnerOnlyPermissions;

inline const QString ClientFileName = QStringLiteral("Mandant.txt");

// The keys of the client file.
namespace mandant_key {
inline const QString Mandname = QStringLiteral("Mandname");
inline const QString DatabaseName = QStringLiteral("DatabaseName");
inline const QString DbUncPfad = QStringLiteral("DBUNCPFAD");
inline const QString DbUserName = QStringLiteral("DBUserName");
inline const QString DbPassword = QStringLiteral("DBPassword");
} // namespace mandant_key

// One client file as its list of lines. Keys are found without regard to case; unknown lines are kept.
class MandantFile {
public:
    MandantFile() = default;
    explicit MandantFile(QStringList lines) : lines_(std::move(lines)) {}
    // Nothing when the file cannot be read.
    static std::optional<MandantFile> Load(const QString& path);

    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    const QStringList& lines() const { return lines_; }

    // The database user and password, descrambled (empty when the stored text is no scrambled secret).
    QString databaseUser() const;
    QString databasePassword() const;
    // Stores them scrambled.
    void setDatabaseCredentials(const QString& user, const QString& password);

    // Writes the file when its text changed (permissions 0600 either way); true when it was written.
    bool Save(const QString& path) const;

private:
    QStringList lines_;
};

// One row of the client list.
struct ClientEntry {
    QString MandPfad;     // folder name below Mandanten
    QString MandName;
    QString Databasename; // as written in the client file
    QString Caption;      // the database as shown
    QString Mandanttxt;   // full path of the client file
    bool operator==(const ClientEntry&) const = default;
};

// The clients below a Mandanten folder: every folder (names beginning with "." skipped) that holds a client file,
// in the order of the folder names.
QList<ClientEntry> ListClients(const QString& mandantenDir);

// The shown database of a client: the name itself when it has a folder part, else "<folder>\<name>".
QString ClientCaption(const QString& folder, const QString& databaseName);

// A database name of a client file made usable. "..\x" is x below the Mandanten folder; a name without folder part
// lies in the client folder; anything else (absolute path, connection name) is used as it is. `keepsWritten` tells
// whether the client file keeps the name as written (the relative forms).
struct ResolvedDatabaseName {
    QString name;
    bool keepsWritten = false;
    bool operator==(const ResolvedDatabaseName&) const = default;
};
ResolvedDatabaseName ResolveClientDatabaseName(const QString& written, const QString& mandantenDir,
                                               const QString& clientDir);

} // namespace vamo::logon
