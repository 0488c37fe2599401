#pragma once
// Name=Value text files of the data root (client file, operator file): windows-1252, one line per key, keys found
// without regard to case. Lines that are no known key are kept as they stand, so a file written from its list
// keeps every key other programs put there.
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <optional>

namespace vamo::logon {

// The lines of a file (CR LF or LF), decoded from windows-1252; nothing when the file cannot be read.
std::optional<QStringList> ReadLinesFile(const QString& path);

// The file text of a list: every line in windows-1252, each ended by CR LF.
QByteArray LinesFileBytes(const QStringList& lines);

// Writes the lines when the file's bytes would change; false when the file already held them. The new file
// replaces the old one whole (never half written). With `permissions` the file gets exactly those permissions,
// also when its text was unchanged. Throws EFileError when the file cannot be written.
bool WriteLinesFileIfChanged(const QString& path, const QStringList& lines,
                             std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// The value of a key (without regard to case; the first matching line wins), empty when missing.
QString LineValue(const QStringList& lines, const QString& key);
// Sets a key: replaces the first matching line's value, or appends "key=value".
void SetLineValue(QStringList& lines, const QString& key, const QString& value);

} // namespace vamo::logon
