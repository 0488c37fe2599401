#include "shell/info/ProgInfo.h"

#include "framework/core/BasisDefs.h"
#include "framework/core/Translation.h"
#include "framework/data/FieldValues.h"
#include "framework/db/TsDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <firebird/Interface.h>

#include <dlfcn.h>

namespace vamo::shell::info {

namespace {

// The record a system information routine fills.
template <class T>
T filled(void (*routine)(T&))
{
    // The record is default-constructed and then filled by the routine, so any field the routine
    // leaves alone keeps its default value.
    T record;
    routine(record);
    return record;
}

} // namespace

LiveProgInfoFacts::LiveProgInfoFacts(TBasisDefs& defs, TsDatabase* database) : defs_(defs), db_(database) {}

TFile_info LiveProgInfoFacts::programFile()
{
    TFile_info info;
    GetFileVersionData(QCoreApplication::applicationFilePath(), info);
    return info;
}

qint64 LiveProgInfoFacts::programDiskFree()
{
    // -1 stays as the result when GetDiskSpace does not set the free count.
    qint64 total = -1;
    qint64 free = -1;
    GetDiskSpace(QCoreApplication::applicationDirPath(), total, free);
    return free;
}

// Reports true only when a database object exists and that object reports Connected.
bool LiveProgInfoFacts::connected() { return db_ && db_->Connected(); }

QString LiveProgInfoFacts::databaseDiskFree()
{
    // The server function measures the folder of the database on the database's own computer ("host:/folder"
    // over TCP, "/folder" here).
    const QString name = db_->DatabaseName();
    // The last separator of either kind ends the folder. "srv:/data/x.fdb" gives "srv:/data" and
    // "C:\data\x.fdb" gives "C:\data"; a name with no separator leaves the folder empty.
    const qsizetype slash = qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString folder = slash < 0 ? QString() : name.left(slash);
    if (!remote()) {
        // A database of this computer: its folder is measured here, no server function needed.
        qint64 total = -1;
        qint64 free = -1;
        // The free space is measured at the absolute folder of the name. A failed call or a
        // negative count gives an empty text instead of a number.
        if (!GetDiskSpace(QFileInfo(name).absolutePath(), total, free) || free < 0)
            return {};
        // Bytes are turned into megabytes: 5368709120 bytes gives 5120.
        return vamo::data::floatText(double(free) / (1024.0 * 1024.0));
    }
    try {
        // Like client, serverVersion and udfVersion, this uses db_ without checking it, so the
        // method needs a database object.
        const QVariantList row = db_->SelectRow(QStringLiteral("select DiskFree(:WO) from RDB$DATABASE"),
                                                {{QStringLiteral("WO"), folder}});
        return row.isEmpty() || row[0].isNull() ? QString() : vamo::data::floatText(row[0].toDouble());
    } catch (const std::exception&) {
        return {};
    }
}

std::pair<QString, QString> LiveProgInfoFacts::client()
{
    try {
        const QVariantList row = db_->SelectRow(QStringLiteral("Select W1,F1 from BRQDEF where Satzart = \"FA1\""));
        // Fewer than two columns, an empty result or a failing query all give a pair of empty
        // strings.
        if (row.size() >= 2)
            return {row[0].toString().trimmed(), row[1].toString().trimmed()};
    } catch (const std::exception&) {
    }
    return {};
}

QString LiveProgInfoFacts::setting(const QString& name) { return defs_.GetValue(name); }

QString LiveProgInfoFacts::databaseName() { return db_ ? db_->DatabaseName() : QString(); }

bool LiveProgInfoFacts::remote() { return db_ && db_->IsRemote(); }

QString LiveProgInfoFacts::serverVersion()
{
    try {
        const QVariantList row =
            db_->SelectRow(QStringLiteral("select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from RDB$DATABASE"));
        return row.isEmpty() ? QString() : row[0].toString().trimmed();
    } catch (const std::exception&) {
        return {};
    }
}

bool LiveProgInfoFacts::clientLibraryInProgramFolder()
{
    const QString library = clientLibrary().fileName;
    // The library path is already canonical from clientLibrary. It is compared with the canonical
    // form of the program folder.
    return !library.isEmpty()
           && QFileInfo(library).absolutePath() == QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
}

TFile_info LiveProgInfoFacts::clientLibrary()
{
    TFile_info info;
    Dl_info where{};
    // dladdr on an entry point of the Firebird client gives the file that code was loaded from. A
    // failed call, or no file name, returns an empty record.
    if (::dladdr(reinterpret_cast<void*>(&Firebird::fb_get_master_interface), &where) == 0 || !where.dli_fname)
        return info;
    const QString path = QFileInfo(QString::fromLocal8Bit(where.dli_fname)).canonicalFilePath();
    GetFileVersionData(path, info);
    // The library's version is the number of its file name (libfbclient.so.3.0.11).
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\.so\\.([0-9.]+)$")).match(path);
    // The number taken from the file name is used only when GetFileVersionData left the version
    // empty.
    if (info.fileVersion.isEmpty() && m.hasMatch())
        info.fileVersion = m.captured(1);
    return info;
}

std::pair<QString, QString> LiveProgInfoFacts::udfVersion()
{
    try {
        const QVariantList row = db_->SelectRow(
            QStringLiteral("Select VERSION('FileVersion'), VERSION('FileDatum') From RDB$DATABASE"));
        if (row.size() >= 2)
            return {row[0].toString().trimmed(), row[1].toString().trimmed()};
    } catch (const std::exception&) {
        // Not declared in this database or the library is missing.
    }
    // Fewer than two columns and a failing query both end here.
    return {QStringLiteral("???"), QStringLiteral("???")};
}

TWinVersion_Info LiveProgInfoFacts::os() { return filled(GetWindowsVersionName); }

TCpu_Info LiveProgInfoFacts::cpu() { return filled(GetCpuInfo); }

MemoryStatus LiveProgInfoFacts::memory() { return filled(GetMemoryStatus); }

TScreen_Info LiveProgInfoFacts::display() { return filled(GetDisplayInfo); }

QString LiveProgInfoFacts::computerName() { return GetComputerNameStr(); }

QString LiveProgInfoFacts::terminalClient() { return GetTerminalClientName(); }

DnsAnswer LiveProgInfoFacts::lookup(const QString& host) { return DnsLookup(host); }

DnsAnswer LiveProgInfoFacts::reverseLookup(const QString& address) { return ReverseDnsLookup(address); }

ProxyInfo LiveProgInfoFacts::proxy()
{
    // The user's settings file stands in for the system's internet settings.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("BRQ"), defs_.GetValue(QStringLiteral("ProgName")));
    // An unreadable settings file is reported as not readable. That is a different result from a
    // readable file that names no proxy.
    if (settings.status() != QSettings::NoError) {
        ProxyInfo none;
        none.readable = false;
        return none;
    }
    settings.beginGroup(QStringLiteral("Internet Settings"));
    return parseSystemProxy(settings.value(QStringLiteral("ProxyEnable")).toString(),
                            settings.value(QStringLiteral("ProxyServer")).toString());
}

void ShowProgramInfo(TBasisDefs& defs, TsDatabase* database)
{
    LiveProgInfoFacts facts(defs, database);
    const QString text = progInfoReportText(defs.GetValue(QStringLiteral("ProgTitle")), buildProgInfoPage(facts),
                                            [](const QString& t, const QString& key) { return sTranslate(t, key); });
    // The report text goes as the start text of the plug-in call; no owner or other objects are
    // passed.
    defs.ExecuteCommand(nullptr, nullptr, nullptr, 0, QStringLiteral("zqReporter4.dll"), 0, text);
}

} // namespace vamo::shell::info
