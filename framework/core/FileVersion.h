#pragma once
// The version data of a program file. Our executables carry it as a marked block of name/value strings under a
// language block ("040704E4": German, windows-1252), put in by the program's main (see VersionBlock below).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

namespace vamo {

struct TFile_info {
    QString fileName; // the path, when the file exists
    QString language; // the language block the strings were read from ("040704E4")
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
    qint64 fileSize = -1;  // -1 when the file does not exist
    QDateTime fileDate;    // invalid when the file does not exist
};

// Never fails: a file without block gives empty texts but its size and date.
void GetFileVersionData(const QString& path, TFile_info& info);

// A block as a program carries it (for tests).
QByteArray VersionBlock(const QString& language, const std::vector<std::pair<QString, QString>>& strings);

} // namespace vamo

// Defines a program's version block: VAMO_VERSION_BLOCK(name, description) in one source file of the executable.
#define VAMO_FILEINFO_STRING(name, value) name "\x03" value "\x02"
#define VAMO_VERSION_BLOCK(internal, description)                                                                   \
    extern "C" {                                                                                                    \
    __attribute__((used)) const char vamoProgramVersionBlock[] =                                                    \
        "\x01VAMOFILEINFO\x01"                                                                                      \
        "040704E4\x02" VAMO_FILEINFO_STRING("CompanyName", "BRQ") VAMO_FILEINFO_STRING("FileDescription", description) \
            VAMO_FILEINFO_STRING("FileVersion", VAMO_VERSION) VAMO_FILEINFO_STRING("InternalName", internal)        \
                VAMO_FILEINFO_STRING("OriginalFileName", internal) VAMO_FILEINFO_STRING("LegalCopyRight", "")       \
                    VAMO_FILEINFO_STRING("LegalTrademarks", "") VAMO_FILEINFO_STRING("ProductName", "BRQ-Kostenrechnung") \
                        VAMO_FILEINFO_STRING("ProductVersion", VAMO_VERSION) VAMO_FILEINFO_STRING("Comments", "")   \
                            "\x01VAMOFILEINFOENDE\x01";                                                             \
    }
