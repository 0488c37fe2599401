#pragma once
// The version information of a program file. Our executables carry it as a marked data block of name/value
// strings under a language block ("040704E4": German, windows-1252); the converter reads the German block only,
// so a file whose block is another language's gives empty strings.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

namespace vamo::converter {

struct FileVersionInfo {
    QString fileName; // empty when the file does not exist
    QString companyName;
    QString fileDescription;
    QString fileVersion;
    QString internalName;
    QString legalCopyright;
    QString legalTrademarks;
    QString originalFileName;
    QString productName;
    QString productVersion;
    QString comments;
    qint32 fileSize = -1;
    QDateTime fileDate; // invalid when the file does not exist
};

// Never fails visibly: what cannot be read stays empty.
void ReadFileVersionInfo(const QString& path, FileVersionInfo& info);

// A version block as the build puts it into a program (for other language blocks and tests).
QByteArray VersionBlock(const QString& language, const std::vector<std::pair<QString, QString>>& strings);

} // namespace vamo::converter
