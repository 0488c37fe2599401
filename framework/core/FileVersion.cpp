/*
 * Builds and reads the version block that a program carries among its own bytes: start marker,
 * language part, then name/value parts, then end marker. VersionBlock lays texts out in that form;
 * GetFileVersionData resets the record, takes path, size and date from the file system, then maps
 * or reads the whole file, finds the first start marker and the end marker after it, and copies
 * the values of the ten known names into the record. Both sides build their markers through the
 * same helper.
 */
#include "framework/core/FileVersion.h"

#include "framework/core/Codec.h"

#include <QFile>
#include <QFileInfo>

namespace vamo {

namespace {

// The markers are put together at run time, so that a program's block is the only place they stand whole.
QByteArray marker(const char* tail)
{
    QByteArray m("\x01VAMO");
    m += "FILEINFO";
    m += tail;
    return m;
}

} // namespace

QByteArray VersionBlock(const QString& language, const std::vector<std::pair<QString, QString>>& strings)
{
    // Names go in as Latin-1 and values through codec::toWin1252, each pair ended by \x02; the
    // \x02 after the language makes it parts[0] when read back.
    QByteArray block = marker("\x01") + language.toLatin1() + '\x02';
    for (const auto& [name, value] : strings)
        block += name.toLatin1() + '\x03' + codec::toWin1252(value) + '\x02';
    return block + marker("ENDE\x01");
}

void GetFileVersionData(const QString& path, TFile_info& info)
{
    // Reset first, so a missing or unreadable file keeps nothing from an earlier call and gets the
    // defaults of size -1 and an invalid date.
    info = TFile_info();
    const QFileInfo fi(path);
    if (!fi.isFile())
        return;
    info.fileName = path;
    info.fileSize = fi.size();
    info.fileDate = fi.lastModified();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Mapping avoids copying the whole executable; fromRawData points into the mapping, which
    // lives while file is open, and readAll is the fallback when mapping fails.
    const uchar* data = file.map(0, file.size());
    const QByteArray bytes =
        data ? QByteArray::fromRawData(reinterpret_cast<const char*>(data), file.size()) : file.readAll();
    const QByteArray begin = marker("\x01");
    const qsizetype from = bytes.indexOf(begin);
    // The end marker is searched only after the start, so an earlier end marker is skipped;
    // without both, only path, size and date are set.
    const qsizetype to = from < 0 ? -1 : bytes.indexOf(marker("ENDE\x01"), from);
    if (to < 0)
        return;
    // Splitting on \x02 leaves an empty last element after the final separator; it has no \x03, so
    // the loop skips it.
    const QList<QByteArray> parts = bytes.mid(from + begin.size(), to - from - begin.size()).split('\x02');
    const std::pair<const char*, QString TFile_info::*> fields[] = {
        {"CompanyName", &TFile_info::companyName},         {"FileDescription", &TFile_info::fileDescription},
        {"FileVersion", &TFile_info::fileVersion},         {"InternalName", &TFile_info::internalName},
        {"OriginalFileName", &TFile_info::originalFileName}, {"LegalCopyRight", &TFile_info::legalCopyright},
        {"LegalTrademarks", &TFile_info::legalTrademarks}, {"ProductName", &TFile_info::productName},
        {"ProductVersion", &TFile_info::productVersion},   {"Comments", &TFile_info::comments}};
    // parts[0] is the language block; the first one the program carries is read.
    info.language = QString::fromLatin1(parts.value(0));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // Split at the first \x03 only, so a value keeps any later \x03; names must match a key
        // exactly, case included, or they are ignored.
        const qsizetype sep = parts[i].indexOf('\x03');
        if (sep < 0)
            continue;
        const QByteArray name = parts[i].left(sep);
        for (const auto& [key, member] : fields)
            if (name == key)
                info.*member = codec::fromWin1252(parts[i].mid(sep + 1));
    }
}

} // namespace vamo
