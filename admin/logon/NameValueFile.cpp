/*
 * Reads and writes the Name=Value line files. A file is decoded from windows-1252 into lines
 * without line ends, and its keys are read and set through indexOfName. WriteLinesFileIfChanged
 * turns the list back into CR LF bytes and replaces the file only when those bytes differ.
 */
#include "admin/logon/NameValueFile.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Codec.h"
#include "framework/core/Errors.h"

#include <QFile>
#include <QSaveFile>

namespace vamo::logon {

std::optional<QStringList> ReadLinesFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = codec::fromWin1252(f.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // Only one empty entry is dropped, so "A\r\n\r\n" gives "A" and "", and LinesFileBytes turns
    // that back into the same bytes.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line
    return lines;
}

QByteArray LinesFileBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += codec::toWin1252(line) + "\r\n";
    return bytes;
}

bool WriteLinesFileIfChanged(const QString& path, const QStringList& lines,
                             std::optional<QFileDevice::Permissions> permissions)
{
    const QByteArray bytes = LinesFileBytes(lines);
    {
        QFile old(path);
        // An unchanged file is not rewritten; only its permissions may still be set.
        if (old.exists() && old.open(QIODevice::ReadOnly) && old.readAll() == bytes) {
            old.close();
            if (permissions && old.permissions() != *permissions && !QFile::setPermissions(path, *permissions))
                throw EFileError(QStringLiteral("%1: permissions cannot be set").arg(path));
            return false;
        }
    }
    // QSaveFile writes a temporary file and renames it over the path on commit, so a failed write
    // leaves the old file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw EFileError(QStringLiteral("%1: %2").arg(path, f.errorString()));
    // The permissions go on the new file before it takes the name, so it is never readable by others.
    if (permissions && !f.setPermissions(*permissions))
        throw EFileError(QStringLiteral("%1: permissions cannot be set").arg(path));
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw EFileError(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return true;
}

QString LineValue(const QStringList& lines, const QString& key)
{
    const int i = indexOfName(lines, key);
    // The value is everything after the first '=', so "Pfad=a=b" gives "a=b".
    return i < 0 ? QString() : lines[i].mid(lines[i].indexOf(QLatin1Char('=')) + 1);
}

void SetLineValue(QStringList& lines, const QString& key, const QString& value)
{
    const int i = indexOfName(lines, key);
    if (i < 0)
        lines.append(key + QLatin1Char('=') + value);
    else
        lines[i] = lines[i].left(lines[i].indexOf(QLatin1Char('=')) + 1) + value;
}

} // namespace vamo::logon
