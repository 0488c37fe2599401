#pragma once
// Folders and file names. Paths inside the program use "/"; stored paths written with "\" are read with "/".
// The data root ("ExePath") holds Mandanten, Design, Grids, Sprachen, Masken, ...; the files we ship lie
// read-only in the `share` folder beside the executable. A file is looked up in the client folder, then the
// data root, then the shipped folder; every writer writes to the data root.
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::paths {

// Files that hold a secret or a client's data (client files, archives, the documents of a client): readable and
// writable by their owner only.
constexpr QFileDevice::Permissions OwnerOnlyPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The folder of the running executable, ending with "/".
QString executableDir();

// The data root: VAMO_HOME when set, else the executable's folder when writable, else ~/.local/share/vamo.
// Always ends with "/".
QString dataRoot();

// The folder of the files we ship (`share` beside the executable, or VAMO_SHARE when set), ending with "/".
QString shippedDir();

// A stored path as this system reads it: "\" becomes "/".
QString fromStored(const QString& path);

// Folder and name joined with exactly one "/"; an empty folder gives the name alone.
QString join(const QString& folder, const QString& name);

// Ensures a trailing "/" on a non-empty folder.
QString withSlash(const QString& folder);

// The existing entry of `relative` below `base`, every part matched without regard to case (the exact spelling
// wins where it exists). Returns the full path, or nothing when no entry matches.
std::optional<QString> findNoCase(const QString& base, const QString& relative);

// Looks `relative` up in each base folder in turn (without regard to case); the first hit wins.
std::optional<QString> lookup(const QStringList& baseFolders, const QString& relative);

// A folder read as a whole (MetaDaten, lookup lists, masks, ...): the folder `relative` of the first base where it
// holds a file matching one of the name filters (without regard to case). A folder of a base that holds no such
// file, such as the empty one a first start creates in the data root, does not hide the shipped one.
std::optional<QString> lookupFolder(const QStringList& baseFolders, const QString& relative,
                                    const QStringList& nameFilters);

// True when a name typed by a user or read from a file can serve as a single file name: not empty, no "/",
// "\", NUL or control characters, not "." or "..".
bool isSafeFileName(const QString& name);

} // namespace vamo::paths
