#include "converter/version/FileVersionInfo.h"

#include "framework/core/Codec.h"

#include <QFile>
#include <QFileInfo>

namespace vamo::converter {

namespace {

// The block of this program: marker, language block, then NAME \x03 VALUE \x02 pairs, end marker. The markers are
// put together at run time where the reader looks for them, so that the block is the only place they stand whole.
#define VAMO_FILEINFO_STRING(name, value) name "\x03" value "\x02"
extern "C" {
__attribute__((used)) const char vamoFileVersionBlock[] =
    "\x01VAMOFILEINFO\x01"
    "040704E4\x02" VAMO_FILEINFO_STRING("CompanyName", "BRQ") VAMO_FILEINFO_STRING(
        "FileDescription", "Konvertierung BRQ-Kostenrechnung 2.9x nach 3.x") VAMO_FILEINFO_STRING("FileVersion", VAMO_VERSION)
        VAMO_FILEINFO_STRING("InternalName", "vamokonv") VAMO_FILEINFO_STRING("OriginalFileName", "vamokonv")
            VAMO_FILEINFO_STRING("LegalCopyRight", "") VAMO_FILEINFO_STRING("LegalTrademarks", "")
                VAMO_FILEINFO_STRING("ProductName", "BRQ-Kostenrechnung") VAMO_FILEINFO_STRING("ProductVersion", VAMO_VERSION)
                    VAMO_FILEINFO_STRING("Comments", "") "\x01VAMOFILEINFOENDE\x01";
}
#undef VAMO_FILEINFO_STRING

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
    QByteArray block = marker("\x01") + language.toLatin1() + '\x02';
    for (const auto& [name, value] : strings)
        block += name.toLatin1() + '\x03' + codec::toWin1252(value) + '\x02';
    return block + marker("ENDE\x01");
}

void ReadFileVersionInfo(const QString& path, FileVersionInfo& info)
{
    info = FileVersionInfo();
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        return;
    info.fileName = path;
    info.fileSize = qint32(fi.size());
    info.fileDate = fi.lastModified();
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const uchar* data = file.map(0, file.size());
        const QByteArray bytes = data ? QByteArray::fromRawData(reinterpret_cast<const char*>(data), file.size())
                                      : file.readAll();
        const QByteArray begin = marker("\x01");
        const qsizetype from = bytes.indexOf(begin);
        if (from < 0)
            return;
        const qsizetype to = bytes.indexOf(marker("ENDE\x01"), from);
        if (to < 0)
            return;
        const QList<QByteArray> parts = bytes.mid(from + begin.size(), to - from - begin.size()).split('\x02');
        if (parts.isEmpty() || parts.first() != "040704E4")
            return;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const qsizetype sep = parts[i].indexOf('\x03');
            if (sep < 0)
                continue;
            const QByteArray name = parts[i].left(sep);
            const QString value = codec::fromWin1252(parts[i].mid(sep + 1));
            if (name == "CompanyName")
                info.companyName = value;
            else if (name == "FileDescription")
                info.fileDescription = value;
            else if (name == "FileVersion")
                info.fileVersion = value;
            else if (name == "InternalName")
                info.internalName = value;
            else if (name == "OriginalFileName")
                info.originalFileName = value;
            else if (name == "LegalCopyRight")
                info.legalCopyright = value;
            else if (name == "LegalTrademarks")
                info.legalTrademarks = value;
            else if (name == "ProductName")
                info.productName = value;
            else if (name == "ProductVersion")
                info.productVersion = value;
            else if (name == "Comments")
                info.comments = value;
        }
    } catch (const std::exception&) {
        // A file that cannot be read gives what was read so far.
    }
}

} // namespace vamo::converter
