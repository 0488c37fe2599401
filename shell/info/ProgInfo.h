#pragma once
// The program information page: what a hotline needs to know about an installation, as caption/value pairs in
// 13 steps, built from facts behind an interface (so the page is built and tested without a database or a
// network), and the report call that shows it.
#include "framework/core/FileVersion.h"
#include "shell/info/SysInfo.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TBasisDefs;
class TsDatabase;

namespace vamo::shell::info {

struct ProxyInfo {
    bool readable = true; // false: the proxy settings cannot be read
    bool found = false;
    QString host;
    int port = 0;
};

// ProxyEnable and ProxyServer as the settings file holds them: enable "0" gives found with an empty host; else
// "host:port" with the colon after the second character (port 0 when not a number), found when both parts are
// there.
ProxyInfo parseSystemProxy(const QString& proxyEnable, const QString& proxyServer);

class ProgInfoFacts {
public:
    virtual ~ProgInfoFacts() = default;
    virtual TFile_info programFile() = 0;
    // Free bytes of the program file's file system, -1 when unknown.
    virtual qint64 programDiskFree() = 0;
    virtual bool connected() = 0;
    // Free megabytes of the database's folder: of a local database read from its folder here, of a remote one from
    // the server function DiskFree; empty on any error.
    virtual QString databaseDiskFree() = 0;
    // Client number (W1) and name (F1) of the company record.
    virtual std::pair<QString, QString> client() = 0;
    virtual QString setting(const QString& name) = 0;
    virtual QString databaseName() = 0;
    virtual bool remote() = 0;
    virtual QString serverVersion() = 0;
    // The loaded client library: path, version and date.
    virtual TFile_info clientLibrary() = 0;
    // Whether that library was loaded from the program's own folder (the embedded engine shipped with it).
    virtual bool clientLibraryInProgramFolder() = 0;
    // VERSION('FileVersion') and VERSION('FileDatum'), "???" each when missing.
    virtual std::pair<QString, QString> udfVersion() = 0;
    virtual TWinVersion_Info os() = 0;
    virtual TCpu_Info cpu() = 0;
    virtual MemoryStatus memory() = 0;
    virtual TScreen_Info display() = 0;
    virtual QString computerName() = 0;
    virtual QString terminalClient() = 0;
    virtual DnsAnswer lookup(const QString& host) = 0;
    virtual DnsAnswer reverseLookup(const QString& address) = 0;
    virtual ProxyInfo proxy() = 0;
};

struct ProgInfoLine {
    QString caption; // untranslated
    QString key;     // translation key; empty: not translated
    QString value;
    QString prefix;  // shown before the translated caption
    QString arg;     // put for "%s" into the translated caption
    bool operator==(const ProgInfoLine&) const = default;
};

std::vector<ProgInfoLine> buildProgInfoPage(ProgInfoFacts& facts);

// The start value of the report call: VAR_ProgTitle, ReportName=ProgInfo.fr4, Ausgabe=Preview and the two columns
// masked into one line each, lines ended by CR LF. `translate` gives a caption's text for its key.
QString progInfoReportText(const QString& progTitle, const std::vector<ProgInfoLine>& page,
                           const std::function<QString(const QString& text, const QString& key)>& translate);

// The facts of this computer and the program's connection (none: not connected).
class LiveProgInfoFacts : public ProgInfoFacts {
public:
    LiveProgInfoFacts(TBasisDefs& defs, TsDatabase* database);
    TFile_info programFile() override;
    qint64 programDiskFree() override;
    bool connected() override;
    QString databaseDiskFree() override;
    std::pair<QString, QString> client() override;
    QString setting(const QString& name) override;
    QString databaseName() override;
    bool remote() override;
    bool clientLibraryInProgramFolder() override;
    QString serverVersion() override;
    TFile_info clientLibrary() override;
    std::pair<QString, QString> udfVersion() override;
    TWinVersion_Info os() override;
    TCpu_Info cpu() override;
    MemoryStatus memory() override;
    TScreen_Info display() override;
    QString computerName() override;
    QString terminalClient() override;
    DnsAnswer lookup(const QString& host) override;
    DnsAnswer reverseLookup(const QString& address) override;
    ProxyInfo proxy() override;

private:
    TBasisDefs& defs_;
    TsDatabase* db_;
};

// Collects the page and hands it to the report plug-in "zqReporter4.dll" for a preview.
void ShowProgramInfo(TBasisDefs& defs, TsDatabase* database);

} // namespace vamo::shell::info
